// The screen saver: the 1280 x 720 surface on the OSD scaler, with the
// saver page's first bitmap moved to a random place each step. The timing
// is the controller's (one step every 5 s while it runs).
#include "common/time_scale.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "rmdisplay.h"

// The key time in the clock the saver's check reads.
void RMkelvaroGuiNavigation::kq_update_last_key_tick() { m_lastKeyTime = kv::MonotonicMillis(); }

void RMkelvaroGuiNavigation::kq_switch_to_screensaver_osd(RMuint8 switchScaler) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  gdata.surface = m_saverSurface;
  gdata.width = m_saverWidth;
  gdata.height = m_saverHeight;
  m_savedGdataBytes[0] = gdata.outputMode[0];
  m_savedGdataBytes[1] = gdata.outputMode[1];
  InvokeSetOsdSurfaceSize(m_saverWidth, m_saverHeight);
  m_screenFormat.width = RMuint16(m_saverWidth);
  m_screenFormat.height = RMuint16(m_saverHeight);
  InvokeSetOutputSurface(m_rua);
  const RMuint32 saverPage = ScreenSaverPageIndex();
  if (!switchScaler) {
    DisplayPageBitmaps(saverPage);
    return;
  }
  if (m_navigationOsdActive != 1) return;
  DCC* dcc = m_owner ? m_owner->GetDCCHandle() : nullptr;
  disable_alpha();
  DCCSetSurfaceSource(dcc, m_osdScaler, nullptr);
  DisplayPageBitmaps(saverPage);
  DCCSetSurfaceSource(dcc, m_osdScaler, m_saverSource);
  InvokeDoTVRatio(m_rua, 1);
  m_navigationOsdActive = 0;
}

void RMkelvaroGuiNavigation::kq_switch_to_navigation_osd(RMuint8 restore) {
  RMuint32 scaler = 0, surface = 0, picture = 0;
  if (m_owner) {
    scaler = m_owner->BackgroundScaler();
    surface = *m_owner->BackgroundSurface();
    picture = *m_owner->BackgroundPicture();
  }
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  const RMuint32 w = m_savedScreenWidth ? m_savedScreenWidth : m_saverWidth;
  const RMuint32 h = m_savedScreenHeight ? m_savedScreenHeight : m_saverHeight;
  gdata.surface = m_osdSurface;
  gdata.width = w;
  gdata.height = h;
  gdata.outputMode[0] = m_savedGdataBytes[0];
  gdata.outputMode[1] = m_savedGdataBytes[1];
  InvokeSetOsdSurfaceSize(w, h);
  m_screenFormat.width = RMuint16(m_savedScreenWidth);
  m_screenFormat.height = RMuint16(m_savedScreenHeight);
  InvokeSetOutputSurface(m_rua);
  if (!restore || m_navigationOsdActive != 0) return;
  if (m_bgShown == 1) display_bg(scaler, surface, picture);
  DCC* dcc = m_owner ? m_owner->GetDCCHandle() : nullptr;
  DCCSetSurfaceSource(dcc, m_osdScaler, nullptr);
  DCCSetSurfaceSource(dcc, m_osdScaler, m_osdSource);
  InvokeDoTVRatio(m_rua, gdata.tvRatio);
  m_navigationOsdActive = 1;
}

RMstatus RMkelvaroGuiNavigation::ScreenSaver() {
  const RMuint32 saverPage = ScreenSaverPageIndex();
  if (saverPage >= m_nbOsdPages || !m_osdPages[saverPage]) return RM_OK;
  guiOsdPageType* page = m_osdPages[saverPage];
  // The random place is asked before the lock: the controller is never
  // called with m_displayMutex held.
  RMuint16 bw = 0, bh = 0;
  bool move = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
    if (m_navigationOsdActive == 1) {
      kq_switch_to_screensaver_osd(1);
    } else {
      kq_switch_to_screensaver_osd(0);
    }
    move = page->nbBitmaps > 0 && page->bitmaps[0] &&
           gfxGetBitmapDimensions(m_rua, &page->bitmaps[0]->bitmap, &bw, &bh) == RM_OK;
    kq_switch_to_navigation_osd(0);
  }
  if (move && m_owner) {
    // A bitmap as wide (or high) as the screen, or wider, stays at 0.
    const RMint32 rangeX = RMint32(m_saverWidth) - RMint32(bw);
    const RMint32 rangeY = RMint32(m_saverHeight) - RMint32(bh);
    const RMuint32 x = rangeX > 0 ? m_owner->GetRandomValue(rangeX) : 0;
    const RMuint32 y = rangeY > 0 ? m_owner->GetRandomValue(rangeY) : 0;
    std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
    page->bitmaps[0]->bitmap.x = RMuint16(x);
    page->bitmaps[0]->bitmap.y = RMuint16(y);
  }
  return RM_OK;
}
