// The OSD: the navigation surface and the 1280 x 720 screen-saver surface,
// the graphics library's set-up and the forwarders to it.
#include <cstdio>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "rmdisplay.h"

namespace {

// Opens the two OSD video sources and ties them to the scaler, the graphics library and the
// background layer. InitDisplay builds in a fixed order: saver source, library, navigation source,
// then the optional background picture. ReleaseDisplay takes down whichever of these exist, so it
// serves as the normal teardown and as the error path of a half-finished set-up. The drawing
// forwarders take m_displayMutex and answer RM_ERROR until OsdReady holds, which needs both the
// library and the navigation source.
constexpr RMuint32 kSaverWidth = 1280, kSaverHeight = 720;
constexpr RMuint32 kOsdScalerKind = 0;  // DCCGetScalerModuleID's kind of the OSD scaler
constexpr int kCloseRetries = 50;       // DCCCloseVideoSource answering RM_PENDING

DCCOSDProfile OsdProfile(RMuint32 width, RMuint32 height) {
  DCCOSDProfile p;
  p.samplingMode = 1;
  p.colorMode = 5;
  p.colorFormat = 4;
  p.width = width;
  p.height = height;
  p.colorSpace = 2;
  p.pixelAspectX = 4;
  p.pixelAspectY = 3;
  return p;
}

// Repeats the close while the answer is RM_PENDING, up to kCloseRetries times, and returns the
// last answer. The pointer is cleared whatever that answer was, so a second call on it does
// nothing and returns RM_OK.
RMstatus CloseSource(DCCVideoSource** source) {
  RMstatus status = RM_OK;
  if (!*source) return status;
  for (int i = 0; i < kCloseRetries; ++i) {
    status = DCCCloseVideoSource(*source);
    if (status != RM_PENDING) break;
  }
  *source = nullptr;
  return status;
}

}  // namespace

bool RMkelvaroGuiNavigation::OsdReady() const { return m_gfxInitialized && m_osdSource != nullptr; }

// The size comes from m_screenFormat and not from a parameter. Each zero dimension is replaced on
// its own: 0 x 576 opens 1280 x 576. Once the source is open, a later failure closes it again and
// zeroes the surface, so the caller has nothing to undo.
RMstatus RMkelvaroGuiNavigation::CreateOSDSurface(DCCVideoSource** source, RMuint32* surface, RMuint32 scalerIndex) {
  DCC* dcc = m_owner ? m_owner->GetDCCHandle() : nullptr;
  if (!source || !surface) return RM_ERROR;
  const RMuint32 w = m_screenFormat.width ? m_screenFormat.width : kSaverWidth;
  const RMuint32 h = m_screenFormat.height ? m_screenFormat.height : kSaverHeight;
  const DCCOSDProfile profile = OsdProfile(w, h);
  RMstatus status = DCCOpenOSDVideoSource(dcc, &profile, source);
  if (status != RM_OK) return status;
  // The chain stops at the first failing step and status keeps that step's code. Clearing comes
  // before the source goes on the scaler, so the scaler starts with a cleared surface.
  if ((status = DCCClearOSDVideoSource(*source)) == RM_OK &&
      (status = DCCGetScalerModuleID(dcc, 0, 1, scalerIndex, &m_osdScaler)) == RM_OK &&
      (status = DCCSetSurfaceSource(dcc, m_osdScaler, *source)) == RM_OK &&
      (status = DCCGetOSDVideoSourceInfo(*source, surface)) == RM_OK) {
    return RM_OK;
  }
  CloseSource(source);
  *surface = 0;
  return status;
}

RMstatus RMkelvaroGuiNavigation::EnableOSDSurface(RMuint8 enable) {
  if (!m_osdSource) return RM_ERROR;
  if (!enable) return RM_OK;
  return DCCSetSurfaceSource(m_owner ? m_owner->GetDCCHandle() : nullptr, m_osdScaler, m_osdSource);
}

RMstatus RMkelvaroGuiNavigation::InitDisplay() {
  // Every set-up starts from a released display, so no source is opened twice.
  if (m_osdSource || m_saverSource || m_gfxInitialized) ReleaseDisplay();
  if (m_screenFormat.width == 0 || m_screenFormat.height == 0)
    std::fprintf(stderr, "GUI description without screenFormat: the OSD is made %lu x %lu\n",
                 static_cast<unsigned long>(kSaverWidth), static_cast<unsigned long>(kSaverHeight));
  DCC* dcc = m_owner ? m_owner->GetDCCHandle() : nullptr;
  // 1-2: the screen-saver surface, taken off the scaler again.
  const guiScreenFormatType described = m_screenFormat;
  m_savedScreenWidth = described.width;
  m_savedScreenHeight = described.height;
  // CreateOSDSurface reads m_screenFormat, so the saver size is put there for one call. The
  // described size is restored before the status is looked at, so a failure cannot leave 1280 x
  // 720 behind.
  m_screenFormat.width = RMuint16(kSaverWidth);
  m_screenFormat.height = RMuint16(kSaverHeight);
  RMstatus status = CreateOSDSurface(&m_saverSource, &m_saverSurface, kOsdScalerKind);
  m_screenFormat = described;
  // No release is needed here: CreateOSDSurface has closed its own source and nothing else is up
  // yet.
  if (status != RM_OK) return status;
  // m_osdScaler is filled in by the CreateOSDSurface call above, so this cannot move before it.
  // The saver source stays open; it only leaves the scaler.
  DCCSetSurfaceSource(dcc, m_osdScaler, nullptr);
  // 3: the graphics library, first drawing on the saver surface.
  if ((status = gfxInit(m_rua)) != RM_OK) {
    ReleaseDisplay();
    return status;
  }
  // Set directly after gfxInit succeeds, because ReleaseDisplay calls gfxUnInit only when this
  // flag is set.
  m_gfxInitialized = 1;
  if ((status = gfxSetOSDParams(m_rua, m_saverSurface, RMuint16(kSaverWidth), RMuint16(kSaverHeight))) != RM_OK) {
    ReleaseDisplay();
    return status;
  }
  // 4-6: the navigation OSD stays on the scaler.
  if ((status = CreateOSDSurface(&m_osdSource, &m_osdSurface, kOsdScalerKind)) != RM_OK) {
    ReleaseDisplay();
    return status;
  }
  // The same fallback as in CreateOSDSurface, so that gdata carries the size the surface was
  // really opened with.
  const RMuint32 w = described.width ? described.width : kSaverWidth;
  const RMuint32 h = described.height ? described.height : kSaverHeight;
  gdata.surface = m_osdSurface;
  gdata.width = w;
  gdata.height = h;
  InvokeSetOsdSurfaceSize(w, h);
  m_navigationOsdActive = 1;
  m_initialized = 1;
  // 7-8: the background layer; without a picture the GUI goes on without it.
  if (m_owner) {
    mount_bg_readonly();
    DCCOSDProfile profile = OsdProfile(0, 0);
    RMuint32* picture = m_owner->BackgroundPicture();
    RMstatus loaded = load_bg_picture("/root/bg/background.jpg", picture, &profile);
    // The second path is tried only when the first fails. The scaler and the surface are set up
    // only once a picture is loaded, and a failure in this block does not change the RM_OK answer.
    if (loaded != RM_OK) loaded = load_bg_picture("gui/bitmaps/background.jpg", picture, &profile);
    if (loaded == RM_OK && init_bg_scaler(m_owner->BackgroundScaler()) == RM_OK)
      init_bg_surface(&profile, m_owner->BackgroundSurface());
    umount_bg();
  }
  disable_alpha();
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::ReleaseDisplay() {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  if (m_osdSource) {
    // Has to run before the source is closed: ClearDisplay refuses to work once m_osdSource is
    // null. It locks m_displayMutex again, which the recursive mutex allows.
    ClearDisplay();
    CloseSource(&m_osdSource);
    m_osdSurface = 0;
  }
  if (m_saverSource) {
    CloseSource(&m_saverSource);
    m_saverSurface = 0;
  }
  // The library goes after the sources, since ClearDisplay above still draws through it.
  if (m_gfxInitialized) {
    gfxUnInit(m_rua);
    m_gfxInitialized = 0;
  }
  if (m_owner) {
    uninit_bg_surface(m_owner->BackgroundSurface());
    uninit_bg_picture(m_owner->BackgroundPicture());
  }
  m_bgShown = 0;
  m_navigationOsdActive = 1;
  m_initialized = 0;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SetTVType(RMuint8 type) {
  return OsdReady() ? gfxSetTvType(m_rua, type) : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::StopPictureDisplay() {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  return OsdReady() ? gfxStopPictureDisplay(m_rua) : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::DisplayPicture(const char* file, GFXLib_scaletype scale, RMuint32 background) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  return OsdReady() ? gfxDrawPicture(m_rua, file, scale, background) : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::ResetDisplay(RMuint8 mode) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  if (!OsdReady()) return RM_ERROR;
  SetCurrentObjectDeSelectedAttribute();
  return gfxResetDisplay(m_rua, mode);
}

RMstatus RMkelvaroGuiNavigation::ClearDisplay() {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  if (!OsdReady()) return RM_ERROR;
  SetCurrentObjectDeSelectedAttribute();
  return gfxHideDisplay(m_rua);
}

// The picture is drawn against the current page's own background bitmap, so without a current page
// the call fails.
RMstatus RMkelvaroGuiNavigation::p_DisplayPicture(const char* file, GFXLib_scaletype scale) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!OsdReady() || !page) return RM_ERROR;
  return p_gfxDrawPicture(m_rua, &page->background, file, scale);
}

RMstatus RMkelvaroGuiNavigation::p_DisplayPicture_with_rect(const char* file, GFXLib_scaletype scale, tagRect* rect) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!OsdReady() || !page) return RM_ERROR;
  return p_gfxDrawPicture_with_rect(m_rua, &page->background, file, scale, rect);
}
