// One picture on the OSD: the file decoded into a multiple-picture OSD
// source and routed through the picture kind's scaler (through the mixer
// on route 0), and the single-picture path of the playback thread.
// Every failure releases what the steps before it took: the bitmap, the
// locked and mapped buffers, the source with its picture memory.
#include "player/picture_display.h"

#include <cstdarg>
#include <cstdio>

#include "rmcore.h"

namespace {

using namespace picture_props;

constexpr RMuint32 kFormatNative = RM_BITMAP_FORMAT_NATIVE;
constexpr RMuint32 kYuvModeA = 7, kYuvModeB = 8;
constexpr RMuint32 kAlphaFormat = 6;
constexpr RMuint32 kKeyTimeout = 18;
constexpr RMuint64 kKeyPollUs = 50000;
constexpr RMuint32 kStripFull = 4096;

// Failure texts go to standard error unless the factory test runs, which
// gets 9 for every failure and no text.
RMstatus Fail(RMstatus status, const char* format, ...) {
  if (manutest) return RM_ERROR;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  return status;
}

// Holds a pointer to the caller's struct, which must outlive the guard. A bitmap with nothing
// decoded is left alone.
class BitmapGuard {
 public:
  explicit BitmapGuard(RMbitmapFile* b) : b_(b) {}
  ~BitmapGuard() { Close(); }
  void Close() {
    if (b_ && b_->decoded) RMCloseBitmapFile(b_);
  }
  BitmapGuard(const BitmapGuard&) = delete;
  BitmapGuard& operator=(const BitmapGuard&) = delete;

 private:
  RMbitmapFile* b_;
};

// A locked and mapped buffer of chip memory, given back at scope end.
class Mapping {
 public:
  // Get stays null for an empty buffer as well as for a failed lock or map, so the user must check
  // the size to tell them apart.
  Mapping(struct RUA* rua, RMuint32 address, RMuint32 size) : rua_(rua), address_(address), size_(size) {
    if (!size) return;
    locked_ = RUALock(rua, address, size) == RM_OK;
    if (locked_) p_ = RUAMap(rua, address, size);
  }
  // Undoes the constructor in reverse, and only the steps that succeeded: a buffer that locked but
  // failed to map is still unlocked.
  ~Mapping() {
    if (p_) RUAUnMap(rua_, p_, size_);
    if (locked_) RUAUnLock(rua_, address_, size_);
  }
  // A copy would unmap and unlock the same buffer a second time.
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  RMuint8* Get() const { return p_; }

 private:
  struct RUA* rua_;
  RMuint32 address_, size_;
  bool locked_ = false;
  RMuint8* p_ = nullptr;
};

// The OSD source until it is handed out: closed, and its scaler detached,
// when a step fails.
class SourceGuard {
 public:
  SourceGuard(struct DCC* dcc, RMuint32 scaler) : dcc_(dcc), scaler_(scaler) {}
  ~SourceGuard() {
    if (!source) return;
    // The scaler lets go of the source before it is closed, so it is not left pointing at a closed
    // one.
    if (attached) DCCSetSurfaceSource(dcc_, scaler_, nullptr);
    DCCCloseVideoSource(source);
  }
  SourceGuard(const SourceGuard&) = delete;
  SourceGuard& operator=(const SourceGuard&) = delete;
  // Clearing the pointer turns the destructor into a no-op, so the source stays open and attached
  // and the receiver must close it.
  DCCVideoSource* Release() {
    DCCVideoSource* s = source;
    source = nullptr;
    return s;
  }
  // Public because the open call writes the new source straight into it.
  DCCVideoSource* source = nullptr;
  bool attached = false;

 private:
  struct DCC* dcc_;
  RMuint32 scaler_;
};

// The scaler's input on the mixer: on, at the output window, locked.
RMstatus RouteThroughMixer(struct RUA* rua, RMuint32 scaler, const osd_picture_info& pic) {
  // The properties are sent one by one and the validate request, which carries no data, comes
  // last. A failure on the way returns before it, and the properties already sent are not taken
  // back.
  RMuint32 input = 0;
  RMstatus status = picture_mixer_input(rua, scaler, &input);
  if (status != RM_OK) return status;
  const RMuint32 on = kMixerStateOn;
  if ((status = funDCCSP(rua, input, kMixerState, &on, sizeof on)) != RM_OK) return status;
  if ((status = funDCCSP(rua, input, kMixerWindow, &pic.output_window, sizeof pic.output_window)) != RM_OK)
    return status;
  if ((status = funDCCSP(rua, input, kMixerLock, &pic.mixer_lock, sizeof pic.mixer_lock)) != RM_OK) return status;
  return funDCCSP(rua, input, kValidate, nullptr, 0);
}

// The decoded picture into the buffers of the source's picture 0.
RMstatus FillPicture(struct RUA* rua, RMbitmapFile* bitmap, const DCCOSDPictureInfo& info,
                     osd_palette_record* palette) {
  // Both mappings end with this function, on success and on failure, so the buffers are unmapped
  // and unlocked before the caller goes on to set up the scaler.
  const Mapping luma(rua, info.lumaAddress, info.lumaSize);
  const Mapping chroma(rua, info.chromaAddress, info.chromaSize);
  // A picture without chroma is fine: only a chroma buffer with a nonzero size has to be mapped.
  // The copy then gets a null pointer with size 0.
  if (!luma.Get() || (info.chromaSize && !chroma.Get())) return RM_ERROR;
  if (RMBitmapToRaw(bitmap, luma.Get(), info.lumaSize, chroma.Get(), info.chromaSize) != RM_OK) return RM_ERROR;
  return RMBitmapGetPalette(bitmap, palette->entries);
}

// The scaler's alpha, input window and strip modes.
RMstatus SetScalerWindow(struct RUA* rua, RMuint32 scaler, const osd_picture_info& pic, const DCCOSDProfile& p) {
  RMstatus status = RM_OK;
  const RMuint32 alpha = pic.alpha;
  // Colour modes 7 and 8 set only the low alpha, colour format 6 sets both low and high, and other
  // profiles leave the scaler's alpha as it is. Both properties get the same value.
  if (p.colorMode == kYuvModeA || p.colorMode == kYuvModeB || p.colorFormat == kAlphaFormat) {
    if ((status = funDCCSP(rua, scaler, kAlphaLow, &alpha, sizeof alpha)) != RM_OK) return status;
  }
  if (p.colorFormat == kAlphaFormat && (status = funDCCSP(rua, scaler, kAlphaHigh, &alpha, sizeof alpha)) != RM_OK)
    return status;
  if ((status = funDCCSP(rua, scaler, kInputWindow, &pic.input_window, sizeof pic.input_window)) != RM_OK)
    return status;
  if ((status = funDCCSPERROK(RM_OUTPUTS_CHANGED, rua, scaler, kNonLinear, pic.non_linear, sizeof pic.non_linear,
                              "non-linear selection")) != RM_OK)
    return status;
  if ((status = funDCCSPERROK(RM_OUTPUTS_CHANGED, rua, scaler, kBlackStrip, pic.black_strip,
                              sizeof pic.black_strip, "black-strip mode")) != RM_OK)
    return status;
  return funDCCSPERROK(RM_OUTPUTS_CHANGED, rua, scaler, kCutStrip, pic.cut_strip, sizeof pic.cut_strip,
                       "cut-strip mode");
}

// The palette, when the scaler takes one and the colour mode has one.
RMstatus SetPalette(struct RUA* rua, RMuint32 scaler, RMuint32 colorMode, osd_palette_record* palette) {
  RMuint32 capability = 0;
  palette->byteSize = picture_palette_bytes(colorMode);
  // Only the success of the capability read counts, not the value it returns. A scaler that cannot
  // answer, or a colour mode with no palette bytes, is no failure: the picture simply goes on
  // without one.
  if (RUAGetProperty(rua, scaler, kPaletteCapability, &capability, sizeof capability) != RM_OK ||
      palette->byteSize == 0) {
    return RM_OK;
  }
  // The palette goes to the display block, not the scaler; the record carries the picture it
  // belongs to.
  return funDCCSP(rua, kDisplayBlock, kPicturePalette, palette, sizeof *palette);
}

// The picture onto a known scaler that is switched off: bitmap, OSD source,
// buffers, colour mode, window, palette, and the scaler on.
RMstatus ShowOnScaler(dcc_context* ctx, osd_picture_info* pic, RMuint32 scaler, bool mode8Refused,
                      DCCOSDProfile* profileOut, DCCVideoSource** sourceOut) {
  // Decodes and fills everything first and touches the scaler only afterwards, so a bad file fails
  // before the scaler's settings change here. The two guards undo the taken steps on each early
  // return. A caller that wants the picture to stay up must pass sourceOut: without it the source
  // guard keeps ownership, and detaches and closes the source on return.
  struct RUA* rua = ctx->pRUA;
  RMbitmapFile bitmap{kFormatNative, nullptr, 0, 0, 0};
  const RMbitmapRequest request{pic->alpha, RMuint8(mode8Refused ? 1 : 0), pic->word1};
  DCCOSDProfile profile{};
  RMstatus status = RMOpenBitmapFile(pic->path, &bitmap, &request, &profile);
  if (status != RM_OK) return Fail(RM_ERROR, "Cannot open bitmap %s : %d\n", pic->path, int(status));
  // Armed only after the open succeeded. The struct is declared earlier and so is still there when
  // the guard closes it.
  BitmapGuard bitmapGuard(&bitmap);
  SourceGuard source(ctx->pDCC, scaler);
  if ((status = DCCOpenMultiplePictureOSDVideoSource(ctx->pDCC, &profile, 1, &source.source)) != RM_OK)
    return Fail(RM_ERROR, "Cannot open OSD decoder %d\n", int(status));
  if ((status = DCCInsertPictureInMultiplePictureOSDVideoSource(source.source, 0)) != RM_OK)
    return Fail(RM_ERROR, "Cannot insert picture inside surface %d\n", int(status));
  DCCOSDPictureInfo info{};
  if ((status = DCCGetOSDPictureInfo(source.source, 0, &info)) != RM_OK)
    return Fail(RM_ERROR, "Cannot get osd buffer info %d\n", int(status));
  // Ties the palette to the inserted picture; FillPicture supplies the entries and SetPalette the
  // byte size.
  osd_palette_record palette{info.picture, {}, 0};
  if (FillPicture(rua, &bitmap, info, &palette) != RM_OK) return Fail(RM_ERROR, "Cannot fill the picture\n");
  // Writes into the caller's record, and must come before the bitmap is closed and before
  // SetScalerWindow sends the window on.
  if (!pic->keep_source_window) RMBitmapSetSourceWindow(&pic->input_window, &bitmap);
  // Pixels and palette have been copied out by now, so the decoded bitmap need not be held through
  // the scaler steps.
  bitmapGuard.Close();
  const RMuint32 mode = profile.colorMode;
  if (funDCCSP(rua, scaler, kColorMode, &mode, sizeof mode) != RM_OK)
    return Fail(RM_ERROR, "Cannot set the scaler's colour mode %u\n", unsigned(mode));
  // The previous source comes off before the window changes, and the new one goes on only once the
  // window and strip modes are set.
  if (DCCSetSurfaceSource(ctx->pDCC, scaler, nullptr) != RM_OK) return Fail(RM_ERROR, "Cannot unset the scaler\n");
  if ((status = SetScalerWindow(rua, scaler, *pic, profile)) != RM_OK)
    return Fail(status, "Cannot set the scaler's window %d\n", int(status));
  if (DCCSetSurfaceSource(ctx->pDCC, scaler, source.source) != RM_OK) return Fail(RM_ERROR, "Cannot set the scaler\n");
  // From here a failure must detach the scaler as well as close the source.
  source.attached = true;
  if ((status = SetPalette(rua, scaler, mode, &palette)) != RM_OK)
    return Fail(status, "Cannot set the palette %d\n", int(status));
  if ((status = funDCCSP(rua, scaler, kValidate, nullptr, 0)) != RM_OK)
    return Fail(status, "Cannot validate the scaler %d\n", int(status));
  const RMuint8 on = 1;
  // Switching on is the last step, after the source, palette and validation, so a half-configured
  // scaler is not enabled.
  if ((status = RUASetProperty(rua, scaler, kScalerEnable, &on, sizeof on)) != RM_OK)
    return Fail(status, "Cannot enable the scaler %d\n", int(status));
  // The outputs are written only on full success; after an error the caller's variables are
  // unchanged.
  if (profileOut) *profileOut = profile;
  if (sourceOut) *sourceOut = source.Release();
  return RM_OK;
}

}  // namespace

// The path is kept as a pointer, so the string must outlive the record. Both windows start at the
// default, but ShowOnScaler replaces the input window unless keep_source_window is set.
void osd_picture_info_init(osd_picture_info* pic, const RMascii* path, RMuint32 kind) {
  *pic = osd_picture_info{};
  pic->show = 1;
  pic->path = path;
  pic->alpha = 255;
  pic->picture_kind = kind;
  set_default_out_window(&pic->input_window);
  set_default_out_window(&pic->output_window);
  pic->word1 = 1;
  pic->black_strip[0] = pic->black_strip[1] = kStripFull;
  pic->cut_strip[0] = pic->cut_strip[1] = kStripFull;
}

// A picture kind of none prints a line and returns RM_OK without writing source, so callers should
// set that variable to null beforehand. The display options are not used.
RMstatus apply_osd_pictureX1(dcc_context* ctx, osd_picture_info* pic, DCCOSDProfile* profile,
                             DCCVideoSource** source, osd_display_options*) {
  if (!ctx || !pic) return RM_ERROR;
  if (pic->picture_kind == RM_PICTURE_NONE) {
    std::printf("\t\tplay picture error\n");
    return RM_OK;
  }
  if (pic->route == 2 || pic->route == 3) return RM_ERROR;
  RMuint32 scaler = 0;
  if (DCCGetScalerModuleID(ctx->pDCC, pic->route, 1, pic->picture_kind, &scaler) != RM_OK)
    return Fail(RM_ERROR, "Cannot find the scaler of picture kind %u\n", unsigned(pic->picture_kind));
  RMstatus status = RM_OK;
  if (pic->route == 0 && (status = RouteThroughMixer(ctx->pRUA, scaler, *pic)) != RM_OK)
    return Fail(status, "Cannot set the scaler on the mixer %d\n", int(status));
  const RMuint8 off = 0;
  // The scaler stays off while it is reconfigured. ShowOnScaler switches it on again as its final
  // step, so an error before that leaves it off.
  if ((status = RUASetProperty(ctx->pRUA, scaler, kScalerEnable, &off, sizeof off)) != RM_OK)
    return Fail(status, "Cannot disable the scaler %d\n", int(status));
  const RMuint32 mode8 = kYuvModeB;
  // A trial, not the final setting: a refusal is passed on in the bitmap request instead of
  // failing, and the decoded profile's own colour mode is set later.
  const bool refused = RUASetProperty(ctx->pRUA, scaler, kColorMode, &mode8, sizeof mode8) != RM_OK;
  return ShowOnScaler(ctx, pic, scaler, refused, profile, source);
}

RMstatus apply_osd_picture1(dcc_context* ctx, osd_picture_info* pic, DCCOSDProfile* profile,
                            DCCVideoSource** source) {
  return apply_osd_pictureX1(ctx, pic, profile, source, nullptr);
}

namespace {

// Shows the picture until the key processing reports quit or stop.
void HoldUntilQuit(dcc_context* ctx) {
  RMuint32 command = RFP_COMMAND_NONE;
  RMstatus status = RM_OK;
  // Commands other than quit and stop are ignored, with a 50 ms sleep between polls. A failure of
  // the key processing also ends the hold.
  while ((status = process_key(ctx, &command, kKeyTimeout)) == RM_OK) {
    if (command == RFP_COMMAND_QUIT || command == RFP_COMMAND_STOP) return;
    RMMicroSecondSleep(kKeyPollUs);
  }
  std::printf("Error while processing key %d\n", int(status));
}

// Closes the source and gives the kind's scaler the default window back.
RMstatus CleanUp(dcc_context* ctx, RMuint32 kind, RMuint32 route) {
  RMstatus status = RM_OK;
  if (kind != RM_PICTURE_NONE && ctx->pVideoSource) {
    constexpr int kCloseRepeats = 100;
    // Closing may report that it is still pending, so it is tried up to 100 times without a sleep.
    // If it is pending even then, that status is returned and pVideoSource stays set.
    for (int i = 0; i < kCloseRepeats; ++i) {
      status = DCCCloseVideoSource(ctx->pVideoSource);
      if (status != RM_PENDING) break;
    }
    if (status != RM_OK) return status;
    ctx->pVideoSource = nullptr;
  }
  // Reached without an open source too, for example when the playback options failed, so the input
  // window is reset in that case as well.
  RMuint32 scaler = 0;
  if (DCCGetScalerModuleID(ctx->pDCC, route, 1, kind, &scaler) != RM_OK) return RM_ERROR;
  rfp_window window{};
  set_default_out_window(&window);
  if ((status = set_property_while_pending(ctx->pRUA, scaler, kInputWindow, &window, sizeof window)) != RM_OK)
    return status;
  return set_property_while_pending(ctx->pRUA, scaler, kValidate, nullptr, 0);
}

}  // namespace

RMint32 main_picture1(mono_info* app) {
  if (!app || !app->play_opt) return RM_ERROR;
  dcc_context ctx{};
  ctx.pRUA = static_cast<struct RUA*>(app->rua);
  ctx.pDCC = static_cast<struct DCC*>(app->dcc);
  const RMuint32 kind = app->picture_kind;
  osd_picture_info pic;
  osd_picture_info_init(&pic, app->play_opt->path, kind);
  RMstatus status = apply_playback_options(&ctx);
  if (status != RM_OK) {
    std::printf("Cannot set playback options %d\n", int(status));
  } else {
    DCCVideoSource* source = nullptr;
    status = apply_osd_pictureX1(&ctx, &pic, nullptr, &source, nullptr);
    // Nothing to close here: on an error the source guard has already closed whatever was opened.
    if (status != RM_OK) return status;
    ctx.pVideoSource = source;
    // This hands out the address of a local, so the null call below has to run before this
    // function returns.
    RMDCCInfo(&ctx);
    HoldUntilQuit(&ctx);
    // The decoder must not keep this context once the picture is gone.
    RMDCCInfo(nullptr);
  }
  const RMstatus cleaned = CleanUp(&ctx, kind, pic.route);
  return cleaned == RM_OK ? 0 : cleaned;
}
