/* RUA family: chip instances, module properties, events, buffer pools and
 * data sending.
 *
 * The simulated chip keeps one state per board, shared by every instance
 * made on that board: properties, events and the decoder modules' data
 * intake. Pools belong to the instance that opened them. Every call writes a
 * SIM_TRACE line. Test controls: sim/sim_rua.h. */
#ifndef RUA_H
#define RUA_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

struct RUA;

/* ---- instances --------------------------------------------------------- */

/* Live instances are counted (sim_rua_instance_count); at most
 * RUA_MAX_INSTANCES may live at once, so a leak shows as a refusal. */
#define RUA_MAX_INSTANCES 16u

/* Boards 0 .. SIM_BOARDS-1 exist (default 1); any other board fails as a
 * missing chip would: RM_ERROR and a null instance (also when SIM_FAIL lists
 * "RUACreateInstance" or "RUACreateInstance:<board>"). RM_INVALID_PARAMETER
 * for a null `instance`; RM_INSUFFICIENT_MEMORY once RUA_MAX_INSTANCES live. */
RMstatus RUACreateInstance(struct RUA** instance, RMuint32 boardNumber);
/* RM_OK; RM_INVALID_PARAMETER for a handle that is not a live instance.
 * Pools the instance still has open are closed. */
RMstatus RUADestroyInstance(struct RUA* instance);

/* ---- properties -------------------------------------------------------- */

/* Writes `size` bytes. A read answers what was last written, with the same
 * size, or what the chip model computes:
 *   4109 / 4194 / 4351  (4 bytes) state of the video / audio / sub-picture
 *                       decoder module: 1 stopped, 3 paused, 5 playing,
 *                       7 fast play, 9 stepping; RM_ERROR without a source
 *   6060  (8 bytes)     the display module's displayed time, 45 kHz
 *   4114  (8 bytes)     end-of-stream request {flags, 0}; write {22 | ..., 0}
 *                       to ask for event bit 8 once the module has taken all
 *                       data sent before; reads {flags, 1 when reached}
 *   4126  (20 bytes)    the module's transfer FIFO (RUAXferFIFOInfo)
 *   6032  (4 bytes)     palette capability of the scalers that take palettes
 *                       (6 and 10): 1; RM_ERROR on the others
 *   6034  (4 bytes)     a scaler's colour mode: a mode the scaler does not
 *                       take answers RM_NOT_FOUND (dcc.h)
 *   6038  (40 bytes)    the display window, {0,0,4096,4096,1,1,2,2,2,2} at start
 *   6067  (4 bytes)     on the mixer (module 12): the caller puts a scaler
 *                       module in the buffer and reads back its mixer input
 *                       index (scaler 6: 1, 10: 2, 8: 3, any other: 4; the
 *                       input is module 12 + index * 65536)
 *   3/4028, 3/4029, 3/6002  pictures and picture surfaces (dcc.h, picture
 *                       memory): a picture put into a surface, a palette, a
 *                       surface set up
 * A write that answers RM_PENDING (an injected pending) raises the module's
 * display event (RUADisplayEventMask of the id's low byte, module 3) a
 * frame later, so an event wait goes on.
 * Staged display properties (4044-4047, 6038, 6047, 6050, 6066) take effect,
 * and read back, only after property 6018 (no value) on the same module.
 * RM_PENDING while a pending injection lasts, RM_ERROR for an injected
 * failure ("RUASetProperty:<module>.<property>"), a property never written
 * and not computed, RM_INVALID_PARAMETER for a size that differs from the
 * stored one or a value missing. */
RMstatus RUASetProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* value,
                        RMuint32 size);
RMstatus RUAGetProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, void* value, RMuint32 size);

/* Writes `input` and reads the module's answer into `output` in one call.
 * The answer is scripted (sim_rua_exchange_answer, SIM_RUA_EXCHANGE) or the
 * chip model's (below); RM_ERROR for an exchange the
 * chip does not know or an injected failure
 * ("RUAExchangeProperty:<module>.<property>"), RM_INVALID_PARAMETER for a
 * size that differs from the answer's. */
RMstatus RUAExchangeProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* input,
                             RMuint32 inputSize, void* output, RMuint32 outputSize);
/* Chip model answers (words):
 *   44/4440  {0, memory size}           demultiplexer memory
 *   26/4133  {o0, o1, o2}               o2 non-zero only for codecs 5 and 6
 *   26/4134  {0, 0, memory size}        video decoder memory
 *   28/4187  {0, memory size}           audio decoder memory
 *   27/4175  memory size                module 27's memory
 *   12/6067  the mixer's input number of the module given (as above)
 *   3/4024   {mode, format, sampling, width, height} -> {size, luma size,
 *            chroma size, set-up word} of a picture
 *   3/4025   {count} -> {size} of a surface of `count` pictures
 *   3/4027   {width, height, block, luma size, chroma size, set-up word}
 *            -> {luma, chroma}: sets a picture up in a DCCMalloc block */

/* Transfer FIFO of a module (property 4126). */
typedef struct {
  RMuint32 StartAddress;
  RMuint32 Size;
  RMuint32 Readable; /* bytes queued, not yet taken by the module */
  RMuint32 Writable; /* room left */
  RMuint32 Pending;  /* buffers the module still holds */
} RUAXferFIFOInfo;

/* ---- events ------------------------------------------------------------ */

/* An event of a module: a bit mask. Bits stay set until reset. Module 3
 * carries the display events, one bit per display module. */
typedef struct {
  RMuint32 ModuleID;
  RMuint32 Mask;
} RUAEvent;

/* Clears the mask's bits of the module. */
RMstatus RUAResetEvent(struct RUA* pRUA, const RUAEvent* event);
/* Waits up to `timeoutUs` (nominal, scaled by SIM_TIME_SCALE) until one
 * entry has a bit set. RM_OK with `*index` the first such entry and its Mask
 * replaced by the bits that fired (they stay set); RM_PENDING when the time
 * ran out; RM_INVALID_PARAMETER for no entries or a null list. */
RMstatus RUAWaitForMultipleEvents(struct RUA* pRUA, RUAEvent* events, RMuint32 count, RMuint64 timeoutUs,
                                  RMuint32* index);

/* The bit of a display module among module 3's display events (0 for a
 * module that has none). */
static inline RMuint32 RUADisplayEventMask(RMuint32 displayModule) {
  switch (displayModule) {
    case 4: return 0x100;
    case 5: return 0x200;
    case 6: return 0x400;
    case 7: return 0x800;
    case 8: return 0x1000;
    case 10: return 0x4000;
    case 12: return 0x40;
    case 14: return 0x10;
    case 15: return 0x20;
    case 16: return 0x8000;
    case 18: return 1;
    case 19: return 2;
    case 20: return 4;
    case 50: return 0x2000;
    case 51: return 0x80;
    case 66: return 8;
    default: return 0;
  }
}

/* Room returned to a module that had answered RM_PENDING to a send. */
#define RUA_EVENT_XFER_ROOM 0x20000u
/* End of stream reached (after a 4114 request). */
#define RUA_EVENT_EOS 0x8u

/* ---- chip memory --------------------------------------------------------- */

/* A block of `size` bytes of the chip's memory: a non-zero 32-bit chip
 * address, aligned to 256 bytes; 0 when the memory is full (64 MiB in all)
 * or on an injected failure ("RUAMalloc" or "RUAMalloc:<n>", n counting the
 * process's calls from 1). `dram` and `memoryType` are traced only. */
RMuint32 RUAMalloc(struct RUA* pRUA, RMuint32 dram, RMuint32 memoryType, RMuint32 size);
/* Frees a block; an address that is not a live block is traced as a bad
 * free and counted (sim_rua_memory_bad_frees). */
void RUAFree(struct RUA* pRUA, RMuint32 address);

/* ---- buffer pools and data sending ------------------------------------- */

typedef struct RUABufferPool RUABufferPool;

/* `count` buffers of 1 << log2Size bytes (at most 1 << 20 each, 1024 of
 * them). SIM_FAIL "RUAOpenPool" fails it. */
RMstatus RUAOpenPool(struct RUA* pRUA, RMuint32 moduleID, RMuint32 count, RMuint32 log2Size,
                     RMuint32 memoryType, RUABufferPool** pool);
/* Buffers that modules still hold are dropped with the pool. */
RMstatus RUAClosePool(RUABufferPool* pool);
/* A free buffer, waiting up to `timeoutUs` (nominal; 0 polls): RM_OK, or
 * RM_PENDING when none came free. The caller holds one reference. */
RMstatus RUAGetBuffer(RUABufferPool* pool, RMuint8** buffer, RMuint64 timeoutUs);
/* Drops the caller's reference; the buffer is free again once no module
 * holds it either. RM_INVALID_PARAMETER for a pointer that is not a held
 * buffer of the pool. */
RMstatus RUAReleaseBuffer(RUABufferPool* pool, RMuint8* buffer);

/* Time stamp record handed with a send (24 bytes). */
typedef struct {
  RMuint32 flags; /* 1: timeStamp is valid */
  RMuint32 reserved0;
  RMuint64 timeStamp;
  RMuint64 reserved1;
} RUATimeStampInfo;

/* Hands `size` bytes to a module: they are counted and hashed (SHA-256 per
 * module) at once. When `data` lies in a buffer of `pool` the module takes a
 * reference on it until it has consumed the data. A stalled module (see
 * sim_rua_module_stall) keeps what it got; once its FIFO is full a send
 * answers RM_PENDING, and RUA_EVENT_XFER_ROOM is raised when room returns.
 * RM_ERROR for an injected failure ("RUASendData:<module>"). */
RMstatus RUASendData(struct RUA* pRUA, RMuint32 moduleID, RUABufferPool* pool, RMuint8* data, RMuint32 size,
                     void* info, RMuint32 infoSize);


/* ---- chip memory ------------------------------------------------------- */

/* Locking and mapping a chip address range (a surface of the registry,
 * sim_gfx.h) gives the host a pointer to its pixels. RUAMap answers null
 * for a range that is not locked or does not lie in one surface. Locks and
 * maps are counted (sim_rua_locked_ranges, sim_rua_mapped_ranges). */
RMstatus RUALock(struct RUA* pRUA, RMuint32 address, RMuint32 size);
RMuint8* RUAMap(struct RUA* pRUA, RMuint32 address, RMuint32 size);
RMstatus RUAUnMap(struct RUA* pRUA, RMuint8* mapped, RMuint32 size);
RMstatus RUAUnLock(struct RUA* pRUA, RMuint32 address, RMuint32 size);

#ifdef __cplusplus
}
#endif

#endif
