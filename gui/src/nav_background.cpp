// The background picture layer: a picture on its own scaler, mixed behind
// the OSD. Scaler ids, picture and surface belong to the controller.
#include <cstdio>

#include "common/process_runner.h"
#include "gui/gui_navigation.h"
#include "gui/picture_buffers.h"
#include "rmbitmap.h"
#include "rua.h"
#include "sdkutil/property_set.h"

namespace {

constexpr RMuint32 kDisplayBlock = 3;
constexpr RMuint32 kMixer = 12;
enum : RMuint32 {
  kPropBgPicture = 4028,
  kPropScalerEnable = 6016,
  kPropValidate = 6018,
  kPropInputSurface = 6019,
  kPropAlphaLow = 6023,
  kPropAlphaHigh = 6024,
  kPropAlphaMode = 6025,
  kPropInputWindow = 6038,
  kPropNonLinear = 6049,
  kPropBlackStrip = 6050,
  kPropCutStrip = 6053,
  kPropMixerInput = 6067,
  kPropMixerWindow = 6068,
  kPropMixerState = 6069,
  kPropMixerLock = 6070
};
constexpr int kPendingRetries = 50;
constexpr const char* kBgDir = "/root/bg";
constexpr const char* kBgPicture = "/root/bg/background.jpg";

// Callers pass __LINE__, so the printed number tells which call failed.
void PrintFailure(int line, RMstatus status) { std::printf("line: %d err: %d\n", line, int(status)); }

}  // namespace

// With retryPending the helper gets a limit of 50 tries, otherwise a single one.
RMstatus RMkelvaroGuiNavigation::SetScalerProperty(RMuint32 module, RMuint32 property, const void* value,
                                                   RMuint32 size, bool retryPending) {
  return sdkutil::SetPropertyWhilePending(m_rua, module, property, value, size, retryPending ? kPendingRetries : 1);
}

// m_bgMountedRW changes only after the script succeeds, because umount_bg later reads it to decide
// whether its second script must run.
RMstatus RMkelvaroGuiNavigation::mount_bg_readonly() {
  if (!kv::Run({"/upgrade/mount_bg.sh", kBgDir, "R"}).status.Ok()) return RM_ERROR;
  m_bgMountedRW = 0;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::mount_bg_rw() {
  if (!kv::Run({"/upgrade/mount_bg.sh", kBgDir, "RW"}).status.Ok()) return RM_ERROR;
  m_bgMountedRW = 1;
  return RM_OK;
}

// The f_wp.sh call follows the unmount and runs only if the last successful mount was read-write.
void RMkelvaroGuiNavigation::umount_bg() {
  kv::Run({"/bin/umount", kBgDir});
  if (m_bgMountedRW == 1) kv::Run({"/upgrade/nand/f_wp.sh", "READ"});
}

RMstatus RMkelvaroGuiNavigation::load_bg_picture(const char* file, RMuint32* picture, DCCOSDProfile* profile) {
  if (!picture || !profile) return RM_ERROR;
  DCC* dcc = m_owner ? m_owner->GetDCCHandle() : nullptr;
  RMbitmapFile bitmap{2, nullptr, 0, 0, 0};
  const RMbitmapRequest request{0xff, 0, 1};
  RMstatus status = RMOpenBitmapFile(file, &bitmap, &request, profile);
  // Nothing has been freed yet, so a file that cannot be opened leaves the caller's current
  // picture in place.
  if (status != RM_OK) {
    PrintFailure(__LINE__, status);
    return status;
  }
  // The old picture goes before the new one is created, so the two are not held at the same time.
  // From here on a failure leaves the caller without the earlier picture.
  uninit_picture(dcc, picture);  // a picture loaded before is replaced
  RMuint32 luma = 0, lumaSize = 0, chroma = 0, chromaSize = 0;
  status = init_picture(dcc, profile, picture, &luma, &lumaSize, &chroma, &chromaSize);
  if (status != RM_OK) {
    PrintFailure(__LINE__, status);
    RMCloseBitmapFile(&bitmap);
    return status;
  }
  RMuint8* lumaMap = nullptr;
  RMuint8* chromaMap = nullptr;
  bool lumaLocked = false, chromaLocked = false;
  // A plane of size 0 is neither locked nor mapped and its pointer stays null. The lock has its
  // own flag because mapping can still fail after locking has succeeded, and the lock must then be
  // released all the same.
  if (lumaSize && (status = RUALock(m_rua, luma, lumaSize)) == RM_OK) {
    lumaLocked = true;
    lumaMap = RUAMap(m_rua, luma, lumaSize);
    if (!lumaMap) status = RM_ERROR;
  }
  // The chroma plane is touched only while status is still RM_OK, so a luma failure goes straight
  // to the cleanup and its code is the one returned.
  if (status == RM_OK && chromaSize && (status = RUALock(m_rua, chroma, chromaSize)) == RM_OK) {
    chromaLocked = true;
    chromaMap = RUAMap(m_rua, chroma, chromaSize);
    if (!chromaMap) status = RM_ERROR;
  }
  // The pixels are written through the mappings, so both planes must be mapped by now.
  if (status == RM_OK) status = RMBitmapToRaw(&bitmap, lumaMap, lumaSize, chromaMap, chromaSize);
  if (status != RM_OK) PrintFailure(__LINE__, status);
  // Every path closes, unmaps and unlocks; a failed load frees the picture.
  RMCloseBitmapFile(&bitmap);
  // Each plane is unmapped before it is unlocked, the reverse of how it was set up.
  if (chromaMap) RUAUnMap(m_rua, chromaMap, chromaSize);
  if (chromaLocked) RUAUnLock(m_rua, chroma, chromaSize);
  if (lumaMap) RUAUnMap(m_rua, lumaMap, lumaSize);
  if (lumaLocked) RUAUnLock(m_rua, luma, lumaSize);
  // This comes last because the mappings and locks above refer to the picture's own memory.
  if (status != RM_OK) uninit_picture(dcc, picture);
  return status;
}

RMstatus RMkelvaroGuiNavigation::init_bg_picture(const char* source, RMuint32* picture, DCCOSDProfile* profile) {
  // Sources that fail the resolution check are turned down before anything is mounted or written.
  if (!m_owner || m_owner->p_CheckPicResolution(source) != 1) return RM_ERROR;
  RMstatus status = mount_bg_rw();
  // A failed mount is only printed; the result of the transcode below decides whether the load
  // goes ahead.
  if (status != RM_OK) PrintFailure(__LINE__, status);
  status = m_owner->t_PicSoftTranscode(source, kBgPicture, 960, 720);
  // The picture is loaded from the transcoded copy, not from source, so the directory has to stay
  // mounted until the load is over.
  if (status == RM_OK) status = load_bg_picture(kBgPicture, picture, profile);
  // Runs after success and failure alike, and leaves the status of the transcode or load as the
  // result.
  umount_bg();
  return status;
}

RMstatus RMkelvaroGuiNavigation::init_bg_surface(DCCOSDProfile* profile, RMuint32* surface) {
  return init_multiple_picture_surface(m_owner ? m_owner->GetDCCHandle() : nullptr, profile, 1, surface);
}

void RMkelvaroGuiNavigation::uninit_bg_surface(RMuint32* surface) {
  uninit_multiple_picture_surface(m_owner ? m_owner->GetDCCHandle() : nullptr, surface);
}

void RMkelvaroGuiNavigation::uninit_bg_picture(RMuint32* picture) {
  uninit_picture(m_owner ? m_owner->GetDCCHandle() : nullptr, picture);
}

RMstatus RMkelvaroGuiNavigation::init_bg_scaler(RMuint32 scaler) {
  struct Step {
    RMuint32 module, property;
    const void* value;
    RMuint32 size;
    const char* message;
    bool acceptsOutputsChanged;
  };
  // Starting from the scaler id keeps input defined if the query fails without writing to it.
  RMuint32 input = scaler;
  RMstatus status = RUAGetProperty(m_rua, kMixer, kPropMixerInput, &input, sizeof input);
  if (status != RM_OK) PrintFailure(__LINE__, status);
  // The mixer input goes in the upper 16 bits and the mixer in the lower: input 2 gives 2 * 65536
  // + 12 = 131084.
  const RMuint32 target = input * 65536 + kMixer;
  const RMuint32 state = 2, lock = 0;
  const RMuint32 window[10] = {2048, 2048, 4096, 4096, 3, 3, 2, 2, 2, 2};
  const RMuint32 nonLinear[2] = {0, 0}, strip[2] = {4096, 4096};
  // The table runs in order: the mixer settings and their validate, then the scaler settings and
  // theirs. A new setting belongs before the validate step of its own module.
  const Step steps[] = {
      {target, kPropMixerState, &state, 4, "Cannot set scaler's state on mixer", false},
      {target, kPropMixerWindow, window, sizeof window, "Cannot set scaler input window", false},
      {target, kPropMixerLock, &lock, 4, "Cannot set lock scaler", false},
      {target, kPropValidate, nullptr, 0, "Can not validate mixer", false},
      {scaler, kPropInputWindow, window, sizeof window, "Cannot set scaler input window on OSD surface", false},
      {scaler, kPropNonLinear, nonLinear, sizeof nonLinear, "Error setting current scaler non-linear selection", true},
      {scaler, kPropBlackStrip, strip, sizeof strip, "Error setting current scaler blackstrip mode", true},
      {scaler, kPropCutStrip, strip, sizeof strip, "Error setting current scaler cutstrip mode", true},
      {scaler, kPropValidate, nullptr, 0, "Can not validate mixer", false}};
  for (const Step& s : steps) {
    status = RUASetProperty(m_rua, s.module, s.property, s.value, s.size);
    // For the three steps marked true, RM_OUTPUTS_CHANGED counts as success and is not printed.
    if (status == RM_OK || (s.acceptsOutputsChanged && status == RM_OUTPUTS_CHANGED)) continue;
    std::printf("%s\n", s.message);
    PrintFailure(__LINE__, status);
  }
  // A failed step does not stop the later ones, and the result is RM_OK in any case, so failures
  // show only in the printed output.
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::display_bg(RMuint32 scaler, RMuint32 surface, RMuint32 picture) {
  if (surface && picture) {
    const RMuint32 link[4] = {surface, picture, 0, 0};
    const RMuint32 on = 1;
    // The picture is tied to the surface first, then the surface to the scaler. The scaler is
    // enabled and validated only once it has its input.
    RUASetProperty(m_rua, kDisplayBlock, kPropBgPicture, link, sizeof link);
    RUASetProperty(m_rua, scaler, kPropInputSurface, &surface, sizeof surface);
    RUASetProperty(m_rua, scaler, kPropScalerEnable, &on, sizeof on);
    const RMstatus status = RUASetProperty(m_rua, scaler, kPropValidate, nullptr, 0);
    if (status != RM_OK) std::printf("Cannot validate scaler input window\n");
    enable_alpha();
  }
  m_bgShown = 1;
  return RM_OK;
}

// Writing surface 0 detaches the layer only. Picture and surface stay allocated until
// uninit_bg_picture and uninit_bg_surface are called with their ids.
void RMkelvaroGuiNavigation::undisplay_bg(RMuint32 scaler) {
  const RMuint32 none = 0;
  RUASetProperty(m_rua, scaler, kPropInputSurface, &none, sizeof none);
  disable_alpha();
  m_bgShown = 0;
}

// These settings go to the OSD's scaler, not the background's, since it is the OSD that is
// blended. The validate comes after the three values, and their statuses are not passed on to the
// caller.
RMstatus RMkelvaroGuiNavigation::SetAlpha(RMuint32 low, RMuint32 high, RMuint8 mode) {
  SetScalerProperty(m_osdScaler, kPropAlphaLow, &low, sizeof low, true);
  SetScalerProperty(m_osdScaler, kPropAlphaHigh, &high, sizeof high, true);
  // mode is a single byte, unlike the 32-bit low and high, so its size is passed as 1.
  SetScalerProperty(m_osdScaler, kPropAlphaMode, &mode, sizeof mode, true);
  SetScalerProperty(m_osdScaler, kPropValidate, nullptr, 0, true);
  return RM_OK;
}

// The OSD mixed over the background by its own alpha, or shown alone.
RMstatus RMkelvaroGuiNavigation::enable_alpha() { return SetAlpha(0, 185, 1); }
RMstatus RMkelvaroGuiNavigation::disable_alpha() { return SetAlpha(128, 0, 0); }
