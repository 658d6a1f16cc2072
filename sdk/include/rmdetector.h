/* Detector family: classifies an open file from its content (never from
 * its name) and recognises video and audio elementary data. Size fields
 * are checked against the file size before anything is read or allocated
 * on their account; empty, truncated or unknown input is RM_DETECT_UNKNOWN. */
#ifndef RMDETECTOR_H
#define RMDETECTOR_H

#include "rmcore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- results of RMFDetectOnOpenFile ----------------------------------- */
#define RM_DETECT_UNKNOWN 601u
#define RM_DETECT_MPEG_VIDEO 602u       /* MPEG-1/2 video elementary stream (00 00 01 B3) */
#define RM_DETECT_MPEG4_TAGGED 603u     /* MPEG-4 part 2 with an encoder tag: RMFDetectVideo tells */
#define RM_DETECT_MPEG4_VIDEO 604u      /* MPEG-4 part 2, simple profile or none given */
#define RM_DETECT_VC1_VIDEO 605u        /* VC-1 advanced profile (00 00 01 0F) */
#define RM_DETECT_MPEG4_ASP_VIDEO 606u  /* MPEG-4 part 2, advanced simple profile */
#define RM_DETECT_H264_VIDEO 607u       /* H.264 Annex B byte stream */
#define RM_DETECT_BMP 608u
#define RM_DETECT_JPEG 609u
#define RM_DETECT_TIFF 610u
#define RM_DETECT_GIF 611u
#define RM_DETECT_PNG 612u
#define RM_DETECT_M1S 613u              /* MPEG-1 system stream (MPEG-1 pack headers) */
#define RM_DETECT_M2P 614u              /* MPEG-2 program stream, MPEG-1/2 video */
#define RM_DETECT_M2T 615u              /* transport stream, 188-byte packets */
#define RM_DETECT_M2T_192 616u          /* transport stream, 192-byte packets (M2TS) */
#define RM_DETECT_M4T 617u              /* transport stream whose first video is MPEG-4 or H.264 */
#define RM_DETECT_M4P 618u              /* program stream whose first video is MPEG-4 or H.264 */
#define RM_DETECT_MP4 619u              /* ISO base media (MP4, MOV): a whole 'moov' box */
#define RM_DETECT_VOB 620u              /* program stream with DVD navigation packs */
#define RM_DETECT_AVI 621u              /* RIFF "AVI " */
#define RM_DETECT_CDXA 622u             /* RIFF "CDXA" */
#define RM_DETECT_MATROSKA 623u         /* EBML with DocType "matroska" or "webm" */
#define RM_DETECT_WAV 624u              /* RIFF "WAVE" */
#define RM_DETECT_MPEG_AUDIO 625u       /* MPEG audio frames (MP3, MP2), with or without ID3v2 */
#define RM_DETECT_ADTS 626u             /* AAC in ADTS frames */
#define RM_DETECT_AC3 627u              /* AC-3 frames */
#define RM_DETECT_DTS 628u              /* DTS frames */
#define RM_DETECT_ASF 636u

/* ---- audio type codes (RMFDetectAudio, detection records) -------------- */
#define RM_AUDIO_MPEG1 1u         /* MPEG-1 layer I or II */
#define RM_AUDIO_MPEG2 2u         /* MPEG-2 (low sampling rates) layer I or II */
#define RM_AUDIO_AC3 3u
#define RM_AUDIO_PCM 4u
#define RM_AUDIO_DTS 5u
#define RM_AUDIO_DVDA 6u
#define RM_AUDIO_UNCONFIRMED 8u   /* one MPEG audio header; the data ended before the next */
#define RM_AUDIO_MPEG1_L3 9u
#define RM_AUDIO_MPEG2_L3 10u
#define RM_AUDIO_MPEG25_L3 11u
#define RM_AUDIO_MPEG25 12u       /* MPEG-2.5 layer I or II */
#define RM_AUDIO_WMA 13u
#define RM_AUDIO_UNKNOWN 15u
#define RM_AUDIO_AAC_ADIF 17u
#define RM_AUDIO_AAC_ADTS 18u
#define RM_AUDIO_WMATS 19u
#define RM_AUDIO_AAC_LATM 20u

typedef struct _RMFDetector* RMFDetector;

/* What RMFGetAudioSpecificInfo reports of the last AAC (ADTS) header seen. */
typedef struct RMFAudioSpecificInfo {
  RMuint32 object_type; /* AAC audio object type (2: LC) */
  RMuint32 channels;
  RMuint32 type;        /* RM_AUDIO_AAC_ADTS, or 0 when none was seen */
  RMuint32 rate;        /* sampling rate in Hz */
} RMFAudioSpecificInfo;

/* Null on failure (out of memory, or the simulation control). */
RMFDetector RMFDetectorCreate(void);
RMstatus RMFDetectorDestruct(RMFDetector detector);
/* Forgets audio data carried over between RMFDetectAudio calls and the
 * audio information found so far. */
RMstatus RMFDetectorReset(RMFDetector detector);

/* Classifies `file` (read from its start; the position is left anywhere).
 * `path` is for the trace only. RM_OK with *result, RM_ERROR when the file
 * cannot be read, RM_INVALID_PARAMETER for a null argument. */
RMstatus RMFDetectOnOpenFile(RMFDetector detector, const RMascii* path, RMfile file, RMuint32* result);

/* Video format (RM_FORMAT_*) of `data`, or, with no data, of the video
 * elementary stream found by the last RMFDetectOnOpenFile. RM_ERROR and
 * *format untouched when none is recognised. width/height may be null. */
RMstatus RMFDetectVideo(RMFDetector detector, const RMuint8* data, RMuint32 size, RMuint32* format,
                        RMuint32* width, RMuint32* height);

/* Looks for an audio frame header in `data`, joined to what earlier calls
 * left over (up to 16 KiB) since the last reset: MPEG audio, AC-3, DTS
 * and AAC ADTS, each confirmed by the next frame's header. On a find,
 * *found = 1 with *type, *rate and *channels. A header whose successor lies
 * beyond the data gives RM_AUDIO_UNCONFIRMED (found as well). */
RMstatus RMFDetectAudio(RMFDetector detector, const RMuint8* data, RMuint32 size, RMuint32* type,
                        RMuint32* rate, RMuint32* channels, RMuint8* found);

/* `type` must be RM_AUDIO_AAC_ADTS. RM_OK and *info (type 0 when no ADTS
 * header was seen since the last reset); RM_ERROR otherwise. */
RMstatus RMFGetAudioSpecificInfo(RMFDetector detector, RMuint32 type, RMFAudioSpecificInfo* info);

/* Short name of a result ("m2t", "mp4", "avi", ..., "unknown"). */
const char* RMFDetectResultName(RMuint32 result);

#ifdef __cplusplus
}
#endif

#endif
