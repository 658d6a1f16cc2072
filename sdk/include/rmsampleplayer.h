/* Sample player: the SDK's playback loops over a run record, the picture
 * application, the display helpers the picture programs use, the ASF
 * queries, and the hooks the loops call by name (the program defines them).
 *
 * A loop opens the playback options' file (open_stream, handle kept in the
 * run record), opens a playback context on the record's DCC and reports it
 * with RMDCCInfo, reports stream information, sends the selected streams
 * to the video and audio decoder modules through RUA buffers, paced to the
 * play's duration (scaled by SIM_TIME_SCALE), reads key letters through the
 * hooks, and at the end calls RMEOSCallback and RMDCCInfo(null).
 * Test controls: sim/sim_sampleplayer.h. */
#ifndef RMSAMPLEPLAYER_H
#define RMSAMPLEPLAYER_H

#include "dcc.h"
#include "rmfilestream.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- loops --------------------------------------------------------------
 * Each returns when the play ends: > 0 a status, 0 success, < 0 failure
 * (a file that cannot be opened or played). */
RMint32 main_psfdemux(mono_info* app);  /* program and transport streams */
RMint32 main_demux(mono_info* app);     /* system streams, plain demultiplexing */
RMint32 main_video(mono_info* app);     /* video elementary stream; a JPEG through the video decoder */
RMint32 main_audio(mono_info* app);     /* audio file */
RMint32 main_avi_push(mono_info* app);  /* AVI */
RMint32 main_asf(mono_info* app);       /* ASF */
RMint32 main_mp4(mono_info* app);       /* MP4 and MOV */
/* The SDK's own applications; RFP_APP_PICTURE is its picture application. */
RMint32 rfp_play(mono_info* app, rfp_application application);

/* ---- display helpers of the picture programs ----------------------------
 * The display context is a DCCContextInfo: chip instance, DCC, route,
 * video source. */
RMstatus apply_playback_options(DCCContextInfo* display);
/* The SDK's default window (rfp_window, dcc.h): the whole screen,
 * {0, 0, 4096, 4096, 1, 1, 2, 2, 2, 2}. */
RMstatus set_default_out_window(rfp_window* window);
/* Set by the factory test programs: the picture programs then answer their
 * failures without printing. 0 at start. */
extern RMbool manutest;

/* Commands process_key reports. */
#define RFP_COMMAND_NONE 0u
#define RFP_COMMAND_QUIT 6u /* letter 'q' */
#define RFP_COMMAND_STOP 8u /* letter 's' */
/* Takes the next key letter, if any (never waits), and writes the command
 * it means; RM_OK while the play may go on. `timeout` is in 100 ms units. */
RMstatus process_key(DCCContextInfo* display, RMuint32* command, RMuint32 timeout);

/* ---- ASF queries --------------------------------------------------------
 * `handle` is the run record's ASF handle. Handles come from a locked
 * registry: a handle whose run has ended answers RM_ERROR. */
RMstatus asf_get_real_seek_position(void* handle, RMuint32 seconds, RMuint32* position);
RMstatus asf_get_current_audio_stream(void* handle, RMuint32* number);
typedef struct asf_language_record {
  RMuint32 stream_number;  /* in */
  const RMuint8* text;     /* out: UTF-16LE; valid until the calling thread's next query */
  RMuint32 length;         /* out: bytes */
} asf_language_record;
RMstatus asf_get_audio_languageId(void* handle, asf_language_record* record);

/* ---- hooks the loops call by name (defined by the program) ------------- */
RMint32 RMGetKey(void);                  /* next letter; 10 at once when none */
RMbool RMGetKeyNoWait(RMascii* letter);  /* 1 with a letter, else 0 */
RMbool RMKeyAvailable(void);
RMstatus RMTermGetInt32(RMint32* value); /* RM_OK and the next number; 0 when none */
RMstatus RMTermGetUint32(RMuint32* value);
void RMTermInit(void);
void RMSignalInit(void);
void RMTermExit(void);
void RMSubtitleCallback(void* data);
RMbool RMPlayNonInterleavedAVI(void);
void RMFileStreamInfoCallback(RMFileStreamInfo* info);
void RMEOSCallback(void);
void RMDCCInfo(void* info);              /* a DCCContextInfo, or null at the end */

#ifdef __cplusplus
}
#endif

#endif
