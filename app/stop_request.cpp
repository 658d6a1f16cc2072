/*
 * Turns SIGINT, SIGTERM or a direct RequestStop into one flag that the main loop polls, so the
 * shutdown runs outside the signal handler.
 */
#include "app/stop_request.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

}  // namespace

void InstallStopHandlers() {
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait in progress ends early
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return g_stop != 0; }

void RequestStop() { g_stop = 1; }
