#include "app/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

termios g_saved{};
bool g_haveSaved = false;

}  // namespace

void RestoreTerminal() {
  if (g_haveSaved) tcsetattr(0, TCSANOW, &g_saved);
}

void SaveTerminal() {
  if (g_haveSaved || !isatty(0)) return;
  if (tcgetattr(0, &g_saved) != 0) return;
  g_haveSaved = true;
  // exit() from anywhere (the decoder ends the program on a chip failure).
  std::atexit(RestoreTerminal);
}
