#include "app/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

termios g_saved{};
bool g_haveSaved = false;

// A crash leaves the terminal as it was found, then ends as it would have.
void OnFatalSignal(int sig) {
  if (g_haveSaved) tcsetattr(0, TCSANOW, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

void RestoreOnFatalSignals() {
  const int fatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
  for (int sig : fatal) {
    struct sigaction old {};
    // A handler installed before (a sanitizer's) is left in place.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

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
  RestoreOnFatalSignals();
}

void UseKeyByKeyInput() {
  if (!g_haveSaved) return;
  termios t = g_saved;
  t.c_lflag &= ~tcflag_t(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &t);
}
