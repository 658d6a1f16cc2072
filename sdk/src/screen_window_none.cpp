// The screen window of a build without SDL2: there is none.
#include "screen_watch.h"
#include "sim/sim_gfx.h"

namespace gfx {

struct ScreenWindow::Impl {};

ScreenWindow::~ScreenWindow() = default;
bool ScreenWindow::Open(std::uint32_t, std::uint32_t) { return false; }
void ScreenWindow::Present(const std::uint32_t*, std::uint32_t, std::uint32_t) {}
void ScreenWindow::Pump() {}
bool ScreenWindow::Lost() const { return false; }
int ScreenWindow::Fd() const { return -1; }

}  // namespace gfx

extern "C" RMuint32 sim_screen_window_pid(void) { return 0; }
