/* Sample-player records: the run record (`mono_info`), its option blocks,
 * the detection records and the stream information the SDK reports, with
 * the calls that fill the blocks with defaults and open a run's file. */
#ifndef RMFILESTREAM_H
#define RMFILESTREAM_H

#include "rmcore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- stream type codes (demux options, detection) --------------------- */
#define RM_STREAM_UNCLASSIFIED 4753u /* not classified */
#define RM_STREAM_M1S 4754u          /* MPEG-1 system stream */
#define RM_STREAM_TS 4755u           /* transport stream, 188-byte packets */
#define RM_STREAM_PS 4756u           /* MPEG-2 program stream */
#define RM_STREAM_VOB 4757u          /* DVD video object */
#define RM_STREAM_MP4 4759u
#define RM_STREAM_AVI 4760u
#define RM_STREAM_ASF 4776u
#define RM_STREAM_TS192 4777u        /* transport stream, 192-byte packets */
#define RM_STREAM_AUDIO 4778u
#define RM_STREAM_ELEMENTARY 4779u   /* elementary video or picture: see the format */

/* ---- format word of RM_STREAM_ELEMENTARY ------------------------------ */
#define RM_FORMAT_NONE 0u
#define RM_FORMAT_MPEG2 1u
#define RM_FORMAT_MPEG4 2u
#define RM_FORMAT_MPEG4_ASP 3u
#define RM_FORMAT_H264 4u
#define RM_FORMAT_WMV 5u
#define RM_FORMAT_VC1 6u
#define RM_FORMAT_DIVX3 7u
#define RM_FORMAT_MJPEG 8u
#define RM_FORMAT_XVID 9u
#define RM_FORMAT_VIDEO_OTHER 10u
#define RM_FORMAT_JPEG 11u
#define RM_FORMAT_BMP 12u
#define RM_FORMAT_TIFF 13u
#define RM_FORMAT_GIF 14u
#define RM_FORMAT_PNG 15u

/* ---- picture kind of the run record ----------------------------------- */
#define RM_PICTURE_NONE 0u
#define RM_PICTURE_BITMAP 1u /* BMP, TIFF, GIF, PNG */
#define RM_PICTURE_JPEG 2u

/* ---- application numbers (`rfp_application`) ------------------------- */
typedef RMuint32 rfp_application;
#define RFP_APP_NONE 0u
#define RFP_APP_SYSTEM 1u   /* program or transport stream */
#define RFP_APP_VIDEO 2u    /* video elementary stream, or JPEG through the video decoder */
#define RFP_APP_AUDIO 3u
#define RFP_APP_PICTURE 4u
#define RFP_APP_AVI 5u
#define RFP_APP_ASF 6u
#define RFP_APP_MP4 7u
#define RFP_APP_DEMUX 8u    /* system stream without the program-stream loop */
#define RFP_APP_AVI_PULL 9u

/* Detection options: byte 0 is the standard-definition flag (0: HD). */
typedef struct rfp_detect_options {
  RMuint8 standard_definition;
} rfp_detect_options;

/* What detection found: stream type code, format, audio type code. */
typedef struct rfp_stream_info {
  RMuint32 stream_type;
  RMuint32 format;
  RMuint32 audio_type;
} rfp_stream_info;

/* ---- option blocks ----------------------------------------------------- */

/* Playback options. The first word is the path of the file to play. */
typedef struct playback_options {
  const RMascii* path;
  RMuint64 duration_ms;        /* 0: unknown */
  RMuint8 audio_enabled;       /* cleared when a system stream has no audio */
  RMuint8 jpeg_through_video;  /* a JPEG goes to the video decoder */
  RMuint8 loop;
  RMuint32 start_seconds;
} playback_options;

/* Video options. */
typedef struct video_options {
  RMuint32 codec;              /* decoder codec number */
  RMuint32 codec_profile;      /* the same number, for the decoder's profile table */
  RMuint32 picture_codec;      /* 8 for JPEG through the video decoder */
  RMuint32 jpeg_sampling;      /* 2211, 2111, 1211, 2212, 2221; 255: not for the decoder */
  RMuint32 jpeg_orientation;   /* Exif orientation, 1 when none */
  RMuint32 jpeg_height;
  RMuint32 jpeg_width;
  RMint32 jpeg_scaling;        /* always -2: fit the picture into the window */
  RMuint64 start_time_ms;      /* first presentation time */
  RMuint8 display_enable;      /* the run sets up the display path */
  RMuint32 display_mode;
} video_options;

/* Decoder audio codec numbers (audio_options.codec). */
#define RM_AUDIO_CODEC_AC3 1u
#define RM_AUDIO_CODEC_MPEG 2u
#define RM_AUDIO_CODEC_AAC 3u
#define RM_AUDIO_CODEC_DVDA 4u
#define RM_AUDIO_CODEC_PCM 5u
#define RM_AUDIO_CODEC_DTS 6u
#define RM_AUDIO_CODEC_WMA 7u

/* Audio options (the file player holds two of these blocks). */
typedef struct audio_options {
  RMuint32 codec;              /* decoder codec number, 0: none */
  RMuint32 sample_rate;
  RMuint8 pcm_enable;          /* PCM parameters below are valid */
  RMuint32 bitstream_enable;   /* every other codec: the decoder parses the stream */
  RMuint32 aac_variant;        /* 0 ADIF, 1 ADTS, 3 LATM */
  RMuint32 wma_parameter;
  RMuint32 pcm_signed;
  RMuint32 pcm_msb_first;
  RMuint32 pcm_bits;
  RMuint32 pcm_mono_mode;      /* 3: one channel to both outputs */
  RMuint32 pcm_stereo;
  RMuint32 output_mode;        /* 165: compressed output of AC-3 and DTS */
  RMuint8 multichannel;        /* 5.1 output */
  RMuint32 channel_mask;       /* 96 (5.1) or 32 (stereo) */
  RMuint32 channel_code;       /* 35 (5.1) or 2 (stereo) */
  RMuint32 downmix;
  RMuint32 lfe;
  RMuint32 spdif_mode;
} audio_options;

/* Demux options: stream type code, transport flag, audio sub-stream and
 * the stream selection the run uses. */
typedef struct demux_options {
  RMuint32 stream_type;
  RMuint8 transport;           /* 1 for RM_STREAM_TS and RM_STREAM_TS192 */
  RMuint32 audio_substream;    /* sub-id & 7 of the chosen audio stream */
  RMuint32 video_pid;
  RMuint32 audio_pid;
  RMuint32 subtitle_pid;
  RMuint32 video_sub_id;
  RMuint32 audio_sub_id;
  RMuint32 pcr_pid;
} demux_options;

/* The run record. The program fills the first six fields; the SDK keeps its
 * file handle and ASF handle in the last ones. */
typedef struct mono_info {
  void* dcc;                   /* DCC handle */
  void* rua;                   /* chip instance */
  RMuint32 reserved;
  RMuint32 picture_kind;       /* RM_PICTURE_* */
  playback_options* play_opt;
  video_options* video_opt;
  audio_options* audio_opt;    /* two blocks */
  demux_options* demux_opt;
  RMuint8 compressed_audio_out; /* AC-3 and DTS set output_mode 165 */
  RMfile file;                 /* the run's open file */
  void* asf_handle;            /* the run's ASF handle */
} mono_info;

/* ---- stream information reported by the runs -------------------------- */

#define RM_FILE_STREAM_INFO_SIZE 544u
#define RM_FILE_STREAM_TIMES_SIZE 16u

/* Kind 1: the body holds a stream description (flags at bytes 16 and 17,
 * a 32-bit word at byte 12, the total time at byte 536). Kind 2: the first
 * 16 bytes of the body hold the stream times (total time at byte 12). Words
 * in the body are little-endian; read them byte by byte. */
typedef struct RMFileStreamInfo {
  RMuint32 kind;
  RMuint32 word;
  RMuint8 body[RM_FILE_STREAM_INFO_SIZE];
} RMFileStreamInfo;

typedef struct RMFileStreamTimes {
  RMuint8 bytes[RM_FILE_STREAM_TIMES_SIZE];
} RMFileStreamTimes;

/* Defaults into option blocks the caller has cleared. */
void init_playback_options(playback_options* options);
void init_video_options(video_options* options);
void init_audio_options2(audio_options* blocks, RMuint32 count);

/* Opens `path` (a device path, or a media server's "http://" URL, fetched
 * whole within the bitmap reader's bounds, RM_BITMAP_URL_MAX_BYTES and
 * RM_BITMAP_URL_TIMEOUT_MS) for reading and stores the handle in *slot as
 * well. `flags` must be 0. Null on failure, also when SIM_FAIL lists
 * "open_stream" (see sim/sim_detector.h for the control). */
RMfile open_stream(const RMascii* path, RMuint32 flags, RMfile* slot);

#ifdef __cplusplus
}

static_assert(sizeof(RMFileStreamInfo::body) == 544, "stream information body is 544 bytes");
static_assert(sizeof(RMFileStreamTimes) == 16, "stream times are 16 bytes");
#endif

#endif
