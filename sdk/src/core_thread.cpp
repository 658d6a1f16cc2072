// Threads: a handle from the memory hooks, the OS name cut to 15
// characters (the kernel's limit), and traced creation and join.
#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstring>

#include "rmcore.h"
#include "sdk_object.h"
#include "sim_internal.h"

// Starts pthreads from a heap-allocated record that carries the entry function, its argument and
// the name into the new thread. Both public creators go through Create, which fills the record,
// starts ThreadStart on it and traces the outcome. The record must outlive the thread, so
// RMWaitForThreadToFinish frees it only after the join. Each handle may therefore be waited for
// once and is invalid afterwards.
struct _RMthread {
  pthread_t id{};
  RMfunc entry = nullptr;
  void* arg = nullptr;
  char name[64] = {0};  // full name, for traces
};

namespace {

constexpr std::size_t kOsNameMax = 15;

void* ThreadStart(void* raw) {
  _RMthread* t = static_cast<_RMthread*>(raw);
  char osName[kOsNameMax + 1];
  // pthread_setname_np rejects a longer name outright instead of cutting it, so the cut is made
  // here.
  const std::size_t len = strnlen(t->name, kOsNameMax);
  std::memcpy(osName, t->name, len);
  osName[len] = '\0';
  // Uses pthread_self() because this thread may run before pthread_create has stored `t->id`.
  pthread_setname_np(pthread_self(), osName);
  t->entry(t->arg);
  return nullptr;
}

// Real-time scheduling needs privileges the simulation rarely has: when it
// is refused the thread runs with the default policy.
bool StartWithPriority(_RMthread* t, bool realtime, RMint32 priority) {
  if (realtime) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    sched_param param{};
    int lo = sched_get_priority_min(SCHED_FIFO);
    int hi = sched_get_priority_max(SCHED_FIFO);
    // Clamped because an out-of-range priority would be refused. Linux allows 1 to 99 for
    // SCHED_FIFO, so 0 becomes 1 and 150 becomes 99.
    param.sched_priority = priority < lo ? lo : (priority > hi ? hi : static_cast<int>(priority));
    // Without this the new thread would inherit its creator's scheduling and the two settings
    // below would be ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
    pthread_attr_setschedparam(&attr, &param);
    int rc = pthread_create(&t->id, &attr, ThreadStart, t);
    pthread_attr_destroy(&attr);
    if (rc == 0) return true;
  }
  // A failed create started no thread, so the same record can be used again here.
  return pthread_create(&t->id, nullptr, ThreadStart, t) == 0;
}

RMthread Create(const char* call, const char* name, RMfunc entry, void* arg, bool realtime,
                RMint32 priority) {
  const char* shown = name ? name : "";
  // Failing "RMCreateThread" also hits RMCreateThreadWithPriority, which can be failed by its own
  // name as well.
  bool injected = sim_should_fail(call, shown) || sim_should_fail("RMCreateThread", shown);
  _RMthread* t = nullptr;
  if (!injected && entry) {
    t = sdk::NewObject<_RMthread>();
    if (t) {
      // All fields are filled before the start, since the new thread may read them at once.
      t->entry = entry;
      t->arg = arg;
      std::snprintf(t->name, sizeof t->name, "%s", shown);
      if (!StartWithPriority(t, realtime, priority)) {
        sdk::DeleteObject(t);
        t = nullptr;
      }
    }
  }
  sdk::JsonText json(shown);
  sim_trace(call, "\"name\":\"%s\",\"realtime\":%d,\"priority\":%ld,\"result\":\"%s\"", json.c_str(),
            realtime ? 1 : 0, static_cast<long>(priority), t ? "ok" : "failed");
  return t;
}

}  // namespace

extern "C" {

RMthread RMCreateThread(const char* name, RMfunc entry, void* arg) {
  return Create("RMCreateThread", name, entry, arg, false, 0);
}

RMthread RMCreateThreadWithPriority(const char* name, RMfunc entry, void* arg, RMbool realtime,
                                    RMint32 priority) {
  return Create("RMCreateThreadWithPriority", name, entry, arg, realtime != 0, priority);
}

void RMWaitForThreadToFinish(RMthread thread) {
  if (!thread) return;
  // A thread joining itself could never finish, so this only prints a message; the handle stays
  // valid for another thread to wait on.
  if (pthread_equal(thread->id, pthread_self())) {
    std::fprintf(stderr, "RMWaitForThreadToFinish: thread \"%s\" cannot wait for itself\n", thread->name);
    return;
  }
  pthread_join(thread->id, nullptr);
  // The name lives in the record, so the trace must come before the delete.
  sdk::JsonText json(thread->name);
  sim_trace("RMWaitForThreadToFinish", "\"name\":\"%s\"", json.c_str());
  sdk::DeleteObject(thread);
}

}  // extern "C"
