/* Display/HDMI family: output option words, their application to the chip's
 * outputs, and the periodic HDMI upkeep (hot plug, EDID, output format).
 *
 * Option vocabulary (one word per argument; a value is the next argument):
 *   video  -digital         HDMI output on (with the TV's preferred format)
 *          -component       component (YPbPr) output on
 *          -dvi             DVI output on
 *          -scart           SCART output on
 *          -analog          composite / S-video output on
 *          -f <format>      format of the output named last: HDMI_<mode> for
 *                           -digital (HDMI_720p59, HDMI_1080p60, ...), a plain
 *                           mode for the others (720p59, 1080i50, NTSC_M,
 *                           PAL_BG, VESA_1024x768x60, ...)
 *          -auto_edid       the HDMI format follows the TV's preferred one
 *   audio  -audio_engine <n>  engine 0 or 1 feeds the outputs
 *          -sf <rate>       HDMI sample rate: 32000 44100 48000 88200 96000
 *                           176400 192000
 *          -bits <n>        sample bits: 16, 20, 24 or 32
 * A parser answers RM_OK and moves *index past the words it took,
 * RM_PENDING (7) and leaves *index when the word is not one of its own, and
 * RM_INVALID_PARAMETER (leaving *index) for a bad or missing value. It never
 * reads past argc. Every call writes a SIM_TRACE line; test controls and the
 * simulated TV: sim/sim_hdmi.h. */
#ifndef RMDISPLAY_H
#define RMDISPLAY_H

#include "rmdef.h"
#include "rua.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Outputs the options can switch on. */
enum {
  RMDISPLAY_OUT_HDMI = 0,
  RMDISPLAY_OUT_COMPONENT = 1,
  RMDISPLAY_OUT_DVI = 2,
  RMDISPLAY_OUT_SCART = 3,
  RMDISPLAY_OUT_ANALOG = 4,
  RMDISPLAY_OUT_COUNT = 5
};

typedef struct {
  RMuint32 outputs;                      /* bit per RMDISPLAY_OUT_ */
  RMuint32 format[RMDISPLAY_OUT_COUNT];  /* TV standard id per output, 0: default */
  RMint32 lastOutput;                    /* output "-f" applies to, -1 none */
  RMuint8 autoEdid;
} rmdisplay_video_opt;

typedef struct {
  RMuint32 engine;
  RMuint32 sampleRate;
  RMuint32 bits;
} rmdisplay_audio_opt;

/* The HDMI upkeep's context. */
typedef struct {
  RMuint8 connected;       /* a sink is plugged in */
  RMuint8 edidValid;       /* its EDID was read and passed the checks */
  RMuint8 safeMode;        /* the EDID failed: 640x480p60, DVI */
  RMuint8 reserved;
  RMuint32 sinkGeneration; /* the sink's change count last seen */
  RMuint32 format;         /* TV standard id sent over HDMI, 0 none */
  RMuint32 preferred;      /* the sink's preferred standard id, 0 none */
  RMuint32 passes;         /* update passes so far */
  RMuint8 edid[256];
  RMuint32 edidSize;
  /* Set by an update pass that saw a change: [0] anything changed,
   * [1] the sink (plug, EDID), [2] the format. The caller clears them. */
  RMuint8 changeFlags[3];
} rmdisplay_hdmi_context;

/* Clears the context; `reserved` is ignored. */
void hdmi_clear_context(rmdisplay_hdmi_context* context, RMuint32 reserved);
void rmdisplay_init_video(rmdisplay_video_opt* video);
/* Engine 0, 48000 Hz, 32 bits. */
void rmdisplay_init_audio(rmdisplay_audio_opt* audio);
RMstatus rmdisplay_parse_video(int argc, char** argv, int* index, rmdisplay_video_opt* video);
RMstatus rmdisplay_parse_audio(int argc, char** argv, int* index, rmdisplay_audio_opt* audio);
/* Programs the outputs. SIM_FAIL "rmdisplay_apply_options" fails it. */
RMstatus rmdisplay_apply_options(struct RUA* pRUA, rmdisplay_hdmi_context* context, rmdisplay_video_opt* video,
                                 rmdisplay_audio_opt* audio);
/* One upkeep pass: notices plug, unplug and EDID changes of the sink, picks
 * the asked HDMI format when the sink takes it, else the sink's preferred
 * one, else the safe mode, and sets the change flags. */
RMstatus rmdisplay_update(struct RUA* pRUA, rmdisplay_hdmi_context* context, rmdisplay_video_opt* video,
                          rmdisplay_audio_opt* audio);


/* ---- the program's display record and its helpers ----------------------
 * `gdata` says which OSD surface the output shows and at what size. The
 * navigation writes surface, width and height before each switch between
 * its OSD and the screen-saver surface; the helpers read it. */
typedef struct {
  RMuint32 surface;      /* chip address of the OSD surface shown */
  RMuint32 width;
  RMuint32 height;
  RMuint8 outputMode[2]; /* output settings kept across a surface switch */
  RMuint32 tvRatio;      /* picture ratio of the TV: 0 4:3, 1 16:9 */
} rmdisplay_gdata;
extern rmdisplay_gdata gdata;

/* Re-points the graphics library's drawing target at gdata.surface with the
 * given size (gfxSetOSDParams). Traced. */
RMstatus InvokeSetOsdSurfaceSize(RMuint32 width, RMuint32 height);
/* Applies gdata's output settings to the output. Traced. */
RMstatus InvokeSetOutputSurface(struct RUA* pRUA);
/* Sets the output's picture ratio (gdata.tvRatio is the TV's own and is
 * not changed; sim_display_applied_tv_ratio reads back). Traced. */
RMstatus InvokeDoTVRatio(struct RUA* pRUA, RMuint32 ratio);

/* Name of a TV standard id ("HDMI_720p59", "NTSC_M", ...), "Unknown!!" otherwise. */
const char* rmdisplay_standard_name(RMuint32 standard);

#ifdef __cplusplus
}
#endif

#endif
