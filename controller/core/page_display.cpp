// Pages and message boxes the controller puts on the screen: a page by id,
// the OSD brought back after playback, the splash, main and first-start
// language pages, the server-down report and numbered message boxes.
#include <cstdio>

#include "common/time_scale.h"
#include "controller/command_helpers.h"
#include "controller/gui_core.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

constexpr RMuint32 kNoPage = 0xFFFFFFFFu;
constexpr RMuint64 kMessageWaitStep = 50000u;  // nominal microseconds

// A locale message without its line end.
void MessageText(const char* text, char* out, std::size_t size) {
  std::snprintf(out, size, "%s", text ? text : "");
  filter_next_line_symbol(out);
}

}  // namespace

RMstatus GuiCore::ShowPage(RMuint32 pageId) {
  if (!initialised || !m_pnav) return RM_ERROR;
  const RMuint32 setup = m_pnav->FixedPage(FIXED_SETUP_PAGE);
  if (m_pnav->m_currentPage == setup && pageId != setup) scrollOn = 0;
  return m_pnav->DisplayPage(pageId);
}

RMstatus GuiCore::RestoreOsd(RMuint8 toMain) {
  if (!m_pnav) return RM_ERROR;
  m_pnav->EnableOSDSurface(1);
  m_pnav->ResetDisplay(0);
  m_pnav->SetCurrentObjectDeSelectedAttribute();
  if (!toMain) return ShowPage(m_pnav->m_currentPage);
  SetPlayerMode(KELVARO_MODE_MAIN);
  return ShowPage(m_pnav->FixedPage(FIXED_MAIN_PAGE));
}

// Without a navigation, or away from the main mode, there is no main page
// to show.
RMstatus GuiCore::DisplayMainPage() {
  if (!m_pnav || m_playerMode != KELVARO_MODE_MAIN) return RM_ERROR;
  return ShowPage(m_pnav->FixedPage(FIXED_MAIN_PAGE));
}

RMstatus GuiCore::DisplayInitLangPage() {
  if (!m_pnav || m_playerMode != KELVARO_MODE_MAIN) return RM_ERROR;
  return ShowPage(m_pnav->FixedPage(FIXED_INIT_LANG_PAGE));
}

// The splash page stays until the start timer's first tick, whose action
// shows the main or the first-start language page.
RMstatus GuiCore::DisplaySplash() {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 splash = m_pnav->FixedPage(FIXED_SPLASH_PAGE);
  if (splash == kNoPage) return m_settings.languageSet ? DisplayMainPage() : DisplayInitLangPage();
  if (ShowPage(splash) != RM_OK) return DisplayMainPage();
  SetTimer(TIMER_STARTPAGE, 1);
  return RM_OK;
}

RMstatus GuiCore::RestoreNonTimedEvent() {
  if (!m_pnav) return RM_ERROR;
  if (playerState == MEDIA_PLAYER_PAUSE) return p_ShowMediaInfoPopup(MEDIA_PLAYER_PAUSE);
  if (muted) return m_pnav->p_GenericEvent_Keep(kMessageMuted, 1);
  return RM_OK;
}

RMstatus GuiCore::ShowServerDownMessage() { return p_ShowServerDownMessage(RMUPNP_CODE_SERVER_DOWN); }

RMstatus GuiCore::p_ShowServerDownMessage(int code) {
  serverDown = 0;
  if (m_pnav && !m_pnav->OsdVisible()) RestoreOsd(0);
  return p_Handle_UPNP_response(code);
}

RMstatus GuiCore::p_ShowMessage(int caption, int body, int seconds) {
  if (!m_pnav) return RM_ERROR;
  char captionText[512];
  char bodyText[512];
  MessageText(m_pnav->p_LocaleMessage(RMuint32(caption)), captionText, sizeof captionText);
  MessageText(m_pnav->p_LocaleMessage(RMuint32(body)), bodyText, sizeof bodyText);
  return p_ShowMessageText(captionText, bodyText, seconds);
}

RMstatus GuiCore::p_ShowMessageText(const char* captionText, const char* bodyText, int seconds) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 box = m_pnav->FixedPopup(FIXED_MESSAGE_POPUP);
  m_pnav->p_DisplayPopup_transp(box, 0);
  const RMstatus status = m_pnav->DisplayMessageBox(box, captionText, bodyText, 0, 0);
  // The box stays for its time, in short steps so that a stopping program
  // does not wait for it.
  for (RMuint64 left = seconds > 0 ? RMuint64(seconds) * kv::kMicrosPerSecond : 0; left > 0 && !m_stopping.load();) {
    const RMuint64 step = left < kMessageWaitStep ? left : kMessageWaitStep;
    kv::SleepNominalMicros(step);
    left -= step;
  }
  return status;
}

// The navigation's media information and setup labels, the controller's way:
// nothing without a navigation.
RMstatus GuiCore::p_ShowMediaInfoPopup(RMuint32 state) {
  if (!m_pnav) return RM_ERROR;
  const bool fast = state == MEDIA_PLAYER_FAST_FORWARD || state == MEDIA_PLAYER_FAST_REWIND;
  return m_pnav->p_ShowMediaInfoPopup(state, fast ? RMuint32(RMint32(fastSpeed.load())) : 0, 0);
}

RMstatus GuiCore::MediaInfo_reset() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->MediaInfo_reset();
  return RM_OK;
}

RMstatus GuiCore::p_UpdateMusicStatus() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->p_UpdateMusicStatus();
  return RM_OK;
}

RMstatus GuiCore::p_UpdateSettings() { return m_pnav ? m_pnav->p_UpdateSettings() : RM_ERROR; }
