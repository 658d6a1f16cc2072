// The stand-ins' call counts, for the pieces not built yet. Every piece is
// built now, so no stand-in counts here; a new one counts its calls in
// g_calls and says "<name>: not built yet".
#include <map>
#include <mutex>
#include <string>

#include "controller/pending_services.h"

namespace {

std::mutex g_callsMutex;
std::map<std::string, unsigned> g_calls;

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
