/* Test controls of the display/HDMI family: the simulated TV on the HDMI
 * output (its EDID and plug state), the EDID reader and builder it uses, and
 * readbacks of the applied outputs.
 *
 * At start a 1080p TV is plugged in. SIM_HDMI_EDID names an EDID file to
 * use instead (a host path), or "none" for no TV. */
#ifndef SIM_HDMI_H
#define SIM_HDMI_H

#include "../rmdisplay.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the EDID reader finds. */
#define SIM_EDID_MAX_MODES 64
typedef struct {
  RMuint32 pixelClockKHz;
  RMuint32 width;   /* active pixels */
  RMuint32 height;  /* active lines of the frame */
  RMbool interlaced;
  RMuint32 refreshMilliHz; /* frames (progressive) or fields (interlaced) per 1000 s */
} sim_edid_timing;

typedef struct {
  sim_edid_timing preferred;          /* first detailed timing; zero when none */
  RMbool hasPreferred;
  RMuint32 standards[SIM_EDID_MAX_MODES]; /* TV standard ids the sink takes */
  RMuint32 standardCount;
  RMuint32 preferredStandard;         /* standard id of the preferred timing, 0 none */
  RMbool hdmi;                        /* an HDMI vendor block is present */
  char name[14];                      /* monitor name descriptor */
} sim_edid_info;

/* Reads an EDID (128 bytes and up to one extension block per 128 more).
 * RM_OK; RM_ERROR for a wrong header, a checksum that does not add up, an
 * extension count that does not fit the size, or a size that is not a
 * multiple of 128 (1 to 4 blocks); `info` is cleared first. */
RMstatus sim_edid_parse(const RMuint8* edid, RMuint32 size, sim_edid_info* info);

/* Builds an EDID: the base block with the preferred timing of `preferredVic`
 * (a CEA video code: 1 640x480p60, 4 720p60, 16 1080p60, 19 720p50,
 * 31 1080p50, ...) and, when `vicCount` > 0, a CEA extension listing the
 * codes. Answers the size written (128 or 256), 0 when `size` is too small
 * or a code is unknown. */
RMuint32 sim_edid_build(const char* name, RMuint32 preferredVic, const RMuint32* vics, RMuint32 vicCount,
                        RMuint8* out, RMuint32 size);

/* Plugs a TV in with this EDID (copied; any bytes, even a bad EDID), or the
 * default 1080p TV when `edid` is null. */
void sim_hdmi_plug(const RMuint8* edid, RMuint32 size);
void sim_hdmi_unplug(void);
/* Back to the TV the environment names. */
void sim_hdmi_reset(void);

typedef struct {
  RMuint32 passes;        /* rmdisplay_update calls */
  RMuint32 applies;       /* rmdisplay_apply_options calls that succeeded */
  RMuint32 format;        /* standard id last sent over HDMI, 0 none */
  RMuint32 outputs;       /* outputs last applied */
  RMuint32 sampleRate;    /* audio rate last applied */
  RMbool safeMode;
} sim_display_state;
void sim_display_state_get(sim_display_state* state);

/* The picture ratio InvokeDoTVRatio applied last. */
RMuint32 sim_display_applied_tv_ratio(void);

#ifdef __cplusplus
}
#endif

#endif
