/* DCC family: the decoder control layer over a chip instance: microcode,
 * display routes and connectors, video and audio sources, the system time
 * clock (STC), sub-picture surface and scalers.
 *
 * Sources and clocks are the chip's objects; a closed one stays readable
 * until DCCClose, and any later use of it is refused and counted
 * (sim_dcc_stale_uses). Every call writes a SIM_TRACE line. Test controls:
 * sim/sim_dcc.h. */
#ifndef DCC_H
#define DCC_H

#include "rmdef.h"
#include "rua.h"

#ifdef __cplusplus
extern "C" {
#endif

struct DCC;
typedef struct DCCVideoSource DCCVideoSource;
typedef struct DCCSTCSource DCCSTCSource;
typedef struct DCCMultipleAudioSource DCCMultipleAudioSource;

/* ---- shared types ------------------------------------------------------ */
/* Each enum takes any 32-bit value (the _LIMIT members), as callers pass
 * numbers the SDK does not name. */

/* Kinds of samples a decoder is fed. */
typedef enum {
  RM_SAMPLE_AUDIO = 852,
  RM_SAMPLE_VIDEO = 853,
  RM_SAMPLE_SUBPICTURE = 854,
  RM_SAMPLE_TRANSFER = 855,
  RM_SAMPLE_VIDEO_POOL2 = 856,
  RM_SAMPLE_TYPE_LIMIT = 0x7fffffff /* any 32-bit value may be passed */
} RMSampleType;

typedef enum {
  DCCVideoConnector_SVIDEO = 0,
  DCCVideoConnector_DVI_HDMI = 1,
  DCCVideoConnector_LVDS = 2,
  DCCVideoConnector_DIGITAL = 3,
  DCCVideoConnector_VGA = 4,
  DCCVideoConnector_SCART = 5,
  DCCVideoConnector_COMPONENT = 6,
  DCCVideoConnector_COMPOSITE = 7,
  DCCVideoConnector_LIMIT = 0x7fffffff
} DCCVideoConnector;

typedef enum {
  EMhwlibColorSpace_None = 0,
  EMhwlibColorSpace_RGB_16_235 = 1,
  EMhwlibColorSpace_RGB_0_255 = 2,
  EMhwlibColorSpace_YUV_601 = 3,
  EMhwlibColorSpace_YUV_709 = 4,
  EMhwlibColorSpace_LIMIT = 0x7fffffff
} EMhwlibColorSpace;

typedef enum {
  EMhwlibScalingMode_None = 0,
  EMhwlibScalingMode_PanScan = 1,
  EMhwlibScalingMode_LetterBox = 2,
  EMhwlibScalingMode_LIMIT = 0x7fffffff
} EMhwlibScalingMode;

/* Television picture: 774 a 4:3 set, 775 a 16:9 set. */
typedef enum { RM_TV_4_3 = 774, RM_TV_16_9 = 775, RM_TV_LIMIT = 0x7fffffff } RMTvTypes;

typedef enum {
  RM_DVD_VIDEO_4_3__4_3_RECT = 1,
  RM_DVD_VIDEO_4_3__16_9_ZOOM_ON = 2,
  RM_DVD_VIDEO_4_3__16_9_ZOOM_OFF = 3,
  RM_DVD_VIDEO_16_9__16_9_RECT = 4,
  RM_DVD_VIDEO_16_9__4_3_PANSCAN = 5,
  RM_DVD_VIDEO_16_9__4_3_LETTERBOX = 6,
  RM_DVD_VIDEO_MODE_LIMIT = 0x7fffffff
} RMdvdVideoMode;

typedef enum { OutputDualMode_Stereo = 0, OutputDualMode_Left = 1, OutputDualMode_Right = 2, OutputDualMode_Mix = 3, OutputDualMode_LIMIT = 0x7fffffff }
    OutputDualMode_type;
typedef enum { OutputSpdif_Disabled = 0, OutputSpdif_Compressed = 1, OutputSpdif_Uncompressed = 2, OutputSpdif_Auto = 3, OutputSpdif_LIMIT = 0x7fffffff }
    OutputSpdif_type;

/* Play commands of a video source. */
typedef enum {
  DCCVideoPlayCommand_Play = 3,
  DCCVideoPlayCommand_IFrame = 5,
  DCCVideoPlayCommand_Step = 6,
  DCCVideoPlayCommand_LIMIT = 0x7fffffff
} DCCVideoPlayCommand;

/* An audio source. The DCC makes them; a caller may also fill one itself to
 * reach an audio engine directly (set `pRUA` and `audioEngineModuleID`, all
 * else zero): only DCCSetAudioSourceVolume accepts such a record. */
typedef struct DCCAudioSource {
  struct RUA* pRUA;
  struct DCC* pDCC;
  RMuint32 audioDecoderModuleID;
  RMuint32 audioEngineModuleID;
  void* chip; /* the DCC's own state; null in a caller's record */
} DCCAudioSource;

/* The chip context a playback opens: its sources, clock and module
 * numbers. Handles are pointer-sized; zero / null where a playback has none. */
typedef struct {
  struct RUA* pRUA;
  struct DCC* pDCC;
  RMuint32 route;
  DCCVideoSource* pVideoSource;
  DCCAudioSource* pAudioSource;
  DCCMultipleAudioSource* pMultipleAudioSource;
  RMuint32 reserved6;
  RMuint32 reserved7;
  RMuint32 reserved8;
  DCCSTCSource* pStcSource;
  RMuint32 reserved10;
  RMuint32 displayModuleID;
  RMuint32 reserved12;
  RMuint32 reserved13;
  RMuint32 videoDecoderModuleID;
  RMuint32 audioDecoderModuleID;
  RMuint32 audioEngineModuleID;
  RMuint32 spuDecoderModuleID;
  RMuint32 reserved18;
  RMuint32 reserved19;
  RMuint32 reserved20;
  RMuint32 reserved21;
  void* demuxHandle;
  RMuint32 demuxModuleID;
} DCCContextInfo;

/* ---- DCC, microcode, routes, connectors -------------------------------- */

/* SIM_FAIL "DCCOpen" fails it. */
RMstatus DCCOpen(struct RUA* pRUA, struct DCC** pDCC);
/* Closes every source and clock still open, then the DCC. */
RMstatus DCCClose(struct DCC* pDCC);
/* mode 0 loads the microcode, 1 reloads it keeping the display. SIM_FAIL
 * "DCCInitMicroCodeEx" or "DCCInitMicroCodeEx:<mode>" fails it. */
RMstatus DCCInitMicroCodeEx(struct DCC* pDCC, RMuint32 mode);
/* Picture aspect of a display route (traced; read back by sim_dcc_route_aspect). */
RMstatus DCCSetRouteDisplayAspectRatio(struct DCC* pDCC, RMuint32 route, RMuint8 x, RMuint8 y);
RMstatus DCCEnableVideoConnector(struct DCC* pDCC, RMuint32 route, DCCVideoConnector connector, RMbool on);
RMstatus DCCSetSCART(struct DCC* pDCC, RMuint32 route, RMuint32 connector, RMbool on, RMuint32 signalA,
                     RMuint32 valueA, RMuint32 signalB, RMuint32 valueB, RMuint32 mode);
/* Sub-picture surface on a route, fed by a video source (null when off). */
RMstatus DCCEnableSPUSurface(struct DCC* pDCC, RMuint32 route, RMuint32 surface, DCCVideoSource* source, RMbool on);
/* Scaler module of a route for a picture kind: kind 0 the OSD scaler 6,
 * kind 1 (bitmaps) the graphics scaler 10, kind 2 (JPEG) the background
 * scaler 8; RM_NOT_FOUND for any other kind. Colour modes (property 6034)
 * each scaler takes (others answer RM_NOT_FOUND, so a caller can offer a
 * picture to another scaler): 6 and 10 the palettes 1-4 and true colour 5;
 * 8 true colour 5 and luma + chroma 7 and 8. Colour modes: rmbitmap.h. */
RMstatus DCCGetScalerModuleID(struct DCC* pDCC, RMuint32 route, RMuint32 surface, RMuint32 kind, RMuint32* module);

/* ---- clock ------------------------------------------------------------- */

/* The STC runs on the simulation's virtual clock (sim_clock_advance): time
 * moves by elapsed × numerator / denominator while it plays. */
RMstatus DCCSTCOpen(struct DCC* pDCC, RMuint32 stcID, DCCSTCSource** stc);
RMstatus DCCSTCClose(DCCSTCSource* stc);
RMstatus DCCSTCPlay(DCCSTCSource* stc);
RMstatus DCCSTCStop(DCCSTCSource* stc);
/* `time` in units of 1/resolution s; RM_INVALID_PARAMETER for resolution 0. */
RMstatus DCCSTCSetTime(DCCSTCSource* stc, RMuint64 time, RMuint32 resolution);
RMstatus DCCSTCGetTime(DCCSTCSource* stc, RMuint64* time, RMuint32 resolution);
/* Negative numerators run the clock backward. RM_INVALID_PARAMETER for 0. */
RMstatus DCCSTCSetSpeed(DCCSTCSource* stc, RMint32 numerator, RMuint32 denominator);
/* which 1: the video time base, 2: the audio one (90000 at start). */
RMstatus DCCSTCGetTimeResolution(DCCSTCSource* stc, RMuint32 which, RMuint32* resolution);

/* ---- video sources ----------------------------------------------------- */

typedef struct {
  RMuint32 decoderModuleID;
  RMuint32 displayModuleID;
  DCCSTCSource* stc;
} DCCVideoSourceProfile;

RMstatus DCCOpenVideoSource(struct DCC* pDCC, const DCCVideoSourceProfile* profile, DCCVideoSource** source);
RMstatus DCCCloseVideoSource(DCCVideoSource* source);
RMstatus DCCPlayVideoSource(DCCVideoSource* source, DCCVideoPlayCommand command);
RMstatus DCCPauseVideoSource(DCCVideoSource* source);
/* stopMode 1 keeps the last picture, 0 clears it. */
RMstatus DCCStopVideoSource(DCCVideoSource* source, RMuint32 stopMode);

/* ---- audio sources ----------------------------------------------------- */

typedef struct {
  RMuint32 decoderModuleID;
  RMuint32 engineModuleID;
  DCCSTCSource* stc;
} DCCAudioSourceProfile;

RMstatus DCCOpenAudioSource(struct DCC* pDCC, const DCCAudioSourceProfile* profile, DCCAudioSource** source);
RMstatus DCCCloseAudioSource(DCCAudioSource* source);
RMstatus DCCPlayAudioSource(DCCAudioSource* source);
RMstatus DCCPauseAudioSource(DCCAudioSource* source);
RMstatus DCCStopAudioSource(DCCAudioSource* source);
/* Volume of the source's audio engine (0x10000000 is unity). */
RMstatus DCCSetAudioSourceVolume(DCCAudioSource* source, RMuint32 volume);

/* Several decoders behind one handle; instance 0 is the first profile's. */
RMstatus DCCOpenMultipleAudioSource(struct DCC* pDCC, const DCCAudioSourceProfile* profiles, RMuint32 count,
                                    DCCMultipleAudioSource** source);
RMstatus DCCCloseMultipleAudioSource(DCCMultipleAudioSource* source);
RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(DCCMultipleAudioSource* source,
                                                                 RMuint32 instance, DCCAudioSource** single);


/* ---- OSD video sources and scaler inputs ------------------------------- */

/* A display window (properties 6038 input window, 6068 window on the mixer),
 * 40 bytes. Positions and sizes are in 1/4096 of the screen (or, for an
 * input window, of the picture) when their mode is 2, else in pixels.
 * Position modes: 1 the left / top edge, 2 the right / bottom edge,
 * 3 the centre. */
typedef struct rfp_window {
  RMuint32 x;
  RMuint32 y;
  RMuint32 width;
  RMuint32 height;
  RMuint32 x_position_mode;
  RMuint32 y_position_mode;
  RMuint32 x_mode;
  RMuint32 y_mode;
  RMuint32 width_mode;
  RMuint32 height_mode;
} rfp_window;

/* The profile of an OSD video source, in the DCC's order. The GUI asks for
 * 1, 5, 4, width, height, 2, 4, 3: 32-bit ARGB at the given size.
 * RMOpenBitmapFile (rmcore.h) fills one from a picture. */
typedef struct {
  RMuint32 colorMode;     /* 1 */
  RMuint32 colorFormat;   /* 5 */
  RMuint32 samplingMode;  /* 4 */
  RMuint32 width;
  RMuint32 height;
  RMuint32 colorSpace;    /* 2 */
  RMuint32 pixelAspectX;  /* 4 */
  RMuint32 pixelAspectY;  /* 3 */
} DCCOSDProfile;

/* Makes a surface of the profile's size in the surface registry (sim_gfx.h)
 * and a video source that owns it. RM_INVALID_PARAMETER for a zero or
 * oversize side; SIM_FAIL "DCCOpenOSDVideoSource" fails it. Closing the
 * source (DCCCloseVideoSource) frees the surface. */
RMstatus DCCOpenOSDVideoSource(struct DCC* pDCC, const DCCOSDProfile* profile, DCCVideoSource** source);
/* Fills the source's surface with 0x00000000. */
RMstatus DCCClearOSDVideoSource(DCCVideoSource* source);
/* The chip address of the source's surface. */
RMstatus DCCGetOSDVideoSourceInfo(DCCVideoSource* source, RMuint32* surfaceAddress);
/* A multiple-picture OSD source: a surface of `count` pictures of the
 * profile (colour mode, size) in the chip's picture memory, of which one is
 * shown at a time (none until the first insert). RM_INVALID_PARAMETER for a
 * count of 0 or over 8, a zero or oversize side; RM_INSUFFICIENT_MEMORY when
 * the picture memory budget (DCCMalloc) cannot hold the pictures; SIM_FAIL
 * "DCCOpenMultiplePictureOSDVideoSource". Closed by DCCCloseVideoSource,
 * which frees its pictures. */
RMstatus DCCOpenMultiplePictureOSDVideoSource(struct DCC* pDCC, const DCCOSDProfile* profile, RMuint32 count,
                                              DCCVideoSource** source);
/* Shows picture `index` of a multiple-picture source. SIM_FAIL
 * "DCCInsertPictureInMultiplePictureOSDVideoSource". */
RMstatus DCCInsertPictureInMultiplePictureOSDVideoSource(DCCVideoSource* source, RMuint32 index);
/* The buffers of one picture of a multiple-picture source. Luma holds the
 * picture's pixels (or its luma plane), chroma the chroma plane of colour
 * modes 7 and 8 (size 0 otherwise). SIM_FAIL "DCCGetOSDPictureInfo". */
typedef struct {
  RMuint32 picture;       /* the picture's chip address */
  RMuint32 lumaAddress;
  RMuint32 lumaSize;
  RMuint32 chromaAddress;
  RMuint32 chromaSize;
} DCCOSDPictureInfo;
RMstatus DCCGetOSDPictureInfo(DCCVideoSource* source, RMuint32 index, DCCOSDPictureInfo* info);

/* ---- picture memory ------------------------------------------------------ */
/* Blocks of the chip's picture memory (module 3, memory kind 57: pictures
 * and picture surfaces) come from a budget of its own, DCC_PICTURE_MEMORY
 * bytes at start: four 12-megapixel pictures of 32 bits a pixel. Settable
 * with sim_dcc_picture_memory_budget or SIM_PICTURE_MEMORY=<bytes>; SIM_FAIL
 * "DCCMalloc" (or "DCCMalloc:<n>", n counting the calls from 1) fails one.
 * Blocks are chip memory (RUALock / RUAMap them); live blocks are counted
 * (sim_dcc_picture_memory_live). Other kinds come from RUAMalloc. */
#define DCC_PICTURE_MEMORY (4u * 12000000u * 4u)
#define DCC_PICTURE_MEMORY_KIND 57u
/* A block's chip address, or 0 when it does not fit or failed. */
RMuint32 DCCMalloc(struct DCC* pDCC, RMuint32 moduleID, RMuint32 memoryKind, RMuint32 size);
/* Frees a block of DCCMalloc; an unknown address is a bad free (counted by
 * sim_rua_memory_bad_frees). */
void DCCFree(struct DCC* pDCC, RMuint32 address);

/* Puts a source on a scaler module's input, or takes it off (null).
 * SIM_FAIL "DCCSetSurfaceSource" fails it. */
RMstatus DCCSetSurfaceSource(struct DCC* pDCC, RMuint32 scalerModuleID, DCCVideoSource* source);

#ifdef __cplusplus
}
#endif

#endif
