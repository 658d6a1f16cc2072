// Pictures on the OSD: a picture file decoded into the display block's
// picture memory and routed through a scaler, through the mixer on route 0;
// the property set with an event wait used on display modules; the
// subtitle OSD the SDK's subtitle hooks draw into.
#pragma once

#include "base/picture_memory.h"
#include "dcc.h"
#include "rmbitmap.h"
#include "rmfilestream.h"
#include "rmsampleplayer.h"
#include "rua.h"

// Display modules and properties.
namespace picture_props {
constexpr RMuint32 kDisplayBlock = 3;
constexpr RMuint32 kMixer = 12;
constexpr RMuint32 kMixerInputStride = 65536;  // mixer input module = 12 + index * 65536
constexpr RMuint32 kGraphicsScaler = 10;       // the subtitle OSD's scaler
enum : RMuint32 {
  kPictureToSurface = 4028,  // display block: {surface, picture, 0, 0}
  kPicturePalette = 4029,    // display block: osd_palette_record
  kScalerEnable = 6016,      // u8: 0 off, 1 on
  kValidate = 6018,          // no value
  kInputSurface = 6019,      // u32
  kAlphaLow = 6023,          // u32
  kAlphaHigh = 6024,         // u32
  kPaletteCapability = 6032, // u32, read
  kColorMode = 6034,         // u32
  kSubtitleMode = 6036,      // u32, 512 on the graphics scaler for subtitles
  kInputWindow = 6038,       // rfp_window
  kScalingMode = 6047,       // u32, EMhwlibScalingMode
  kNonLinear = 6049,         // 8 bytes
  kBlackStrip = 6050,        // 8 bytes
  kCutStrip = 6053,          // 8 bytes
  kMixerInput = 6067,        // mixer exchange: scaler in, input index out
  kMixerWindow = 6068,       // rfp_window, on the mixer input
  kMixerState = 6069,        // u32: 2 on, 3 off
  kMixerLock = 6070          // u32
};
constexpr RMuint32 kMixerStateOn = 2;
constexpr RMuint32 kMixerStateOff = 3;
}  // namespace picture_props

// Property 4029: a picture's palette.
struct osd_palette_record {
  RMuint32 picture;
  RMuint32 entries[256];  // ARGB
  RMuint32 byteSize;      // 8, 16, 64 or 1024
};
static_assert(sizeof(osd_palette_record) == 1032, "palette record is 1032 bytes");

// The display context of a picture path: chip instance, DCC, route and the
// OSD video source (the SDK's display context record).
using dcc_context = DCCContextInfo;

// A picture to show.
struct osd_picture_info {
  RMuint8 show;                 // 1
  const RMascii* path;          // device path or "http://" URL
  RMuint8 alpha;                // colour-key / alpha byte (255)
  RMuint8 keep_source_window;   // 1: the bitmap does not set the input window
  RMuint32 picture_kind;        // RM_PICTURE_*
  RMuint32 route;               // 0 through the mixer; 2 and 3 refused
  rfp_window input_window;
  rfp_window output_window;
  RMuint32 word1;               // handed to the bitmap reader (1)
  RMuint32 non_linear[2];       // {0, 0}
  RMuint32 black_strip[2];      // {4096, 4096}
  RMuint32 cut_strip[2];        // {4096, 4096}
  RMuint32 mixer_lock;          // 0
  RMuint32 override_word;       // replaces the profile's sixth word when not 0
};

// Display options a caller may hand over; the playback path passes none.
struct osd_display_options;

// The description main_picture1 shows: show 1, alpha 255, both windows the
// SDK's default, word 1, strips {4096, 4096}, everything else 0.
void osd_picture_info_init(osd_picture_info* picture, const RMascii* path, RMuint32 kind);

// The single-picture path of the playback thread (application 4): shows the
// run's picture until the SDK's key processing reports quit or stop; 0 on
// success, else a status.
RMint32 main_picture1(mono_info* app);
// Shows the picture on the kind's scaler: RM_OK, or the failing status (9
// for most); whatever it took is released on every failure. Kind 0 answers
// RM_OK and shows nothing. `source` receives the OSD source (kept open);
// `profile`, when not null, the picture's profile.
RMstatus apply_osd_pictureX1(dcc_context* context, osd_picture_info* picture, DCCOSDProfile* profile,
                             DCCVideoSource** source, osd_display_options* options);
RMstatus apply_osd_picture1(dcc_context* context, osd_picture_info* picture, DCCOSDProfile* profile,
                            DCCVideoSource** source);

// Property set with an event wait: up to 5 attempts; in each, the module's
// display event (display block, RUADisplayEventMask) is reset, the property
// set, and when it answers RM_PENDING the event is waited for up to 1 s and
// the property set again. Modules without an event mask get plain sets.
RMstatus funDCCSP(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size);
// The same; the label names the step for the reader of the code.
RMstatus funDCCSPERR(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size,
                     const char* label);
// RM_OK also when the final answer is `accepted`.
RMstatus funDCCSPERROK(RMstatus accepted, struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                       RMuint32 size, const char* label);
// A set repeated while it answers RM_PENDING (bounded).
RMstatus set_property_while_pending(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                    RMuint32 size);

// The mixer input module a scaler feeds (12 + index * 65536).
RMstatus picture_mixer_input(struct RUA* rua, RMuint32 scaler, RMuint32* input);
// The palette byte size of a palette colour mode (1-4), else 0.
RMuint32 picture_palette_bytes(RMuint32 colorMode);
