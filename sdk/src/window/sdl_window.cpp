// The screen window over SDL2. Every SDL call runs on the watcher's thread.
#include <SDL.h>
#include <SDL_syswm.h>
#if KV_SIM_X11_EXIT_HANDLER
#include <X11/Xlib.h>
#endif
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "screen_watch.h"

namespace gfx {

namespace {

// Set when the X connection broke: from then on the window is not touched.
std::atomic<bool> g_displayLost{false};

#if KV_SIM_X11_EXIT_HANDLER
// Xlib's default handlers print and exit the program; a lost display only
// closes the window.
int OnXIoError(Display*) { return 0; }
// Xlib keeps the display locked for the thread that would exit; the lock is
// given back, or the library's own clean-up at exit would wait for it.
void OnXIoErrorExit(Display* display, void*) {
  g_displayLost.store(true);
  XUnlockDisplay(display);
}

void SurviveDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(OnXIoError);
  XSetIOErrorExitHandler(info.info.x11.display, OnXIoErrorExit, nullptr);
}
#else
void SurviveDisplayLoss(SDL_Window*) {}
#endif

// Writes to a display that went away answer EPIPE on the window's thread
// instead of ending the program.
void KeepBrokenPipesFromEndingTheProgram() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

struct ScreenWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::uint32_t width = 0, height = 0;
};

ScreenWindow::~ScreenWindow() {
  if (!impl_) return;
  // Without its display the window cannot be taken down: it is left.
  if (g_displayLost.load()) return;
  if (impl_->texture) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  delete impl_;
}

bool ScreenWindow::Open(std::uint32_t width, std::uint32_t height) {
  if (impl_) return true;
  KeepBrokenPipesFromEndingTheProgram();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  impl_ = new Impl;
  impl_->window = SDL_CreateWindow("kelvaro OSD", 0, 0, int(width), int(height), SDL_WINDOW_SHOWN);
  if (impl_->window) {
    SurviveDisplayLoss(impl_->window);
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl_->renderer) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

bool ScreenWindow::Lost() const { return g_displayLost.load(); }

void ScreenWindow::Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
  if (!impl_ || !impl_->renderer || g_displayLost.load()) return;
  if (!impl_->texture || impl_->width != width || impl_->height != height) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    SDL_SetWindowSize(impl_->window, int(width), int(height));
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       int(width), int(height));
    impl_->width = width;
    impl_->height = height;
  }
  if (!impl_->texture) return;
  SDL_UpdateTexture(impl_->texture, nullptr, px, int(width * sizeof *px));
  SDL_RenderClear(impl_->renderer);
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer);
}

void ScreenWindow::Pump() {
  if (!impl_ || g_displayLost.load()) return;
  SDL_Event event;
  // Closing the window does not end the program: the TV stays on.
  while (SDL_PollEvent(&event)) {
  }
}

}  // namespace gfx
