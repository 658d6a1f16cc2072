/*
 * Turns a status code into the spelling of its own constant, for use in messages. The strings are
 * literals, so a caller may keep the pointer and must not free it.
 */
#include "rmdef.h"

extern "C" const char* RMstatusToString(RMstatus status) {
  switch (status) {
    case RM_OK: return "RM_OK";
    case RM_PENDING: return "RM_PENDING";
    case RM_ERROR: return "RM_ERROR";
    case RM_INSUFFICIENT_MEMORY: return "RM_INSUFFICIENT_MEMORY";
    case RM_INVALID_PARAMETER: return "RM_INVALID_PARAMETER";
    case RM_OUTPUTS_CHANGED: return "RM_OUTPUTS_CHANGED";
    case RM_TIMEOUT: return "RM_TIMEOUT";
    case RM_NOT_FOUND: return "RM_NOT_FOUND";
    case RM_EOS: return "RM_EOS";
    case RM_FATALOUTOFMEMORY: return "RM_FATALOUTOFMEMORY";
    case RM_ERRORENDOFFILE: return "RM_ERRORENDOFFILE";
    case RM_NOTIMPLEMENTED: return "RM_NOTIMPLEMENTED";
    case RM_RETRY_LATER: return "RM_RETRY_LATER";
    case RM_DRIVE_NO_ERROR_A: return "RM_DRIVE_NO_ERROR_A";
    case RM_DRIVE_NO_ERROR_B: return "RM_DRIVE_NO_ERROR_B";
    case RM_DISC_NOT_PLAYABLE: return "RM_DISC_NOT_PLAYABLE";
    case RM_KEY_NOT_HANDLED: return "RM_KEY_NOT_HANDLED";
    case RM_ERRORENDOFSTREAM: return "RM_ERRORENDOFSTREAM";
    // Codes without a case land here, so the result is never null.
    default: return "RM_UNKNOWN_STATUS";
  }
}
