// RUA instances: one per board present (SIM_BOARDS); an absent board
// fails as a missing chip does.
#include <cstdio>
#include <new>

#include "rua_internal.h"
#include "sim_internal.h"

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
      RUA* chip = new (std::nothrow) RUA;
      if (!chip) {
        status = RM_INSUFFICIENT_MEMORY;
      } else {
        chip->boardNumber = boardNumber;
        *instance = chip;
      }
    }
  }
  sim_trace("RUACreateInstance", "\"board\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(boardNumber),
            RMstatusToString(status));
  return status;
}

RMstatus RUADestroyInstance(struct RUA* instance) {
  RUA* chip = sdk::ValidRua(instance);
  if (!chip) {
    sim_trace("RUADestroyInstance", "\"board\":null,\"status\":\"%s\"", RMstatusToString(RM_INVALID_PARAMETER));
    return RM_INVALID_PARAMETER;
  }
  const RMuint32 board = chip->boardNumber;
  chip->magic = 0;
  delete chip;
  sim_trace("RUADestroyInstance", "\"board\":%lu,\"status\":\"RM_OK\"", static_cast<unsigned long>(board));
  return RM_OK;
}

}  // extern "C"
