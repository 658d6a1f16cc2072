// RUA instances: one per board present (SIM_BOARDS); an absent board
// fails as a missing chip does. Live instances are registered so that a
// handle is checked without being read, and counted with a limit.
#include <cstdio>
#include <new>

#include "rua_internal.h"
#include "rua_tool_modules.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace sdk {

namespace {

// Guarded by ChipLock. A handle is compared by address only, so a stale pointer can be looked up
// without touching its memory.
std::set<RUA*>& Live() {
  static std::set<RUA*> live;
  return live;
}

}  // namespace

// Tells only that the instance was live at the time of the call, as the lock is released on
// return. Code already holding the lock uses ChipOfLocked.
RUA* ValidRua(RUA* instance) {
  std::lock_guard<std::mutex> lock(ChipLock());
  return Live().count(instance) ? instance : nullptr;
}

// Instances on the same board get the same Chip, so events and queued data are shared between
// them.
Chip* ChipOfLocked(RUA* instance) {
  if (!instance || !Live().count(instance)) return nullptr;
  return &ChipOfBoard(instance->boardNumber);
}

}  // namespace sdk

extern "C" {

RMstatus RUACreateInstance(struct RUA** instance, RMuint32 boardNumber) {
  RMstatus status = RM_OK;
  if (!instance) {
    status = RM_INVALID_PARAMETER;
  } else {
    *instance = nullptr;
    char board[16];
    std::snprintf(board, sizeof board, "%lu", static_cast<unsigned long>(boardNumber));
    if (sim_should_fail("RUACreateInstance", board) || boardNumber >= sim_board_count()) {
      status = RM_ERROR;
    } else {
      std::lock_guard<std::mutex> lock(sdk::ChipLock());
      // Counts instances across all boards. Test and insert happen under one lock, so two threads
      // cannot both take the last place.
      if (sdk::Live().size() >= RUA_MAX_INSTANCES) {
        status = RM_INSUFFICIENT_MEMORY;
      } else {
        RUA* chip = new (std::nothrow) RUA;
        if (!chip) {
          status = RM_INSUFFICIENT_MEMORY;
        } else {
          chip->boardNumber = boardNumber;
          sdk::Live().insert(chip);
          *instance = chip;
        }
      }
    }
  }
  // Traced after the lock is released, because sim_rua_instance_count takes it again.
  sim_trace("RUACreateInstance", "\"board\":%lu,\"status\":\"%s\",\"live\":%lu",
            static_cast<unsigned long>(boardNumber), RMstatusToString(status),
            static_cast<unsigned long>(sim_rua_instance_count()));
  sdk::RegisterExitTrace();
  return status;
}

RMstatus RUADestroyInstance(struct RUA* instance) {
  RMuint32 board = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!instance || !sdk::Live().count(instance)) {
      // Null marks the failure for the code after the lock.
      instance = nullptr;
    } else {
      // Copied for the trace, as the instance is deleted by then.
      board = instance->boardNumber;
      while (!instance->pools.empty()) sdk::ClosePoolLocked(*instance->pools.begin());
      // Its pools are closed before this, while the instance is still registered and allocated.
      sdk::Live().erase(instance);
      instance->magic = 0;
      delete instance;
    }
  }
  // Wakes threads waiting on this instance, so they find it gone and return RM_INVALID_PARAMETER
  // instead of sleeping on.
  sdk::ChipWake().notify_all();
  if (!instance) {
    sim_trace("RUADestroyInstance", "\"board\":null,\"status\":\"%s\"", RMstatusToString(RM_INVALID_PARAMETER));
    return RM_INVALID_PARAMETER;
  }
  sim_trace("RUADestroyInstance", "\"board\":%lu,\"status\":\"RM_OK\",\"live\":%lu", static_cast<unsigned long>(board),
            static_cast<unsigned long>(sim_rua_instance_count()));
  return RM_OK;
}

RMuint32 sim_rua_instance_count(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  return static_cast<RMuint32>(sdk::Live().size());
}

RMuint32 sim_rua_pool_count(struct RUA* pRUA) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  // Checked before pools is read; null or a destroyed instance gives 0.
  if (!sdk::Live().count(pRUA)) return 0;
  return static_cast<RMuint32>(pRUA->pools.size());
}

}  // extern "C"
