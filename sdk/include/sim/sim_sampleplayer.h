/* Test controls of the sample player: forced results, a loop that is slow
 * to quit, live counters and the state of the running play. Process-wide.
 * Failures of the calls the loops make are injected where those calls live:
 * open_stream (sim_detector_fail_open_stream, SIM_FAIL "open_stream"), the
 * demultiplexer (sim_vdemux_fail_create), RUA pools and sends (SIM_FAIL
 * "RUAOpenPool", "RUASendData:<module>").
 *
 * The environment sets the controls at first use:
 *   SIM_SAMPLEPLAYER="main_video=-1,main_audio=3,ignore_q=500"
 * (a forced result per loop name, and ignore_q in nominal ms). */
#ifndef SIM_SAMPLEPLAYER_H
#define SIM_SAMPLEPLAYER_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The loop named `loop` ("main_psfdemux", "main_demux", "main_video",
 * "main_audio", "main_avi_push", "main_asf", "main_mp4", "rfp_play") answers
 * `result` at once, without opening anything and without calling a hook.
 * Null `loop` clears every forced result. */
void sim_sampleplayer_force_result(const char* loop, RMint32 result);
void sim_sampleplayer_clear_forced(const char* loop);

/* A 'q' read within the first `ms` (nominal) of a run takes effect only once
 * that time has passed; 0 restores the normal behaviour. */
void sim_sampleplayer_ignore_quit_ms(RMuint32 ms);

typedef struct {
  RMuint32 runsStarted;  /* loops that began a run (forced results not counted) */
  RMuint32 runsEnded;
  RMuint32 runsLive;
  RMuint32 filesOpen;    /* files runs hold open */
  RMuint32 poolsOpen;    /* RUA pools runs hold open */
  RMuint32 contextsOpen; /* playback contexts runs hold open */
  RMuint32 forced;       /* answers given by a forced result */
} sim_sampleplayer_counters;

void sim_sampleplayer_counters_get(sim_sampleplayer_counters* out);

/* The most recently started run that is still live. */
typedef struct {
  RMbool live;            /* 0: no run; the other fields are zero */
  char loop[16];
  RMuint64 positionMs;    /* play position (nominal) */
  RMuint64 clockMs;       /* nominal time since the run began, at the same instant */
  RMint32 speed;          /* 256 x factor, negative backwards */
  RMbool paused;
  RMuint32 audioTrack;    /* index of the selected audio track */
  RMuint32 audioTracks;
  RMuint32 letters;       /* key letters taken */
  RMuint32 seeks;         /* seeks done */
  RMuint64 videoBytes;    /* bytes this run sent to the video module */
  RMuint64 audioBytes;
} sim_sampleplayer_state;

void sim_sampleplayer_state_get(sim_sampleplayer_state* out);

/* Clears the controls and zeroes the counters (live counts are kept while
 * runs are live, so a leak still shows). */
void sim_sampleplayer_reset(void);

#ifdef __cplusplus
}
#endif

#endif
