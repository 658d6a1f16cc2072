// Stand-in for the control point until the stack's own start-up and
// browsing exist: RMupnpStart blocks until RMupnpStop, which may come
// first; the server and browse calls say so and answer their failure.
#include <condition_variable>
#include <cstdio>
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

typeRMupnpContainerData g_containerdata;

namespace {
int NotBuilt(const char* name, int answer) {
  std::printf("%s: not built yet\n", name);
  return answer;
}
}  // namespace

int RMupnpGetActiveServers(char*[]) { return NotBuilt("RMupnpGetActiveServers", 0); }
int RMupnpSetCurrentMediaServer(char*) { return NotBuilt("RMupnpSetCurrentMediaServer", -1); }
void p_add_ignore_upnp() { NotBuilt("p_add_ignore_upnp", 0); }
void p_remove_ignore_upnp() {}
int RMupnpGetCurrentContainerContents() { return NotBuilt("RMupnpGetCurrentContainerContents", -1); }
int kq_RMupnpChangeFolder(char*, RMuint32) { return NotBuilt("kq_RMupnpChangeFolder", -1); }
int RMupnpChangeFolder(char*) { return NotBuilt("RMupnpChangeFolder", -1); }
int RMupnpChangeToParentFolder() { return NotBuilt("RMupnpChangeToParentFolder", 0); }
int kq_RMupnpSort(int) { return NotBuilt("kq_RMupnpSort", 3); }
void kq_RMupnp_close_socket() {}
