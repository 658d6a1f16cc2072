// The subtitle OSD the SDK's subtitle hooks draw into: a two-picture OSD
// source on the graphics scaler, one picture shown while the other is drawn.
#include "player/subtitle_osd.h"

#include <cstdio>
#include <cstring>

#include "player/picture_display.h"

namespace {

using namespace picture_props;

// Keeps a two-picture OSD on the graphics scaler, both pictures locked and mapped so that subtitle
// pixels are written straight into them. RMInitSPU opens it, RMBlendSPU fills the picture not in
// use and then shows it, RMClearSPU blanks picture 0 and shows that, and RMCloseSPU takes it all
// down. They share osd_subt: its source pointer tells whether the OSD is open, and the inUse and
// cleared flags decide which picture is written next.
constexpr RMuint8 kFillFirst = 0x80, kFillSecond = 0x90;
constexpr RMuint32 kSubtitleModeValue = 512;
constexpr RMuint32 kBytesPerPixel = 4;
constexpr RMuint32 kAlphaScale = 16, kAlphaMax = 255;
constexpr RMuint32 kPictures = 2;

struct RUA* Rua() { return static_cast<struct RUA*>(app_params.rua); }
struct DCC* Dcc() { return static_cast<struct DCC*>(app_params.dcc); }

// Position modes 1 anchor at the left and top edge and the four modes of 2 select 1/4096 units, so
// 4096 by 4096 covers the whole area at any resolution.
const rfp_window kFullWindow{0, 0, 4096, 4096, 1, 1, 2, 2, 2, 2};

// Lock and map of both pictures, kept while the OSD is open.
struct Buffers {
  // 0 means not locked. Kept apart from the mapped pointer because a lock can succeed and the map
  // after it fail.
  RMuint32 address[kPictures] = {};
};
Buffers g_buffers;

// Copes with a half-finished set-up: unmap and unlock each depend on their own marker. The picture
// record is cleared last because both calls need its size.
void ReleaseMappings(osd_subt_record* r) {
  for (RMuint32 i = 0; i < kPictures; ++i) {
    osd_subt_picture& p = r->pictures[i];
    if (p.mapped) RUAUnMap(Rua(), static_cast<RMuint8*>(p.mapped), p.size);
    if (g_buffers.address[i]) RUAUnLock(Rua(), g_buffers.address[i], p.size);
    g_buffers.address[i] = 0;
    p = osd_subt_picture{};
  }
}

RMstatus MapPicture(DCCVideoSource* source, RMuint32 index, osd_subt_picture* p) {
  DCCOSDPictureInfo info{};
  RMstatus status = DCCGetOSDPictureInfo(source, index, &info);
  if (status != RM_OK) return status;
  if ((status = RUALock(Rua(), info.lumaAddress, info.lumaSize)) != RM_OK) return status;
  // Noted before the map is tried, so that ReleaseMappings can undo the lock if the map fails.
  g_buffers.address[index] = info.lumaAddress;
  p->size = info.lumaSize;
  p->physical = info.lumaAddress;
  p->mapped = RUAMap(Rua(), info.lumaAddress, info.lumaSize);
  return p->mapped ? RM_OK : RM_ERROR;
}

// The graphics scaler's input on the mixer and its windows, full screen.
RMstatus RouteGraphicsScaler() {
  // Whatever was on the scaler comes off first, so the windows change with no surface attached.
  if (DCCSetSurfaceSource(Dcc(), kGraphicsScaler, nullptr) != RM_OK) {
    std::fprintf(stderr, "Cannot unset gfx scaler's surface\n");
    return RM_ERROR;
  }
  RMuint32 input = 0;
  RMstatus status = picture_mixer_input(Rua(), kGraphicsScaler, &input);
  const RMuint32 on = kMixerStateOn;
  // The mixer input number is valid only if the lookup succeeded, hence the chain: the first
  // failure skips all later steps and is returned.
  if (status == RM_OK) status = RUASetProperty(Rua(), input, kMixerWindow, &kFullWindow, sizeof kFullWindow);
  if (status == RM_OK)
    status = RUASetProperty(Rua(), kGraphicsScaler, kInputWindow, &kFullWindow, sizeof kFullWindow);
  if (status == RM_OK) status = set_property_while_pending(Rua(), input, kMixerState, &on, sizeof on);
  if (status == RM_OK) status = set_property_while_pending(Rua(), kMixer, kValidate, nullptr, 0);
  if (status == RM_OK) status = set_property_while_pending(Rua(), kGraphicsScaler, kValidate, nullptr, 0);
  return status;
}

RMstatus ShowPicture(RMuint32 index) {
  return DCCInsertPictureInMultiplePictureOSDVideoSource(static_cast<DCCVideoSource*>(osd_subt.source), index);
}

}  // namespace

// Overwrites the record, so an OSD still open in it must be closed beforehand, as RMInitSPU does.
// Only route 0 is accepted.
RMstatus RMInitDoubleBufferOSD(RMuint32 route, const DCCOSDProfile* profile, osd_subt_record* record) {
  if (route != 0 || !profile || !record) return RM_ERROR;
  RMstatus status = RouteGraphicsScaler();
  if (status != RM_OK) return status;
  DCCVideoSource* source = nullptr;
  if ((status = DCCOpenMultiplePictureOSDVideoSource(Dcc(), profile, kPictures, &source)) != RM_OK) return status;
  *record = osd_subt_record{};
  record->source = source;
  for (RMuint32 i = 0; i < kPictures && status == RM_OK; ++i) status = MapPicture(source, i, &record->pictures[i]);
  const RMuint32 on = 1, subtitles = kSubtitleModeValue;
  if (status == RM_OK) {
    // Both pictures get known contents before the source goes on the scaler. Neither is shown yet:
    // that takes a first insert.
    std::memset(record->pictures[0].mapped, kFillFirst, record->pictures[0].size);
    std::memset(record->pictures[1].mapped, kFillSecond, record->pictures[1].size);
    record->width = profile->width;
    record->height = profile->height;
    status = DCCSetSurfaceSource(Dcc(), kGraphicsScaler, source);
  }
  if (status == RM_OK) status = RUASetProperty(Rua(), kGraphicsScaler, kScalerEnable, &on, sizeof on);
  if (status == RM_OK) status = RUASetProperty(Rua(), kGraphicsScaler, kSubtitleMode, &subtitles, sizeof subtitles);
  if (status == RM_OK) status = set_property_while_pending(Rua(), kGraphicsScaler, kValidate, nullptr, 0);
  if (status != RM_OK) {
    // A failed set-up leaves nothing behind.
    ReleaseMappings(record);
    // The results of the clean-up calls are dropped, so the caller gets the status that made the
    // set-up fail.
    DCCSetSurfaceSource(Dcc(), kGraphicsScaler, nullptr);
    DCCCloseVideoSource(source);
    *record = osd_subt_record{};
  }
  return status;
}

RMstatus RMInitSPU(RMuint32 width, RMuint32 height) {
  if (osd_subt.source) {
    const RMstatus closed = RMCloseSPU();
    if (closed != RM_OK) return closed;
  }
  // Like the GUI's profile, but with colour space 3 instead of 2 and square pixels instead of 4:3.
  const DCCOSDProfile profile{1, 5, 4, width, height, 3, 1, 1};
  return RMInitDoubleBufferOSD(0, &profile, &osd_subt);
}

// Closing when nothing is open succeeds. Otherwise the result is that of the closing call at the
// end.
RMstatus RMCloseSPU() {
  if (!osd_subt.source) return RM_OK;
  RMuint32 input = 0;
  RMstatus status = picture_mixer_input(Rua(), kGraphicsScaler, &input);
  const RMuint32 off = kMixerStateOff;
  if (status == RM_OK) status = set_property_while_pending(Rua(), input, kMixerState, &off, sizeof off);
  status = set_property_while_pending(Rua(), kMixer, kValidate, nullptr, 0);
  // The source was attached to the graphics scaler: that one lets it go.
  status = DCCSetSurfaceSource(Dcc(), kGraphicsScaler, nullptr);
  // Must come before the close, which frees the pictures behind these mappings.
  ReleaseMappings(&osd_subt);
  auto* source = static_cast<DCCVideoSource*>(osd_subt.source);
  constexpr int kCloseRepeats = 100;
  // Repeats only while the answer is RM_PENDING; any other result ends the loop at once.
  for (int i = 0; i < kCloseRepeats; ++i) {
    status = DCCCloseVideoSource(source);
    if (status != RM_PENDING) break;
  }
  osd_subt = osd_subt_record{};
  return status;
}

RMstatus RMClearSPU() {
  if (!osd_subt.source) return RM_ERROR;
  osd_subt_picture& first = osd_subt.pictures[0];
  // A repeated clear costs nothing. The flag cannot hide a newer subtitle: a clear leaves both
  // inUse flags 0, so the next blend takes picture 0 and resets its cleared flag.
  if (first.cleared) return RM_OK;
  first.cleared = 1;
  first.inUse = 0;
  osd_subt.pictures[1].inUse = 0;
  std::memset(first.mapped, 0, first.size);
  return ShowPicture(0);
}

RMstatus RMBlendSPU(const RMuint8* planes) {
  if (!osd_subt.source || !planes) return RM_ERROR;
  // At most one picture is in use, and the other is written. After opening, successive calls take
  // pictures 0, 1, 0 and so on.
  const RMuint32 index = osd_subt.pictures[0].inUse ? 1 : 0;
  osd_subt_picture& target = osd_subt.pictures[index];
  osd_subt_picture& other = osd_subt.pictures[1 - index];
  const std::size_t n = std::size_t(osd_subt.width) * osd_subt.height;
  // Checked before any flag changes, so a refused call leaves the shown picture's state alone. At
  // 720 by 480, n is 345600 and 1382400 bytes are needed.
  if (n * kBytesPerPixel > target.size) return RM_ERROR;
  target.inUse = 1;
  target.cleared = 0;
  other.inUse = 0;
  // Four planes of n bytes lie one after the other; the caller must supply all 4n bytes, as no
  // length is passed.
  const RMuint8 *a = planes, *b = planes + n, *c = planes + 2 * n, *d = planes + 3 * n;
  auto* out = static_cast<RMuint8*>(target.mapped);
  for (std::size_t i = 0; i < n; ++i) {
    // 15 becomes 240; 16 would give 256, which wraps to 0 in a byte, so it is capped at 255.
    const RMuint32 alpha = d[i] * kAlphaScale;
    // Output order is third, first, second, fourth plane: values 30, 10, 20 and 128 for a=10,
    // b=20, c=30, d=8.
    out[4 * i] = c[i];
    out[4 * i + 1] = a[i];
    out[4 * i + 2] = b[i];
    out[4 * i + 3] = RMuint8(alpha > kAlphaMax ? kAlphaMax : alpha);
  }
  return ShowPicture(index);
}
