/* Test controls of the RUA family: instance counts, fault injection on
 * properties, events raised by hand, pool and module readbacks. */
#ifndef SIM_RUA_H
#define SIM_RUA_H

#include "../rua.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Live instances of every board. */
RMuint32 sim_rua_instance_count(void);

/* Forgets the chip state of every board (properties, events, modules,
 * injections). Instances and pools stay valid. */
void sim_rua_reset(void);

/* The next `times` writes of the property answer RM_PENDING (and change
 * nothing); `times` below 0: every write, until cleared with 0. Applies to
 * every board. Also from the environment at first use:
 * SIM_RUA_PENDING="12.6066=forever,19.4044=3". */
void sim_rua_property_pending(RMuint32 moduleID, RMuint32 propertyID, RMint32 times);

/* Writes a property as the chip model would (no staging, no injection):
 * e.g. a decoder state or a displayed time. */
RMstatus sim_rua_property_put(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* value,
                              RMuint32 size);
/* A staged value not yet validated by 6018: RM_OK and the bytes, else RM_NOT_FOUND. */
RMstatus sim_rua_property_staged(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, void* value,
                                 RMuint32 size);

/* Sets event bits of a module, waking waiters. */
void sim_rua_event_raise(struct RUA* pRUA, RMuint32 moduleID, RMuint32 mask);
/* The bits set on a module. */
RMuint32 sim_rua_event_bits(struct RUA* pRUA, RMuint32 moduleID);

/* Buffers of a pool that are free (neither the caller nor a module holds them). */
RMuint32 sim_rua_pool_free(RUABufferPool* pool);
/* Pools open on the instance. */
RMuint32 sim_rua_pool_count(struct RUA* pRUA);

/* A stalled module keeps the data it gets; un-stalling it consumes
 * everything it holds and raises RUA_EVENT_XFER_ROOM (and a requested end
 * of stream). */
void sim_rua_module_stall(struct RUA* pRUA, RMuint32 moduleID, RMbool stalled);
/* FIFO size of a module in bytes (default 1 MiB). */
void sim_rua_module_capacity(struct RUA* pRUA, RMuint32 moduleID, RMuint32 bytes);

typedef struct {
  RMuint64 bytes;   /* every byte sent to the module */
  RMuint32 sends;   /* accepted sends */
  RMuint32 refused; /* sends answered RM_PENDING */
  RMuint32 queued;  /* bytes held, not yet consumed */
  char sha256[65];  /* hex SHA-256 of the bytes, in order */
} sim_rua_module_info;
RMstatus sim_rua_module_info_get(struct RUA* pRUA, RMuint32 moduleID, sim_rua_module_info* info);

/* SHA-256 of a memory block as hex (the module's hash function). */
void sim_sha256_hex(const void* data, size_t size, char out[65]);

/* Chip memory ranges locked and mapped now. */
RMuint32 sim_rua_locked_ranges(void);
RMuint32 sim_rua_mapped_ranges(void);

/* ---- module answers the decoder test tools wait on -------------------- */

/* The chip model of the modules the test tools drive by number:
 *   26/4108, 28/4193, 44/4444 (commands) raise {module, 1}
 *   3/4031 = mask raises {3, mask}
 *   25/4102 reads {0, size}, 25/4101 and 27/4176 {0, 0}, 26/6019 a non-zero
 *     source, until written (or put)
 *   44/4459 reads a fresh entry number; 4462 (PID), 4466 (output 1 or 2),
 *     4464/4465 (on/off), 4461 (close) make entries; 45/4544 and 301/4544
 *     {44, decoder} connect outputs 1 and 2: data sent to 44 is
 *     demultiplexed and the PES payloads of the entries on reach the
 *     connected decoders; 44/4442 closes it all
 *   44/4115 in-band {command, 0, 45 or 301, 0}: the connected decoder
 *     raises {decoder, 8} once it has consumed its data
 *   26/4128 reads the last time stamp sent to 26; while 26 is open (4135
 *     written, 4106 not yet) 6/6060 reads it once 26 consumed its data, 0
 *     before. */

/* Scripts the answer of an exchange for every later call: `status` and, on
 * RM_OK, the `size` bytes of `output`. A null `output` with status 0 goes
 * back to the chip model. Also from the environment at first use:
 * SIM_RUA_EXCHANGE="26.4133=4096:0:0,44.4440=status:9" (words, decimal or
 * 0x hex; "status:<n>" answers that status). */
void sim_rua_exchange_answer(RMuint32 moduleID, RMuint32 propertyID, RMstatus status, const void* output,
                             RMuint32 size);
/* While withheld, the command properties (26/4108, 28/4193, 44/4444) no
 * longer raise their event {module, 1}. Also SIM_RUA_WITHHOLD="26,44". */
void sim_rua_command_withhold(RMuint32 moduleID, RMbool withheld);

/* Modules listed in SIM_RUA_STALL="26,28" are stalled (sim_rua_module_stall)
 * from the first data they get. */

/* Live chip memory blocks, their bytes, and frees of unknown addresses. */
RMuint32 sim_rua_memory_live(void);
RMuint64 sim_rua_memory_live_bytes(void);
RMuint32 sim_rua_memory_bad_frees(void);
/* Copies `size` bytes at `address` of a live block: RM_OK, or RM_ERROR when
 * the range is not inside one live block. */
RMstatus sim_rua_memory_read(RMuint32 address, void* out, RMuint32 size);

#ifdef __cplusplus
}
#endif

#endif
