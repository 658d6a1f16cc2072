// Stand-in for the ContentDirectory Browse sink until the SOAP actions
// exist: records its calls for tests and clears the request slot on done.
#include "upnp/browse_sink_standin.h"

#include <pthread.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "upnp/web_client.h"

namespace {

std::mutex g_lock;
std::vector<BrowseSinkCall> g_calls;
BrowseSinkStandin_Hook g_hook = nullptr;
void* g_context = nullptr;
bool g_checkLock = false;

// Probes from a fresh thread because the calling thread may itself own sem_response, and a
// try-lock by the owner need not report busy if the mutex is recursive. EBUSY shows that some
// thread holds it, not which one.
bool SemResponseHeld() {
  int result = 0;
  std::thread t([&result] {
    result = pthread_mutex_trylock(&sem_response);
    if (result == 0) pthread_mutex_unlock(&sem_response);
  });
  // The join must come before result is read, since the probe thread writes it by reference.
  t.join();
  return result == EBUSY;
}

}  // namespace

void MSCP_Invoke_ContentDirectory_Browse_Sink(void* connection, int interruptCode,
                                              PacketHeader* header, char* buffer, int* beginPointer,
                                              int endPointer, int done, void* user1, void* user2,
                                              int*) {
  BrowseSinkCall call{};
  call.Connection = connection;
  call.InterruptCode = interruptCode;
  call.StatusCode = header ? header->StatusCode : -1;
  call.Done = done;
  call.User1 = user1;
  call.Slot = user2;
  call.SlotValue = user2 ? *static_cast<void**>(user2) : nullptr;
  int begin = beginPointer ? *beginPointer : 0;
  // Offsets count from buffer and the end is exclusive: begin 4 and endPointer 10 copy 6 bytes.
  // Earlier, partial deliveries leave Body empty.
  if (done && buffer && endPointer > begin) call.Body.assign(buffer + begin, buffer + endPointer);
  BrowseSinkStandin_Hook hook;
  void* context;
  {
    std::lock_guard<std::mutex> l(g_lock);
    call.SemHeld = g_checkLock ? SemResponseHeld() : false;
    g_calls.push_back(call);
    // Hook and context are copied as a pair so the hook can run after g_lock is released; it may
    // then call Reset or Calls without deadlocking.
    hook = g_hook;
    context = g_context;
  }
  if (hook) hook(call, context);
  // Consumed: the caller can tell by the cleared slot.
  if (done && user2) *static_cast<void**>(user2) = nullptr;
}

void BrowseSinkStandin_Reset() {
  std::lock_guard<std::mutex> l(g_lock);
  g_calls.clear();
  // A sink call that has already copied the hook still runs it after this.
  g_hook = nullptr;
  g_context = nullptr;
  g_checkLock = false;
}

std::vector<BrowseSinkCall> BrowseSinkStandin_Calls() {
  std::lock_guard<std::mutex> l(g_lock);
  // Returns a copy, so later calls don't disturb the caller's list.
  return g_calls;
}

void BrowseSinkStandin_SetHook(BrowseSinkStandin_Hook hook, void* context) {
  std::lock_guard<std::mutex> l(g_lock);
  g_hook = hook;
  g_context = context;
}

void BrowseSinkStandin_CheckLock(bool on) {
  std::lock_guard<std::mutex> l(g_lock);
  g_checkLock = on;
}
