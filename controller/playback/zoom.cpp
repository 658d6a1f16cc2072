// Zoom and pan: a window of the decoder's 4096-unit square, one level of
// 1024 units smaller per step, moved in steps of 512.
#include <cstdio>

#include "controller/playback_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"

namespace {

// Drives the decoder's scaler with a square window described by a level and by x and y steps.
// HandleZoom calls ZoomVideo for the next level and shows the outcome, PanVideo moves the window
// at the present level, and ResetZoom returns to the full picture. Zooming and panning both go
// through ApplyZoomWindow, and the stored level and steps change only after the decoder has
// accepted the window, so a refused one leaves them as they were.
constexpr RMuint32 kScalerModule = 6;
constexpr int kSquare = 4096, kLevelUnits = 1024, kStepUnits = 512, kPositionModulo = 128;
constexpr RMuint8 kDeepestLevel = 3;
enum : RMuint32 { kLeft = 0, kUp = 1, kRight = 2, kDown = 3 };

// Level 0 gives 4096, the whole square; levels 1, 2 and 3 give 3072, 2048 and 1024. A level 4
// would have no size left.
int WindowSize(RMuint8 level) { return (4 - int(level)) * kLevelUnits; }
int Position(RMuint8 step) { return (int(step) % kPositionModulo) * kStepUnits; }

}  // namespace

// Does not test the decoder: ZoomVideo and PanVideo do so before they call.
RMstatus PlaybackPart::ApplyZoomWindow(RMuint8 level, RMuint8 x, RMuint8 y) {
  const int size = WindowSize(level);
  return m_context->decoder->ScaleDisplay(kScalerModule, RMuint16(Position(x)), RMuint16(Position(y)),
                                          RMuint16(size), RMuint16(size));
}

RMstatus PlaybackPart::ZoomVideo(RMuint8 step) {
  if (!m_context->decoder) return RM_ERROR;
  RMuint8 level = 0, x = 0, y = 0;
  // At the deepest level the zeros above stand, so one more zoom returns to the full picture.
  if (step != 0 && zoomLevel < kDeepestLevel) {
    if (zoomForbidden) {
      if (m_pnav) m_pnav->p_GenericEvent(kMessageNotNow);
      return RM_ERROR;
    }
    level = RMuint8(zoomLevel + 1);
    // One 512 step on each axis offsets half of the 1024 units lost, which keeps the centre: 512 +
    // 3072 / 2 = 2048.
    x = RMuint8(zoomX + 1);
    y = RMuint8(zoomY + 1);
  }
  const RMstatus status = ApplyZoomWindow(level, x, y);
  if (status != RM_OK) return status;
  zoomLevel = level;
  zoomX = x;
  zoomY = y;
  zoomActive = level != 0 ? 1 : 0;
  return RM_OK;
}

RMstatus PlaybackPart::ResetZoom() { return ZoomVideo(0); }

// The window's end is reckoned in int: a position of 127 steps would wrap
// a 16-bit sum below 4096.
RMstatus PlaybackPart::PanVideo(RMuint32 direction) {
  if (!m_context->decoder || !zoomActive) return RM_ERROR;
  RMuint8 x = zoomX, y = zoomY;
  switch (direction) {
    // At the left or top edge the step stays 0 and the same window is sent again; beyond the right
    // or bottom edge the test below refuses.
    case kLeft: if (x > 0) --x; break;
    case kUp: if (y > 0) --y; break;
    case kRight: ++x; break;
    case kDown: ++y; break;
    default: return RM_ERROR;
  }
  const int size = WindowSize(zoomLevel);
  if (Position(x) + size > kSquare || Position(y) + size > kSquare) return RM_ERROR;
  const RMstatus status = ApplyZoomWindow(zoomLevel, x, y);
  if (status != RM_OK) return status;
  zoomX = x;
  zoomY = y;
  return RM_OK;
}

RMstatus PlaybackPart::HandleZoom() {
  if (playerState == MEDIA_PLAYER_STOP || playerState == MEDIA_PLAYER_CLOSE) return RM_ERROR;
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) return RM_ERROR;
  const RMstatus status = ZoomVideo(1);
  if (status != RM_OK || !m_pnav) return status;
  char text[8];
  if (zoomLevel == 0) std::snprintf(text, sizeof text, "OFF");
  else std::snprintf(text, sizeof text, "%02u", unsigned(zoomLevel));
  m_pnav->DisplayEvent("OnZoom", 1, TIMER_EVENT, 1, text, 160, 8, 100, 40, 0, 20);
  return RM_OK;
}
