// Lifetime modules: one-shot millisecond timers keyed by the caller's object,
// fired from the module's pre-select hook on the chain's thread.
#pragma once

#include <sys/select.h>

#include <cstdint>

#include "upnp/ilib_chain.h"

struct Queue;

struct LifeTimeEntry {
  std::uint32_t ExpiresAt;  // millisecond tick
  void* Data;
  void (*Callback)(void* data);
  void (*DestroyCallback)(void* data);  // when removed or flushed unfired
  LifeTimeEntry* Previous;
  LifeTimeEntry* Next;
};

struct LifeTimeModule {
  ILibChain_PreSelect PreSelect;    // ILibLifeTime_Check
  ILibChain_PostSelect PostSelect;  // NULL
  ILibChain_Destroy Destroy;        // ILibLifeTime_Destroy
  LifeTimeEntry* Entries;           // ascending ExpiresAt; equal: last added first
  ILibChain* Chain;
  Queue* PendingRemovals;  // only while a run of due timers fires
  LifeTimeEntry* Run;      // the rest of that run
};

// A module registered on the chain, or NULL when memory runs out.
LifeTimeModule* ILibCreateLifeTime(ILibChain* chain);
// Arms a timer due `delayMs` from now. 0, or -1 when it could not be armed.
int ILibLifeTime_AddEx(LifeTimeModule* module, void* data, int delayMs, void (*callback)(void*),
                       void (*destroyCallback)(void*));
// Cancels every timer of `data`; their destroy callbacks run. During a run,
// timers of `data` still due in it are dropped without any call.
void ILibLifeTime_Remove(LifeTimeModule* module, void* data);
// Cancels every timer, the rest of a run in progress included, with destroy
// callbacks.
void ILibLifeTime_Flush(LifeTimeModule* module);
void ILibLifeTime_Check(void* module, fd_set* readset, fd_set* writeset, fd_set* errorset,
                        int* blockTime);
void ILibLifeTime_Destroy(void* module);

// The millisecond tick: monotonic, in nominal time (SIM_TIME_SCALE), 32 bits.
// Ticks are compared by their signed difference, so the wrap is harmless.
std::uint32_t ILibGetTickMs();
// Test seam: replaces the tick source (NULL restores the monotonic clock).
extern std::uint32_t (*ILibLifeTime_TickSource)();
