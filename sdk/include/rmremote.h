/* Remote-control family: the library reads 32-bit little-endian words from a
 * device through the caller's callbacks and turns them into key codes. */
#ifndef RMREMOTE_H
#define RMREMOTE_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _RMremote RMremote;

/* Reads up to `size` bytes, waiting at most `timeoutUs` (-1: no limit).
 * Answers the byte count, 0 when nothing arrived. */
typedef RMint32 (*RMremoteReadCallback)(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs);
typedef RMint32 (*RMremoteFlushCallback)(void* file);
typedef void (*RMremoteSleepCallback)(RMuint64 microseconds);
typedef RMbool (*RMremoteAvailableCallback)(void* file);

RMremote* RMFremoteOpenEx(void* file, RMremoteReadCallback read, RMremoteFlushCallback flush,
                          RMremoteSleepCallback sleep, RMremoteAvailableCallback available);
/* The next key code, or 0 when none arrived within `timeoutUs`. */
RMint32 RMFremoteWaitSymbol(RMremote* remote, RMint64 timeoutUs);
RMbool RMFremoteSymbolAvailable(RMremote* remote);
void RMFremoteRelease(RMremote* remote);

#ifdef __cplusplus
}
#endif

#endif
