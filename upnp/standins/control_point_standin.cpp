// Stand-in for the control point until the stack's own start-up exists:
// RMupnpStart blocks until RMupnpStop, which may come first.
#include <condition_variable>
#include <mutex>

#include "upnp/rmupnp.h"

namespace {
std::mutex g_lock;
std::condition_variable g_cond;
bool g_stopped = false;
}  // namespace

void RMupnpStart() {
  std::unique_lock<std::mutex> l(g_lock);
  g_cond.wait(l, [] { return g_stopped; });
}

void RMupnpStop() {
  std::lock_guard<std::mutex> l(g_lock);
  g_stopped = true;
  g_cond.notify_all();
}

void RMupnpExit() {}
