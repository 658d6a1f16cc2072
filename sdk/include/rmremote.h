/* Remote-control family: the library reads 32-bit little-endian words from a
 * device through the caller's callbacks and turns them into key codes.
 *
 * Each read asks the read callback for one word (4 bytes) with the time
 * left of the wait (scaled by SIM_TIME_SCALE; -1 for no limit).
 *  - A whole word 1..255 is that key code.
 *  - Word 0 is a key release: no key. It passes through the read callback
 *    like any word, so a callback that drops repeats of its last word
 *    (kelvaro's `PreviousKey`) sees the 0, and the same key pressed again
 *    after a release is delivered again.
 *  - Other words (codes above 255) and reads of 1..3 bytes are dropped:
 *    no key; parts of a word are never joined to later bytes.
 *  - A callback answering 0 (or less) means nothing arrived. When it
 *    answers before the time-out ran out (end of file, a dropped repeat),
 *    the library sleeps out the rest through the sleep callback (its own
 *    clock when there is none) and answers 0, so a wait never spins. A key
 *    arriving during that rest is answered by the next wait.
 *  - After 64 reads without a key in one wait the rest is slept out too. */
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

/* Null without a read callback or when SIM_FAIL lists "RMFremoteOpenEx".
 * Calls the flush callback once. The handle comes from the memory hooks. */
RMremote* RMFremoteOpenEx(void* file, RMremoteReadCallback read, RMremoteFlushCallback flush,
                          RMremoteSleepCallback sleep, RMremoteAvailableCallback available);
/* The next key code, or 0 when none arrived within `timeoutUs` (nominal
 * microseconds; 0 polls once; below 0 waits without limit). */
RMint32 RMFremoteWaitSymbol(RMremote* remote, RMint64 timeoutUs);
/* The available callback's answer (FALSE without one). */
RMbool RMFremoteSymbolAvailable(RMremote* remote);
void RMFremoteRelease(RMremote* remote);

#ifdef __cplusplus
}
#endif

#endif
