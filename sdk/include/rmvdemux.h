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

/* ---- media delivery and the stream table ------------------------------ */

/* Further types, served by the program-stream front end. */
#define RM_VDEMUX_TYPE_M1S 4754u /* MPEG-1 system stream (MPEG-1 PES headers) */
#define RM_VDEMUX_TYPE_VOB 4757u /* DVD video object */

/* Data kind of video PES in media delivery. */
#define RM_VDEMUX_KIND_VIDEO 3977u

/* Stream selection. Until RMvdemuxSetVideoStream or RMvdemuxSetAudioStream
 * is called a demultiplexer delivers private stream 1 as above. From the
 * first call on it delivers media: the selected video and audio streams, or
 * every PES while neither selection names a stream (pid 0). The data kind
 * is then RM_VDEMUX_KIND_VIDEO, RM_VDEMUX_KIND_AUDIO or
 * RM_VDEMUX_KIND_PRIVATE by the stream's type, and the sub-stream header
 * of DVD audio (AC-3, DTS, LPCM in private stream 1) is taken off. In a
 * program stream `pid` is the PES stream id and `subId` the private
 * sub-stream id (for other streams the stream id again). */
RMstatus RMvdemuxSetVideoStream(RMvdemux demux, RMuint32 pid, RMuint32 subId);
RMstatus RMvdemuxSetAudioStream(RMvdemux demux, RMuint32 pid, RMuint32 subId);

/* Called with the payload callback's context for each LPCM sub-stream
 * header met in media delivery: sub-stream id, sampling rate (Hz), channel
 * count, bits per sample. */
typedef void (*RMvdemuxLPCMCallback)(void* context, RMuint32 subId, RMuint32 sampleRate, RMuint32 channels,
                                     RMuint32 bitsPerSample);
/* The three other slots are kept for the SDK's signature and must be null. */
RMstatus RMvdemuxSetAudioCallbacks(RMvdemux demux, void* reserved1, RMvdemuxLPCMCallback lpcm, void* reserved2,
                                   void* reserved3);

/* Stream types in the table (ISO/IEC 13818-1 numbers where there is one). */
#define RM_VDEMUX_STREAM_MPEG1_VIDEO 1u
#define RM_VDEMUX_STREAM_MPEG2_VIDEO 2u
#define RM_VDEMUX_STREAM_MPEG1_AUDIO 3u
#define RM_VDEMUX_STREAM_MPEG2_AUDIO 4u
#define RM_VDEMUX_STREAM_PRIVATE_PES 6u
#define RM_VDEMUX_STREAM_AAC_ADTS 15u
#define RM_VDEMUX_STREAM_MPEG4_VIDEO 16u
#define RM_VDEMUX_STREAM_AAC_LATM 17u
#define RM_VDEMUX_STREAM_H264 27u
#define RM_VDEMUX_STREAM_HEVC 36u
#define RM_VDEMUX_STREAM_AC3 129u
#define RM_VDEMUX_STREAM_LPCM 130u
#define RM_VDEMUX_STREAM_LPCM_ALT 132u  /* LPCM under the other private code */
#define RM_VDEMUX_STREAM_DTS 136u
#define RM_VDEMUX_STREAM_WMA 230u
#define RM_VDEMUX_STREAM_VC1 234u
#define RM_VDEMUX_STREAM_SUBPICTURE 255u /* DVD sub-picture (private stream 1, 0x20-0x3F) */
/* Types the table lists but no decoder plays. */
#define RM_VDEMUX_STREAM_RESERVED 0u
#define RM_VDEMUX_STREAM_PRIVATE_SECTIONS 5u
#define RM_VDEMUX_STREAM_MHEG 7u
#define RM_VDEMUX_STREAM_DSMCC 8u
#define RM_VDEMUX_STREAM_H222_1 9u
#define RM_VDEMUX_STREAM_DSMCC_A 10u
#define RM_VDEMUX_STREAM_DSMCC_B 11u
#define RM_VDEMUX_STREAM_DSMCC_C 12u
#define RM_VDEMUX_STREAM_DSMCC_D 13u
#define RM_VDEMUX_STREAM_AUXILIARY 14u
#define RM_VDEMUX_STREAM_SL_PES 18u
#define RM_VDEMUX_STREAM_SL_SECTIONS 19u
#define RM_VDEMUX_STREAM_DSMCC_SYNC 20u
#define RM_VDEMUX_STREAM_USER_PRIVATE_80 128u
#define RM_VDEMUX_STREAM_USER_PRIVATE_83 131u
#define RM_VDEMUX_STREAM_USER_PRIVATE_85 133u

/* The stream table: in a transport stream the elementary streams of the
 * PMTs (CRC-checked), in a program stream the streams met so far. Private
 * types (6, 128-143 in a PMT) are decided by the payload's sync word: AC-3
 * gives 129 and DTS 136. In a program stream the type comes from the
 * stream id, the DVD sub-stream id (0x80 AC-3, 0x88 DTS, 0xA0 LPCM) and the
 * first payload (start codes, audio headers). At most 32 streams. */
RMstatus RMvdemuxGetNumberOfStreams(RMvdemux demux, RMuint32* count);
/* RM_ERROR for an index past the table. */
RMstatus RMvdemuxGetStreamType(RMvdemux demux, RMuint32 index, RMuint32* pid, RMuint32* subId,
                               RMuint32* streamType);
/* Forgets packets and PES in progress but keeps the stream table, the
 * selection and the callbacks (RMvdemuxReset, RMvdemuxSetType and
 * RMCreateVdemux start with an empty table). */
RMstatus RMvdemuxResetState(RMvdemux demux);

#ifdef __cplusplus
}
#endif

#endif
