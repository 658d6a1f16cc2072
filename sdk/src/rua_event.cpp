// Module events: bits that stay set until reset; waits time out.
#include <algorithm>
#include <chrono>
#include <string>

#include "common/time_scale.h"
#include "rua_internal.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

// The first entry with a bit set; count when none.
RMuint32 FiredLocked(sdk::Chip& chip, const RUAEvent* events, RMuint32 count, RMuint32* bits) {
  // The order of the list is the priority: when several entries have fired, the lowest index wins.
  // Modules are looked up with find so that waiting on an unknown one does not create it.
  for (RMuint32 i = 0; i < count; ++i) {
    auto it = chip.modules.find(events[i].ModuleID);
    if (it == chip.modules.end()) continue;
    // Only the bits asked for count: events 6 with mask 5 gives 4.
    RMuint32 fired = it->second.events & events[i].Mask;
    if (fired) {
      *bits = fired;
      return i;
    }
  }
  return count;
}

std::string ListText(const RUAEvent* events, RMuint32 count) {
  std::string s;
  char one[48];
  for (RMuint32 i = 0; events && i < count && i < 16; ++i) {
    std::snprintf(one, sizeof one, "%s[%lu,%lu]", i ? "," : "", static_cast<unsigned long>(events[i].ModuleID),
                  static_cast<unsigned long>(events[i].Mask));
    s += one;
  }
  return s;
}

}  // namespace

namespace sdk {

// Moves display events whose time has come into the display module's bits and returns the earliest
// time still ahead, or the maximum when none is left, so that the waiter knows when to look again.
std::chrono::steady_clock::time_point RaiseDueDisplayEventsLocked(Chip& chip) {
  constexpr RMuint32 kDisplayBlock = 3;
  const auto now = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::time_point::max();
  auto& due = chip.dueDisplayEvents;
  for (auto it = due.begin(); it != due.end();) {
    if (it->first <= now) {
      chip.modules[kDisplayBlock].events |= it->second;
      it = due.erase(it);
    } else {
      next = std::min(next, it->first);
      ++it;
    }
  }
  return next;
}

}  // namespace sdk

extern "C" {

RMstatus RUAResetEvent(struct RUA* pRUA, const RUAEvent* event) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
    if (!chip || !event) {
      status = RM_INVALID_PARAMETER;
    } else {
      // Clears just the masked bits; others stay set for later waits.
      chip->modules[event->ModuleID].events &= ~event->Mask;
    }
  }
  sim_trace("RUAResetEvent", "\"module\":%lu,\"mask\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(event ? event->ModuleID : 0), static_cast<unsigned long>(event ? event->Mask : 0),
            RMstatusToString(status));
  return status;
}

RMstatus RUAWaitForMultipleEvents(struct RUA* pRUA, RUAEvent* events, RMuint32 count, RMuint64 timeoutUs,
                                  RMuint32* index) {
  RMstatus status = RM_PENDING;
  RMuint32 at = count;
  RMuint32 bits = 0;
  // Taken before the wait, because a hit overwrites the caller's Mask and the trace should show
  // what was asked for.
  const std::string list = ListText(events, count);
  if (!events || count == 0 || !index) {
    status = RM_INVALID_PARAMETER;
  } else {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(sdk::WaitMicros(timeoutUs));
    std::unique_lock<std::mutex> lock(sdk::ChipLock());
    for (;;) {
      // Looked up again in each round: the lock is released while waiting, and the instance may be
      // destroyed meanwhile.
      sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
      if (!chip) {
        status = RM_INVALID_PARAMETER;
        break;
      }
      const auto due = sdk::RaiseDueDisplayEventsLocked(*chip);
      at = FiredLocked(*chip, events, count, &bits);
      if (at < count) {
        // The caller's mask is replaced by the bits that fired, so an array used again must have
        // its mask restored. The module's own bits stay set until RUAResetEvent.
        events[at].Mask = bits;
        *index = at;
        status = RM_OK;
        break;
      }
      // Nothing notifies when a display event falls due, so the wait ends at that time and the
      // next round raises it. With an event due in 5 ms and a deadline in 20 ms, the first sleep
      // lasts at most 5 ms.
      if (due < deadline) {
        sdk::ChipWake().wait_until(lock, due);
        continue;
      }
      // One last look after the time-out, so that an event that came in just at the deadline is
      // still reported; otherwise the status remains RM_PENDING.
      if (sdk::ChipWake().wait_until(lock, deadline) == std::cv_status::timeout) {
        chip = sdk::ChipOfLocked(pRUA);
        if (chip) sdk::RaiseDueDisplayEventsLocked(*chip);
        at = chip ? FiredLocked(*chip, events, count, &bits) : count;
        if (at < count) {
          events[at].Mask = bits;
          *index = at;
          status = RM_OK;
        }
        break;
      }
    }
  }
  sim_trace("RUAWaitForMultipleEvents", "\"events\":[%s],\"timeout\":%llu,\"index\":%ld,\"bits\":%lu,\"status\":\"%s\"",
            list.c_str(), static_cast<unsigned long long>(timeoutUs), status == RM_OK ? static_cast<long>(at) : -1L,
            static_cast<unsigned long>(bits), RMstatusToString(status));
  return status;
}

void sim_rua_event_raise(struct RUA* pRUA, RMuint32 moduleID, RMuint32 mask) {
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
    if (chip) chip->modules[moduleID].events |= mask;
  }
  // Waiters for different boards and modules share one condition, so all are woken and each checks
  // its own list.
  sdk::ChipWake().notify_all();
}

RMuint32 sim_rua_event_bits(struct RUA* pRUA, RMuint32 moduleID) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip) return 0;
  auto it = chip->modules.find(moduleID);
  return it == chip->modules.end() ? 0 : it->second.events;
}

}  // extern "C"
