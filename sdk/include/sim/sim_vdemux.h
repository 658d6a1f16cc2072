/* Test controls of the simulated demultiplexer. Process-wide; every
 * demultiplexer reads them when it delivers or is created. */
#ifndef SIM_VDEMUX_H
#define SIM_VDEMUX_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deliver only this PID of a transport stream; -1 (default) delivers all. */
void sim_vdemux_pin_pid(RMint32 pid);
/* Cut every delivered piece into pieces of at most `bytes`; 0: no cut. */
void sim_vdemux_set_piece_size(RMuint32 bytes);
/* RMCreateVdemux answers `status` (and creates nothing); RM_OK restores. */
void sim_vdemux_fail_create(RMstatus status);

typedef struct {
  RMuint32 created;      /* successful RMCreateVdemux */
  RMuint32 deleted;
  RMuint32 packets;      /* whole transport packets seen */
  RMuint32 syncLosses;   /* bytes skipped looking for a packet or start code */
  RMuint32 pesStarted;   /* PES of a delivered kind begun */
  RMuint32 pesDropped;   /* PES abandoned: continuity gap, bad header, restart */
  RMuint32 pieces;       /* payload callback calls */
  RMuint64 bytes;        /* payload bytes delivered */
} SimVdemuxCounters;

void sim_vdemux_counters(SimVdemuxCounters* out);
/* Zeroes the counters and restores the defaults of the three controls. */
void sim_vdemux_reset(void);

#ifdef __cplusplus
}
#endif

#endif
