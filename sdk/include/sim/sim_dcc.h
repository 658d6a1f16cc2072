/* Test controls of the DCC family: the virtual clock, whole playback
 * contexts, and readbacks of what the DCC was told. */
#ifndef SIM_DCC_H
#define SIM_DCC_H

#include "../dcc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The virtual clock the STCs run on: it moves only when a test steps it. */
void sim_clock_advance(RMuint64 microseconds);
RMuint64 sim_clock_now(void);

/* Module numbers of a playback context; zero fields take the defaults
 * (display 6, video decoder 40, audio decoder 41, audio engine 27,
 * sub-picture decoder 42, demux 43). */
typedef struct {
  RMbool video;          /* a video source on the display module */
  RMbool audio;          /* a single audio source */
  RMbool multipleAudio;  /* a multiple audio source instead */
  RMbool demux;          /* a transfer (demux) task */
  RMuint32 displayModuleID;
  RMuint32 videoDecoderModuleID;
  RMuint32 audioDecoderModuleID;
  RMuint32 audioEngineModuleID;
  RMuint32 spuDecoderModuleID;
  RMuint32 demuxModuleID;
} sim_playback_options;

/* Opens what a playback opens through the DCC calls (clock, sources) and
 * fills the context record, as the sample player does before it reports
 * the record. Null options: video and audio with the defaults. */
RMstatus sim_dcc_open_playback(struct DCC* pDCC, const sim_playback_options* options, DCCContextInfo* info);
/* Closes the context's sources and clock and clears the record. */
void sim_dcc_close_playback(DCCContextInfo* info);

/* Uses of closed sources or clocks since the last reset. */
RMuint32 sim_dcc_stale_uses(void);
/* Open DCC handles, sources and clocks. */
RMuint32 sim_dcc_open_count(void);
/* Forgets the counters and the recorded states (handles stay valid). */
void sim_dcc_reset(void);

/* Last aspect set on a route: RM_OK and the pair, RM_NOT_FOUND when none. */
RMstatus sim_dcc_route_aspect(struct DCC* pDCC, RMuint32 route, RMuint8* x, RMuint8* y);
/* Volume last set on an audio engine module of a board. */
RMstatus sim_dcc_engine_volume(RMuint32 board, RMuint32 engineModuleID, RMuint32* volume);
/* Speed of a clock, and whether it runs. */
RMstatus sim_dcc_stc_state(DCCSTCSource* stc, RMint32* numerator, RMuint32* denominator, RMbool* running);
/* Sets a clock's time resolution (which 1 video, 2 audio); 0 makes it unusable. */
RMstatus sim_dcc_stc_set_resolution(DCCSTCSource* stc, RMuint32 which, RMuint32 resolution);
/* Last play command of a video source (0: none), its state as module
 * property 4109 gives it; the same for audio (command 1 play). */
RMstatus sim_dcc_video_state(DCCVideoSource* source, RMuint32* command, RMuint32* state);
RMstatus sim_dcc_audio_state(DCCAudioSource* source, RMuint32* state);
/* Microcode loads and reloads since the last reset. */
RMuint32 sim_dcc_microcode_loads(RMuint32 mode);
/* Sub-picture surface state of a DCC: 1 on, 0 off, -1 never set. */
RMint32 sim_dcc_spu_surface(struct DCC* pDCC);


/* ---- OSD sources and scalers ------------------------------------------- */
/* OSD video sources open now (every DCC). */
RMuint32 sim_dcc_osd_sources(void);
/* The source on a scaler's input (null when none or when it was closed)
 * and the surface address it shows (0 when none). */
DCCVideoSource* sim_dcc_scaler_source(RMuint32 scalerModuleID);
RMuint32 sim_dcc_scaler_surface(RMuint32 scalerModuleID);
/* Picture memory (DCCMalloc): the budget in bytes (DCC_PICTURE_MEMORY at
 * start), and the blocks and bytes live now. */
void sim_dcc_picture_memory_budget(RMuint64 bytes);
void sim_dcc_picture_memory_live(RMuint32* blocks, RMuint64* bytes);
/* Pictures (4027, multiple-picture sources) and picture surfaces (6002)
 * the display block knows now. */
RMuint32 sim_dcc_pictures_live(void);
/* The next `times` DCCCloseVideoSource calls answer RM_PENDING and close
 * nothing. */
void sim_dcc_close_pending(RMuint32 times);

#ifdef __cplusplus
}
#endif

#endif
