/* Test controls of the simulated VOD session functions (test host only).
 *
 * Two modes. Network mode (the default) is chosen by the URL:
 *   "udp://<group>"  or "udp://"   RMVODSetup binds a UDP socket on the
 *                                  data port (joining <group> when it is a
 *                                  multicast address); RMVODReadData hands
 *                                  out the datagrams, a zero-length one
 *                                  ends the stream (RM_ERRORENDOFSTREAM).
 *   "file:<host path>"             the port is bound all the same; reads come
 *                                  from the file, RM_ERRORENDOFFILE at its end.
 * An occupied port fails the set-up. Reads wait up to their time-out
 * (scaled by SIM_TIME_SCALE) and answer RM_OK with a count of 0 when
 * nothing came.
 *
 * Scripted mode answers every call from the scripts below, in order; a
 * function whose script ran out answers RM_OK (RMVODReadData: end of stream).
 *
 * Both modes honour SIM_FAIL entries RMVODOpen, RMVODSetup:<port>,
 * RMVODPlay, RMVODPause, RMVODResume, RMVODStop, RMVODGetPosition,
 * RMVODReadData, RMVODClose, and write a SIM_TRACE line per call. */
#ifndef SIM_VOD_H
#define SIM_VOD_H

#include <stddef.h>

#include "../rmvod.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One scripted answer of RMVODReadData: `bytes` are written (never more than
 * the room), `reported` is the count handed back. */
typedef struct {
  RMstatus status;
  RMuint32 bytes;
  RMuint32 reported;
} SimVodRead;

/* Back to network mode: scripts, call log and sessions cleared. */
void sim_vod_reset(void);
/* Scripted mode on (1) or off (0). */
void sim_vod_set_scripted(int on);
/* Answers of one function ("RMVODOpen": RM_OK gives a session, anything
 * else null; "RMVODSetup", "RMVODPlay", ...). Replaces its script. */
void sim_vod_script(const char* function, const RMstatus* answers, size_t count);
void sim_vod_script_reads(const SimVodRead* answers, size_t count);
/* Position RMVODGetPosition reports. */
void sim_vod_set_position(RMint64 position);
/* Byte `i` of what scripted reads write (counted over the whole run). */
RMuint8 sim_vod_pattern_byte(RMuint64 i);

/* Sessions opened and not closed. */
RMuint32 sim_vod_live_sessions(void);
/* Calls made with a null, unknown or closed handle. */
RMuint32 sim_vod_bad_handle_calls(void);
/* The call log, one line per call, e.g. "RMVODOpen(vod://a,0,53500,3,1000000)=#1",
 * "RMVODReadData(#1,188,1000000)=6/188", "RMVODClose(#1)=6"; a handle shows as
 * #<session number>, a bad one as "null", "#<n>:closed" or "unknown". Copies
 * what fits into `out` (NUL-terminated) and answers the full length. */
size_t sim_vod_call_log(char* out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
