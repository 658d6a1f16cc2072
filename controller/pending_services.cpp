// Stand-ins for what the controller calls of pieces that are not built
// yet, grouped by the piece that builds them. Each says so, answers its
// failure value and changes nothing; the piece that builds one deletes its
// line here. Those called per key, per player state change or per main-loop
// pass say so once.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "controller/gui_controller.h"
#include "controller/pending_services.h"

namespace {

std::mutex g_callsMutex;
std::map<std::string, unsigned> g_calls;

// Counts the call; answers the count.
unsigned Count(const char* name) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return ++g_calls[name];
}

[[maybe_unused]] RMstatus NotBuilt(const char* name) {
  Count(name);
  std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

[[maybe_unused]] RMstatus NotBuiltOnce(const char* name) {
  if (Count(name) == 1) std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

}  // namespace

unsigned StandInCalls(const char* name) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  const auto it = g_calls.find(name);
  return it == g_calls.end() ? 0 : it->second;
}

void ForgetStandIns() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls.clear();
}

// Play list and playback control.




// Samba share lists and users.

// BitTorrent downloads.
