// Lifetime modules: sorted one-shot timers fired from the pre-select hook.

#include "upnp/ilib_lifetime.h"

#include <cstdio>
#include <cstdlib>

#include "common/time_scale.h"
#include "upnp/ilib_containers.h"

// When set, this replaces the clock for all timer arithmetic here.
std::uint32_t (*ILibLifeTime_TickSource)() = nullptr;

namespace {

// a is earlier than b; the signed difference keeps the order across the wrap.
bool Earlier(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }
// An entry is due at its exact tick. Across the wrap, expires 5 and now 0xFFFFFFFB differ by 10,
// so it is not yet due.
bool Due(std::uint32_t expires, std::uint32_t now) {
  return static_cast<std::int32_t>(expires - now) <= 0;
}

// Drops entries without telling their owner; DestroyAll below calls each DestroyCallback first.
void FreeSilently(LifeTimeEntry* list) {
  while (list) {
    LifeTimeEntry* next = list->Next;
    std::free(list);
    list = next;
  }
}

void DestroyAll(LifeTimeEntry* list) {
  while (list) {
    LifeTimeEntry* next = list->Next;
    if (list->DestroyCallback) list->DestroyCallback(list->Data);
    std::free(list);
    list = next;
  }
}

// Takes every entry of `data` out of *head, keeping their order.
LifeTimeEntry* TakeOut(LifeTimeEntry** head, void* data) {
  LifeTimeEntry* taken = nullptr;
  LifeTimeEntry* takenTail = nullptr;
  LifeTimeEntry* e = *head;
  while (e) {
    // Saved first because e->Next is cleared when the entry moves to the taken list.
    LifeTimeEntry* next = e->Next;
    if (e->Data == data) {
      if (e->Previous) {
        e->Previous->Next = e->Next;
      } else {
        *head = e->Next;
      }
      if (e->Next) e->Next->Previous = e->Previous;
      e->Previous = takenTail;
      e->Next = nullptr;
      if (takenTail) {
        takenTail->Next = e;
      } else {
        taken = e;
      }
      takenTail = e;
    }
    e = next;
  }
  return taken;
}

void Insert(LifeTimeModule* m, LifeTimeEntry* entry) {
  if (!m->Entries) {
    m->Entries = entry;
    // The loop may be sleeping on a longer timeout, so a new first entry has to wake it to
    // recompute the wait.
    ILibForceUnBlockChain(m->Chain);
    return;
  }
  LifeTimeEntry* at = m->Entries;
  LifeTimeEntry* last = nullptr;
  while (at && Earlier(at->ExpiresAt, entry->ExpiresAt)) {
    last = at;
    at = at->Next;
  }
  if (!at) {
    // Reached only after the loop has advanced at least once, so last is not null. The first entry
    // is unchanged and no wake-up is needed.
    last->Next = entry;
    entry->Previous = last;
    return;
  }
  // Before the first entry that is not earlier: the last added of equals first.
  entry->Next = at;
  entry->Previous = at->Previous;
  if (at->Previous) {
    at->Previous->Next = entry;
  } else {
    m->Entries = entry;
  }
  at->Previous = entry;
  if (m->Entries == entry) ILibForceUnBlockChain(m->Chain);
}

// Fires the run of due entries cut from the list. Timers armed meanwhile join
// the list; removals and flushes reach the rest of the run through m->Run.
void FireRun(LifeTimeModule* m) {
  while (m->Run) {
    LifeTimeEntry* e = m->Run;
    // Unlinked before its callback runs, so a removal or flush made by the callback cannot free
    // the entry in use.
    m->Run = e->Next;
    if (m->Run) m->Run->Previous = nullptr;
    if (e->Callback) e->Callback(e->Data);
    std::free(e);
    // Removals requested by the callback are applied before the next timer fires, so a removed
    // object is not called again in this run.
    while (m->PendingRemovals && !ILibQueue_IsEmpty(m->PendingRemovals)) {
      FreeSilently(TakeOut(&m->Run, ILibQueue_DeQueue(m->PendingRemovals)));
    }
  }
}

}  // namespace

std::uint32_t ILibGetTickMs() {
  if (ILibLifeTime_TickSource) return ILibLifeTime_TickSource();
  std::uint64_t us = kv::MonotonicMicros();
  double scale = kv::TimeScale();
  // With a scale of 2, 4,000,000 us become 4,000,000 / 2000 = 2000 ms. The cast below lets the
  // tick wrap after about 49.7 days, which the signed comparisons allow for.
  std::uint64_t ms = scale == 1.0 ? us / 1000u
                                  : static_cast<std::uint64_t>(static_cast<double>(us) /
                                                               (1000.0 * scale));
  return static_cast<std::uint32_t>(ms);
}

LifeTimeModule* ILibCreateLifeTime(ILibChain* chain) {
  // Allocated with calloc because the chain releases its modules with free. If joining the chain
  // fails, the module is still ours to free.
  auto* m = static_cast<LifeTimeModule*>(std::calloc(1, sizeof(LifeTimeModule)));
  if (!m) return nullptr;
  m->PreSelect = ILibLifeTime_Check;
  m->PostSelect = nullptr;
  m->Destroy = ILibLifeTime_Destroy;
  m->Chain = chain;
  if (chain && ILibAddToChain(chain, m) != 0) {
    std::free(m);
    return nullptr;
  }
  return m;
}

int ILibLifeTime_AddEx(LifeTimeModule* module, void* data, int delayMs, void (*callback)(void*),
                       void (*destroyCallback)(void*)) {
  if (!module) return -1;
  auto* e = static_cast<LifeTimeEntry*>(std::calloc(1, sizeof(LifeTimeEntry)));
  if (!e) {
    std::printf("ILibLifeTime_AddEx: out of memory, timer not armed\n");
    return -1;
  }
  // The sum wraps modulo 2^32, and a negative delay gives a tick that is already due. Nothing
  // makes data unique: one object can have several timers.
  e->ExpiresAt = ILibGetTickMs() + static_cast<std::uint32_t>(delayMs);
  e->Data = data;
  e->Callback = callback;
  e->DestroyCallback = destroyCallback;
  Insert(module, e);
  return 0;
}

void ILibLifeTime_Remove(LifeTimeModule* module, void* data) {
  if (!module) return;
  LifeTimeEntry* taken = TakeOut(&module->Entries, data);
  // During a firing pass the removal is queued for FireRun. If queueing fails, or the pass has no
  // queue, the run is trimmed right here. Entries cut from the run are freed without their
  // DestroyCallback, unlike those still in the list.
  if (module->PendingRemovals) {
    // Every timer of this object still due in the running pass goes too.
    if (ILibQueue_EnQueue(module->PendingRemovals, data) != 0) {
      FreeSilently(TakeOut(&module->Run, data));
    }
  } else if (module->Run) {
    FreeSilently(TakeOut(&module->Run, data));
  }
  // Runs last, when the entries are already out of the lists, so a callback that uses this module
  // finds them consistent.
  DestroyAll(taken);
}

void ILibLifeTime_Flush(LifeTimeModule* module) {
  if (!module) return;
  LifeTimeEntry* run = module->Run;
  LifeTimeEntry* list = module->Entries;
  // Both lists are detached before any callback runs; a timer armed by a destroy callback lands in
  // a fresh list and survives this flush.
  module->Run = nullptr;
  module->Entries = nullptr;
  DestroyAll(run);  // due earlier than anything in the list
  DestroyAll(list);
}

void ILibLifeTime_Check(void* module, fd_set*, fd_set*, fd_set*, int* blockTime) {
  auto* m = static_cast<LifeTimeModule*>(module);
  if (!m || !m->Entries) return;
  const std::uint32_t now = ILibGetTickMs();
  // With expiries 100, 150 and 300 at tick 200, the first two are cut off as the run and 300 stays
  // in the list.
  if (Due(m->Entries->ExpiresAt, now)) {
    LifeTimeEntry* last = m->Entries;
    while (last->Next && Due(last->Next->ExpiresAt, now)) last = last->Next;
    m->Run = m->Entries;
    m->Entries = last->Next;
    if (m->Entries) m->Entries->Previous = nullptr;
    last->Next = nullptr;
    m->PendingRemovals = ILibQueue_Create();
    FireRun(m);
    ILibQueue_Destroy(m->PendingRemovals);
    m->PendingRemovals = nullptr;
  }
  if (m->Entries && blockTime) {
    std::int32_t left = static_cast<std::int32_t>(m->Entries->ExpiresAt - now);
    if (left < 0) left = 0;
    // Only ever lowers the wait, so the nearest deadline among the chain's modules wins.
    if (left < *blockTime) *blockTime = left;
  }
}

// Empties the module but does not free it; DestroyModules does that after this hook.
void ILibLifeTime_Destroy(void* module) { ILibLifeTime_Flush(static_cast<LifeTimeModule*>(module)); }
