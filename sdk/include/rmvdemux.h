/* Demultiplexer family: MPEG transport streams (188- and 192-byte packets)
 * and program streams (or bare PES packets). For every PES of a delivered
 * kind it hands the PES data field to a payload callback, in pieces, the
 * first piece of a PES carrying its PTS. */
#ifndef RMVDEMUX_H
#define RMVDEMUX_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Demultiplexer types. */
#define RM_VDEMUX_TYPE_TS188 4755u
#define RM_VDEMUX_TYPE_TS192 4777u
#define RM_VDEMUX_TYPE_PS 4756u

/* Data kinds given to the payload callback. */
#define RM_VDEMUX_KIND_AUDIO 3976u
#define RM_VDEMUX_KIND_PRIVATE 3978u /* private stream 1 (0xBD): subtitles and other private data */

typedef struct _RMvdemux* RMvdemux;

/* chunk/size: a piece of a PES data field; pts: 33-bit PTS (90 kHz) valid
 * when ptsValid is non-zero (first piece of a PES that has one); then the
 * data kind, the PES stream id and the PID (0 in a program stream). */
typedef void (*RMvdemuxCallback)(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid,
                                 RMuint32 dataKind, RMuint32 streamId, RMuint32 pid, void* context);

/* RM_OK and *demux filled, or RM_ERROR for an unknown type (*demux null),
 * or 40 when out of memory. */
RMstatus RMCreateVdemux(RMvdemux* demux, RMuint32 type);
/* Changes the type and restarts the demultiplexer; RM_ERROR for an unknown type. */
RMstatus RMvdemuxSetType(RMvdemux demux, RMuint32 type);
/* Forgets every packet and PES in progress. */
RMstatus RMvdemuxReset(RMvdemux demux);
RMstatus RMvdemuxSetCallbackData(RMvdemux demux, RMvdemuxCallback callback, void* context);
/* Processes a buffer; input may be cut anywhere between calls. `word` is
 * the caller's, passed on unchanged (unused here). */
RMstatus RMvdemuxDemux(RMvdemux demux, const RMuint8* buffer, RMuint32 size, RMuint32 word);
RMstatus RMDeleteVdemux(RMvdemux demux);

#ifdef __cplusplus
}
#endif

#endif
