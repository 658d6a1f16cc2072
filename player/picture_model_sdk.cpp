// The picture model bound to the chip: bitmaps, chip picture memory, the two
// picture scalers and the mixer; and the playback thread's entry into the
// model (kq_main_picture1, kq_apply_osd_pictureX1, kq_push_pull_model).
#include <cstdio>

#include "base/player_host.h"
#include "dcc.h"
#include "base/picture_memory.h"
#include "player/decoder_iface.h"
#include "player/file_player.h"
#include "player/picture_display.h"
#include "player/picture_model.h"
#include "rmbitmap.h"
#include "rua.h"

namespace {

using namespace picture_props;

// Runs the slide show's picture work on two scalers of the chip. kq_main_picture1 builds a display
// context and a description, and kq_push_pull_model joins them with the player's controls in a
// record on its stack that picture_model_run works from. SdkPictureOps does the chip side: a
// picture is opened, loaded into chip memory, offered to a scaler and then displayed. The record's
// two scaler ids and its surface are shared by these steps, so offering, displaying and tearing
// down depend on SetUpRoute having stored the ids.
enum : RMuint32 {
  kKindScalerA = 2,
  kKindScalerB = 1,
  kColourFormatWithAlpha = 6,
};

RUA* Rua(process_data_ex* record) { return record->display ? record->display->pRUA : nullptr; }
DCC* Dcc(process_data_ex* record) { return record->display ? record->display->pDCC : nullptr; }

// Set-up, display and palette writes come through here; the tear-down and the scaler reset use
// SetRepeated instead.
RMstatus SetWaited(RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  return funDCCSP(rua, module, property, value, size);
}

// A failure is only printed and the caller carries on. Passing RM_OK as the accepted status means
// no other result is silent; the strip settings pass RM_OUTPUTS_CHANGED so that this answer is not
// printed as an error.
void Labelled(RMstatus status, RMstatus accepted, const char* label) {
  if (status != RM_OK && status != accepted) std::printf("%s\n", label);
}

RMstatus SetRepeated(RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  return set_property_while_pending(rua, module, property, value, size);
}

class SdkPictureOps final : public PictureOps {
 public:
  explicit SdkPictureOps(process_data_ex* record) : m_record(record) {}

  // Fills the profile that the later steps read: LoadPicture allocates by it, OfferColourMode
  // takes its colour mode. decode_picture may call this twice for one item, the second time with
  // the converted file.
  RMstatus OpenBitmap(pictureItem* item, const char* path) override {
    return RMOpenBitmapFile(path, &item->bitmap, &item->request, &item->profile);
  }

  RMstatus LoadPicture(pictureItem* item) override {
    RUA* rua = Rua(m_record);
    // Allocates the chip picture from the profile and returns the address and size of its two
    // planes, which the mappings below need. A failure here leaves before anything is mapped.
    RMstatus status = init_picture(Dcc(m_record), &item->profile, &item->picture, &item->lumaAddress,
                                   &item->lumaSize, &item->chromaAddress, &item->chromaSize);
    if (status != RM_OK) return status;
    Mapping luma(rua, item->lumaAddress, item->lumaSize);
    Mapping chroma(rua, item->chromaAddress, item->chromaSize);
    // The copy runs only when both planes are usable. A plane of size 0 counts as usable with a
    // null map, so a picture without chroma data is not refused for that.
    status = luma.ok && chroma.ok ? RMBitmapToRaw(&item->bitmap, luma.map, item->lumaSize, chroma.map, item->chromaSize)
                                  : RM_ERROR;
    // The palette is copied into the item now because decode_picture closes the bitmap right after
    // loading, while SetPalette needs the entries later, at display time.
    if (status == RM_OK) RMBitmapGetPalette(&item->bitmap, item->palette);
    item->paletteOwner = item->picture;
    if (status != RM_OK) uninit_picture(Dcc(m_record), &item->picture);
    return status;
  }

  void CloseBitmap(pictureItem* item) override { RMCloseBitmapFile(&item->bitmap); }

  void FreePicture(pictureItem* item) override { uninit_picture(Dcc(m_record), &item->picture); }

  RMstatus SetUpRoute(process_data_ex* record) override {
    DCC* dcc = Dcc(record);
    // Both ids must be in the record before the loops below, which read them from there to reach
    // each scaler and its mixer input.
    DCCGetScalerModuleID(dcc, record->description.route, 1, kKindScalerA, &record->scalerA);
    DCCGetScalerModuleID(dcc, record->description.route, 1, kKindScalerB, &record->scalerB);
    for (RMuint32 scaler : {record->scalerA, record->scalerB}) SetUpMixer(record, scaler);
    for (RMuint32 scaler : {record->scalerA, record->scalerB}) SetUpScaler(record, scaler);
    return RM_OK;
  }

  // The first scaler to accept the picture's colour mode wins, with scaler A asked before scaler
  // B. The offer is a real property write, so the winner already has the mode set when Display
  // runs. If both refuse, the result is false and *scaler stays untouched.
  bool OfferColourMode(process_data_ex* record, pictureItem* item, RMuint32* scaler) override {
    RUA* rua = Rua(record);
    const RMuint32 mode = item->profile.colorMode;
    for (RMuint32 candidate : {record->scalerA, record->scalerB}) {
      // The id is unsigned, so -1 is compared as 4294967295; such an entry is passed over without
      // a property call.
      if (candidate == static_cast<RMuint32>(-1)) continue;
      if (RUASetProperty(rua, candidate, kColorMode, &mode, sizeof mode) == RM_OK) {
        *scaler = candidate;
        return true;
      }
    }
    return false;
  }

  // Only a failed surface allocation is returned to the caller. Refused property writes are at
  // most printed, and the remaining steps still run.
  RMstatus Display(process_data_ex* record, pictureItem* item, RMuint32 scaler) override {
    RUA* rua = Rua(record);
    // The surface is made at the first display, from that picture's profile, and reused for later
    // pictures until TearDownRoute gives it back.
    if (!record->surface) {
      RMstatus status = init_multiple_picture_surface(Dcc(record), &item->profile, 1, &record->surface);
      if (status != RM_OK) return status;
    }
    const RMuint32 alpha = record->description.alpha;
    // Colour modes 7 and 8 get the low alpha only, while colour format 6 gets both low and high. A
    // picture with mode 7 and another format therefore makes one alpha write, and one with mode 4
    // and another format makes none.
    const bool withAlpha = item->profile.colorMode == 7 || item->profile.colorMode == 8 ||
                           item->profile.colorFormat == kColourFormatWithAlpha;
    if (withAlpha) Labelled(SetWaited(rua, scaler, kAlphaLow, &alpha, sizeof alpha), RM_OK, "Cannot set the alpha value on the scaler");
    if (item->profile.colorFormat == kColourFormatWithAlpha) SetWaited(rua, scaler, kAlphaHigh, &alpha, sizeof alpha);
    // A copy is adjusted to the bitmap, so the description's window stays as it was for the next
    // picture.
    rfp_window window = record->description.inputWindow;
    RMBitmapSetSourceWindow(&window, &item->bitmap);
    Labelled(SetWaited(rua, scaler, kInputWindow, &window, sizeof window), RM_OK,
             "Cannot set scaler input window on OSD surface");
    SetPalette(record, item, scaler);
    // The picture is put on the surface before the scaler is given that surface as its input.
    const RMuint32 put[4] = {record->surface, item->picture, 0, 0};
    SetWaited(rua, kDisplayBlock, kPictureToSurface, put, sizeof put);
    SetWaited(rua, scaler, kInputSurface, &record->surface, sizeof record->surface);
    // Consecutive pictures may land on different scalers. If the last one used scaler A and this
    // one goes to B, A's input surface is set to 0 so that it stops showing the shared surface.
    const RMuint32 other = scaler == record->scalerA ? record->scalerB : record->scalerA;
    if (other != scaler) {
      const RMuint32 none = 0;
      SetWaited(rua, other, kInputSurface, &none, sizeof none);
    }
    // The scaler just emptied is validated as well as the one in use, since both had their input
    // changed.
    for (RMuint32 s : {scaler, other}) {
      Labelled(SetWaited(rua, s, kValidate, nullptr, 0), RM_OK, "Cannot validate scaler input window");
    }
    return RM_OK;
  }

  void TearDownRoute(process_data_ex* record) override {
    RUA* rua = Rua(record);
    DCC* dcc = Dcc(record);
    const RMuint8 off = 0, on = 1;
    // Both scalers are switched off and detached before the surface is released, so that neither
    // still reads from it. Only then are they given the default window and switched on again.
    for (RMuint32 scaler : {record->scalerA, record->scalerB}) {
      RUASetProperty(rua, scaler, kScalerEnable, &off, sizeof off);
      DCCSetSurfaceSource(dcc, scaler, nullptr);
    }
    uninit_multiple_picture_surface(dcc, &record->surface);
    rfp_window window{};
    set_default_out_window(&window);
    for (RMuint32 scaler : {record->scalerA, record->scalerB}) {
      SetRepeated(rua, scaler, kInputWindow, &window, sizeof window);
      SetRepeated(rua, scaler, kValidate, nullptr, 0);
      RUASetProperty(rua, scaler, kScalerEnable, &on, sizeof on);
    }
  }

 private:
  // A chip buffer locked and mapped for the copy, undone on every path.
  struct Mapping {
    Mapping(RUA* r, RMuint32 a, RMuint32 s) : rua(r), address(a), size(s) {
      // Nothing is locked for an empty plane, and ok keeps its initial true, which lets
      // LoadPicture go on.
      if (!size) return;
      locked = RUALock(rua, address, size) == RM_OK;
      map = locked ? RUAMap(rua, address, size) : nullptr;
      ok = map != nullptr;
    }
    // Unmaps before unlocking, the reverse of the constructor. When the lock worked but the map
    // failed, only the unlock runs.
    ~Mapping() {
      if (map) RUAUnMap(rua, map, size);
      if (locked) RUAUnLock(rua, address, size);
    }
    RUA* rua;
    RMuint32 address, size;
    bool locked = false, ok = true;
    RMuint8* map = nullptr;
  };

  void SetUpMixer(process_data_ex* record, RMuint32 scaler) {
    RUA* rua = Rua(record);
    const PictureDescription& d = record->description;
    RMuint32 target = 0;
    // The mixer settings below are addressed to the mixer input that belongs to this scaler, not
    // to the scaler's own id.
    if (picture_mixer_input(rua, scaler, &target) != RM_OK) std::printf("Cannot get the scaler's mixer input\n");
    const RMuint32 state = kMixerStateOn;
    Labelled(SetWaited(rua, target, kMixerState, &state, sizeof state), RM_OK, "Cannot set scaler's state on mixer");
    Labelled(SetWaited(rua, target, kMixerWindow, &d.outputWindow, sizeof d.outputWindow), RM_OK,
             "Cannot set scaler input window");
    Labelled(SetWaited(rua, target, kMixerLock, &d.mixerLock, sizeof d.mixerLock), RM_OK, "Cannot set lock scaler");
    // Validation comes last so that it covers the state, window and lock written above together.
    Labelled(SetWaited(rua, target, kValidate, nullptr, 0), RM_OK, "Can not validate mixer");
  }

  void SetUpScaler(process_data_ex* record, RMuint32 scaler) {
    RUA* rua = Rua(record);
    const PictureDescription& d = record->description;
    const RMuint8 off = 0, on = 1;
    // The scaler is off and has no source while its window and strip settings change, and is
    // switched on again at the end of the method.
    RUASetProperty(rua, scaler, kScalerEnable, &off, sizeof off);
    DCCSetSurfaceSource(Dcc(record), scaler, nullptr);
    Labelled(SetWaited(rua, scaler, kInputWindow, &d.inputWindow, sizeof d.inputWindow), RM_OK,
             "Cannot set scaler input window on OSD surface");
    Labelled(SetWaited(rua, scaler, kNonLinear, d.nonLinear, sizeof d.nonLinear), RM_OUTPUTS_CHANGED,
             "Error setting current scaler non-linear selection");
    Labelled(SetWaited(rua, scaler, kBlackStrip, d.blackStrip, sizeof d.blackStrip), RM_OUTPUTS_CHANGED,
             "Error setting current scaler blackstrip mode");
    Labelled(SetWaited(rua, scaler, kCutStrip, d.cutStrip, sizeof d.cutStrip), RM_OUTPUTS_CHANGED,
             "Error setting current scaler cutstrip mode");
    RUASetProperty(rua, scaler, kScalerEnable, &on, sizeof on);
  }

  void SetPalette(process_data_ex* record, pictureItem* item, RMuint32 scaler) {
    RUA* rua = Rua(record);
    const RMuint32 mode = item->profile.colorMode;
    RMuint32 capability = 0;
    // Only colour modes 1 to 4 carry a palette here; mode 0 and modes from 5 up return without any
    // write.
    if (mode < 1 || mode > 4) return;
    // The query serves as a test: a scaler that does not answer it gets no palette, and the value
    // read is not used further.
    if (RUAGetProperty(rua, scaler, kPaletteCapability, &capability, sizeof capability) != RM_OK) return;
    osd_palette_record palette{};
    palette.picture = item->picture;
    for (RMuint32 i = 0; i < kPaletteEntries; ++i) palette.entries[i] = item->palette[i];
    palette.byteSize = picture_palette_bytes(mode);
    SetWaited(rua, kDisplayBlock, kPicturePalette, &palette, sizeof palette);
  }

  // Borrowed, not owned: the record must outlive this object. LoadPicture and FreePicture reach
  // the chip through it, while the route and display methods use the record they are passed.
  process_data_ex* m_record;
};

// The picture description main_picture1 fills: show 1, the path, alpha 255,
// the kind, route 0, both windows the SDK's default, word 1, strips 4096.
osd_picture_info Description(const mono_info* app) {
  osd_picture_info d{};
  d.show = 1;
  // Without play options the path stays null; the model does not need it, as it takes its paths
  // from the host's picture list.
  d.path = app->play_opt ? app->play_opt->path : nullptr;
  d.alpha = 255;
  d.picture_kind = app->picture_kind;
  set_default_out_window(&d.input_window);
  set_default_out_window(&d.output_window);
  d.word1 = 1;
  d.black_strip[0] = d.black_strip[1] = 4096;
  d.cut_strip[0] = d.cut_strip[1] = 4096;
  return d;
}

// What the model keeps of a description.
PictureDescription ModelDescription(const osd_picture_info& d) {
  // The show flag, path and picture kind are not carried over.
  PictureDescription m;
  m.alpha = d.alpha;
  m.route = d.route;
  m.inputWindow = d.input_window;
  m.outputWindow = d.output_window;
  m.word1 = d.word1;
  // Zero leaves the bitmap's profile alone; any other value replaces one word of it in
  // decode_picture, before the picture is loaded.
  m.profileOverride = d.override_word;
  for (int i = 0; i < 2; ++i) {
    m.nonLinear[i] = d.non_linear[i];
    m.blackStrip[i] = d.black_strip[i];
    m.cutStrip[i] = d.cut_strip[i];
  }
  m.mixerLock = d.mixer_lock;
  return m;
}

// The kind's scaler back to the default window, validated.
RMstatus ResetKindScaler(DCCContextInfo* display, RMuint32 kind) {
  RMuint32 scaler = 0;
  // The lookup uses the route of the display context, and any failure of it is reported as plain
  // RM_ERROR.
  if (DCCGetScalerModuleID(display->pDCC, display->route, 1, kind, &scaler) != RM_OK) return RM_ERROR;
  rfp_window window{};
  set_default_out_window(&window);
  RMstatus status = SetRepeated(display->pRUA, scaler, kInputWindow, &window, sizeof window);
  if (status != RM_OK) return status;
  // Reached only when the window was accepted, so the returned status is that of the validation.
  return SetRepeated(display->pRUA, scaler, kValidate, nullptr, 0);
}

}  // namespace

std::unique_ptr<PictureOps> MakeSdkPictureOps(process_data_ex* record) {
  return std::make_unique<SdkPictureOps>(record);
}

RMint32 RMfilePlayer::kq_push_pull_model(dcc_context* display, osd_picture_info* description, DCCOSDProfile* profile,
                                         DCCVideoSource** source, osd_display_options* options) {
  // The record and the ops object live on this stack and point at each other, so nothing may use
  // either once picture_model_run has returned.
  process_data_ex record;
  record.display = display;
  record.description = ModelDescription(*description);
  if (profile) record.profile = *profile;
  record.displayOptions = options;
  (void)source;  // the model opens no OSD source: it shows through picture memory
  SdkPictureOps ops(&record);
  record.ops = &ops;
  record.host = PlayerHost(m_context);
  record.decoder = m_context->decoder;
  // These point at the player's own members, so a pause or a step request made on the player
  // during the run reaches the model's threads. The request word is read and cleared under
  // requestMutex.
  record.controls.playbackSem = &m_playbackSem;
  record.controls.pause = &m_slidePause;
  record.controls.requestMutex = &m_slideMutex;
  record.controls.request = &m_slideRequest;
  record.controls.requestWake = &m_requestWake;
  return picture_model_run(&record);
}

RMstatus kq_apply_osd_pictureX1(dcc_context* context, osd_picture_info* picture, DCCOSDProfile* profile,
                                DCCVideoSource** source, osd_display_options* options, RMfilePlayer* player) {
  // The context is a local of kq_main_picture1, which withdraws it with a null call after the run.
  RMDCCInfo(context);
  player->kq_push_pull_model(context, picture, profile, source, options);
  return RM_OK;
}

// Returns 0 once the model has run, whatever the model's own result was. A nonzero result arises
// only when the playback options were refused and the scaler reset failed too.
RMint32 kq_main_picture1(mono_info* app, RMfilePlayer* player) {
  dcc_context display{};
  display.pRUA = static_cast<RUA*>(app->rua);
  display.pDCC = static_cast<DCC*>(app->dcc);
  osd_picture_info description = Description(app);
  RMstatus status = apply_playback_options(&display);
  if (status != RM_OK) {
    std::printf("Cannot set playback options %d\n", static_cast<int>(status));
    // No OSD source was opened yet: only the kind's scaler is reset.
    status = ResetKindScaler(&display, app->picture_kind);
    return status == RM_OK ? 0 : status;
  }
  DCCOSDProfile profile{};
  DCCVideoSource* source = nullptr;
  kq_apply_osd_pictureX1(&display, &description, &profile, &source, nullptr, player);
  // The decoder must not keep this context once the model is gone.
  RMDCCInfo(nullptr);
  return 0;
}
