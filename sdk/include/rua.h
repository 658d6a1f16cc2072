/* RUA family: chip instances (properties, events, pools and data sending are
 * added with the decoder). */
#ifndef RUA_H
#define RUA_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

struct RUA;

/* Boards 0 .. SIM_BOARDS-1 exist (default 1); any other board fails as a
 * missing chip would: RM_ERROR and a null instance (also when SIM_FAIL lists
 * "RUACreateInstance" or "RUACreateInstance:<board>"). RM_INVALID_PARAMETER
 * for a null `instance`. */
RMstatus RUACreateInstance(struct RUA** instance, RMuint32 boardNumber);
/* RM_OK; RM_INVALID_PARAMETER for a handle that is not a live instance. */
RMstatus RUADestroyInstance(struct RUA* instance);

#ifdef __cplusplus
}
#endif

#endif
