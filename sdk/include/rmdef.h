/* Basic types and status codes of the chip SDK. */
#ifndef RMDEF_H
#define RMDEF_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t RMuint8;
typedef int8_t RMint8;
typedef uint16_t RMuint16;
typedef int16_t RMint16;
typedef uint32_t RMuint32;
typedef int32_t RMint32;
typedef uint64_t RMuint64;
typedef int64_t RMint64;
typedef char RMascii;
typedef uint8_t RMbool;

#define TRUE 1
#define FALSE 0

/* 32-bit status word. */
typedef RMint32 RMstatus;

enum {
  RM_OK = 6,
  RM_PENDING = 7,
  RM_ERROR = 9,
  RM_INSUFFICIENT_MEMORY = 10,
  RM_INVALID_PARAMETER = 11,
  RM_OUTPUTS_CHANGED = 12,
  RM_TIMEOUT = 13,
  RM_NOT_FOUND = 14,
  RM_EOS = 15,
  RM_FATALOUTOFMEMORY = 40,
  RM_ERRORENDOFFILE = 49,
  RM_NOTIMPLEMENTED = 102,
  RM_RETRY_LATER = 109,
  RM_DRIVE_NO_ERROR_A = 125,
  RM_DRIVE_NO_ERROR_B = 126,
  RM_DISC_NOT_PLAYABLE = 155,
  RM_KEY_NOT_HANDLED = 158,
  RM_ERRORENDOFSTREAM = 165
};

#ifdef __cplusplus
extern "C" {
#endif

/* Name of a status for logs ("RM_OK", ...); "RM_UNKNOWN_STATUS" otherwise. */
const char* RMstatusToString(RMstatus status);

#ifdef __cplusplus
}
#endif

#endif
