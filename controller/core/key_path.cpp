// The key path: SendKey holds upnp_mutex for the whole key; InterpretCommand
// runs its gates, the key filter and the dispatch; the boot check and the
// remote's waiting keys.
#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/dvb.h"
#include "controller/gui_controller.h"
#include "controller/key_filter.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/file_player.h"  // p_run_other_player
#include "player/media_player_iface.h"
#include "rmremote.h"
#include "upnp/rmupnp.h"

RMuint8 p_keyboard_mode = 0;
RMuint8 ifwatchdvb_mode = 0;
// Starts at 1: p_FilterCommand reads 0 as a slide show run by the worker.
RMuint8 p_stop_all = 1;

namespace {

constexpr const char* kLedBlinkPerKey = "3";
constexpr const char* kBootErrorFile = "/upgrade/sys_boot_error.txt";
// At most this many waiting keys are dropped at once: a remote that keeps
// reporting keys cannot hold the key path.
constexpr int kMaxDroppedKeys = 64;
// A file opening that never reports its decoder ends its wait after this
// nominal time.
constexpr std::uint64_t kPrePlayLimitNominalMs = 15000;
// Generic messages.
enum : RMuint32 { kMessageUpnpBusy = 22, kMessagePrePlayBusy = 23, kMessageOtherPlayer = kMessageWait };

// Holds upnp_mutex for the life of a scope, so each return path unlocks it. Copying is deleted
// because a copy would unlock a second time.
struct UpnpLock {
  UpnpLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpLock() { pthread_mutex_unlock(&upnp_mutex); }
  UpnpLock(const UpnpLock&) = delete;
  UpnpLock& operator=(const UpnpLock&) = delete;
};

// Repeats a text three times, as the busy gates print it.
void PrintThrice(const char* text) {
  for (int i = 0; i < 3; ++i) printf("%s\n", text);
}

}  // namespace

// Handlers called from here may send keys again (HandlePower sends STOP):
// upnp_mutex is recursive.
RMstatus RMkelvaroGui::SendKey(RMremoteKey key) {
  UpnpLock lock;
  RMstatus r = InterpretCommand(key);
  // Only RM_KEY_NOT_HANDLED passes the key to the player, whose status then replaces it. A handler
  // that returns RM_OK or RM_ERROR keeps the key from the player.
  if (r == RM_KEY_NOT_HANDLED && m_context->player) r = m_context->player->InterpretCommand(key, nullptr);
  return r;
}

// Never waited for: the blink runs beside the key.
void RMkelvaroGui::BlinkLed(const char* pattern) { m_led.Blink(pattern); }

// The limit is scaled in microseconds and compared in milliseconds. With a scale of one, 15000
// becomes 15000000 and then 15000 again: a wait of exactly 15000 ms still goes on, one of 15001 ms
// has expired.
bool RMkelvaroGui::PrePlayWaitExpired() {
  const std::uint64_t limitMs = kv::ScaledMicros(kPrePlayLimitNominalMs * 1000) / 1000;
  return kv::MonotonicMillis() - m_prePlayStartMs > limitMs;
}

// Starts the wait that InterpretCommand checks with each key. The start time has to be stamped
// along with the flag, or PrePlayWaitExpired would measure from an earlier opening and end the new
// wait too soon.
void RMkelvaroGui::p_HandlePrePlay_job() {
  MediaInfo_reset();
  prePlayWait = 1;
  m_prePlayStartMs = kv::MonotonicMillis();
}

RMstatus RMkelvaroGui::InterpretCommand(RMremoteKey key) {
  // Without a navigation (a failed re-initialisation) the keys go to the
  // player; POWER still works.
  if (!m_pnav) return key == RM_HW_POWER ? HandlePower() : RM_KEY_NOT_HANDLED;
  // The filter may replace the key, so the one read from the remote is kept for the trace and for
  // DispatchKey, which gets both.
  const RMremoteKey asRead = key;
  // Stamped ahead of the gates, so that a key which is refused or only brings back the navigation
  // OSD still counts as use.
  m_pnav->m_lastKeyTime = kv::MonotonicMillis();
  // The key that brings the navigation OSD back is used up by that and does nothing else.
  if (!m_pnav->NavigationOsdActive()) {
    m_pnav->kq_switch_to_navigation_osd(1);
    return RM_OK;
  }
  BlinkLed(kLedBlinkPerKey);
  // The flag is cleared before the work, so a key sent again from inside it cannot start the boot
  // check twice. Keys that piled up meanwhile are dropped, but the present key goes on through the
  // gates.
  if (bootCheckPending) {
    bootCheckPending = 0;
    p_BootCheck();
    p_UpdateSettings();
    p_CleanRemote();
  }
  // While an answer is awaited in file mode, keys are refused and the waiting ones dropped. They
  // pass when the timeout popup has the focus, so that it can be operated.
  if (p_UPNP_lock > 0 && m_playerMode == KELVARO_MODE_FILES &&
      m_pnav->m_currentObject != m_pnav->FixedPopup(FIXED_UPNP_TIMEOUT_POPUP)) {
    p_CleanRemote();
    PrintThrice("reject commands at UPNP mode(waiting response!!)");
    m_pnav->p_GenericEvent(kMessageUpnpBusy);
    return RM_ERROR;
  }
  // Time is checked only when a key arrives. This must come before the busy gate below, which then
  // sees the state p_HandlePrePlay_ok leaves behind.
  if (prePlayWait && !wait_for_user_resume && PrePlayWaitExpired()) {
    printf("pre-Playing wait over 15 s without an answer: ended\n");
    p_HandlePrePlay_ok();
  }
  if (prePlayWait && !wait_for_user_resume) {
    // With repeat on, RETURN and STOP break the wait by stopping the files. RM_ERROR ends the key
    // here, so RETURN does not also leave the page.
    if ((key == RM_HW_RETURN || key == RM_HW_STOP) && repeatMode != 0) {
      printf("accept STOP/EXIT commands at pre-Playing mode\n");
      StopFiles(1);
      return RM_ERROR;
    }
    p_CleanRemote();
    PrintThrice("reject commands at pre-Playing mode(waiting response!!)");
    m_pnav->p_GenericEvent(kMessagePrePlayBusy);
    return RM_ERROR;
  }
  // A key ends the name scrolls of the file list and the video-site list.
  m_pnav->p_reset_scroll_data();
  m_pnav->p_yt_reset_scroll_data();
  // The DVB handler gets the key as read: it branches off before the filter, the on-screen
  // keyboard and the dispatch.
  if (ifwatchdvb_mode) return dvb_HandleKeyboard(key);
  if (p_FilterCommand(&key) == RM_ERROR) {
    if (playerState != MEDIA_PLAYER_CLOSE && p_run_other_player == 1) {
      m_pnav->p_GenericEvent(kMessageOtherPlayer);
    } else {
      printf("invalid key(%d)\n", static_cast<int>(key));
    }
    return RM_ERROR;
  }
  printf("InterpretCommand(%d)->(%d)\n ", static_cast<int>(asRead), static_cast<int>(key));
  // The keyboard takes keys after the filter, so it sees the replaced key, and nothing it handles
  // reaches DispatchKey.
  if (p_keyboard_mode) return m_playerMode == KELVARO_MODE_YOUTUBE ? p_ytHandleKeyboard(key) : p_HandleKeyboard(key);
  CheckNumericInput(key);
  return DispatchKey(key, asRead);
}

// Collects the controller's state in a KeyFilterState, lets FilterKey decide on it, then carries
// out the actions it asks for. The key is changed in place; RM_ERROR tells InterpretCommand to
// drop it.
RMstatus RMkelvaroGui::p_FilterCommand(RMremoteKey* key) {
  if (!key || !m_pnav) return RM_ERROR;
  goUpPending = 0;  // lives from this filter to this key's dispatch only
  // Counted on the key as read, and before the state is collected: if this key opens the popup,
  // FilterKey already sees secretMenu set and the new focus.
  if (CountSecretKey(&secretKeyCount, *key)) p_secret_popup(2);
  KeyFilterState s;
  const RMuint32 page = m_pnav->m_currentPage;
  if (page == m_pnav->ScreenSaverPageIndex()) {
    s.page = FilterPage::ScreenSaver;
  } else if (page == m_pnav->FixedPage(FIXED_SERVER_LIST_PAGE) || page == m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE) ||
             page == m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE)) {
    s.page = FilterPage::FileList;
  } else if (page == m_pnav->FixedPage(FIXED_MAIN_PAGE)) {
    s.page = FilterPage::Main;
  } else {
    s.page = FilterPage::Other;
  }
  s.focused = m_pnav->m_currentObject;
  s.popupFocused = GuiIdBand(s.focused) == GUI_ID_POPUP;
  s.messageBoxPopup = m_pnav->FixedPopup(FIXED_MESSAGE_POPUP);
  s.secretMenu = p_secret_menu != 0;
  s.keyboardMode = p_keyboard_mode != 0;
  s.upnpTimeoutPopup = p_upnp_timeout_popup == 1;
  s.workerSlideShow = p_stop_all == 0;
  s.slideShowState = slideShowState;
  s.instantMenu = p_start_instant_menu != 0;
  s.waitForUserResume = wait_for_user_resume != 0;
  s.videoSiteMode = m_playerMode == KELVARO_MODE_YOUTUBE;
  s.playerState = playerState;
  s.mainSelectType = m_mainSelectType;
  const KeyFilterResult r = FilterKey(s, *key);
  if (r.text[0]) printf("%s\n", r.text);
  // The video-site filter takes over with the key still unchanged; the replacement key, the other
  // actions and the status from FilterKey are not used.
  if (r.actions & FILTER_VIDEO_SITE) return p_ytFilterCommand(key);
  *key = r.key;
  if (r.actions & FILTER_GO_UP) goUpPending = 1;
  // Carried out whatever the status is, so a key that is refused can still have an effect, such as
  // pausing a slide show.
  CarryOutFilterActions(r.actions);
  return r.status;
}

// The actions are bits and may be combined; they run in the order written here. m_pnav must not be
// null, which p_FilterCommand has checked.
void RMkelvaroGui::CarryOutFilterActions(RMuint32 actions) {
  if (actions & FILTER_CLOSE_SECRET_POPUP) p_secret_popup(3);
  if (actions & FILTER_CLEAR_UPNP_TIMEOUT) p_upnp_timeout_popup = 0;
  if (actions & FILTER_LEAVE_SLIDER) {
    m_pnav->RemoveSlider(m_pnav->m_currentObject);
    p_HandleSaveSetting();
    if (m_mainSelectType == GUI_MAIN_SELECT_MUSIC && playerState == MEDIA_PLAYER_PLAY) MediaInfo_reset();
  }
  if (actions & FILTER_SLIDESHOW_INFO) {
    infoShown = !infoShown;
    p_sd_show_info();
  }
  if (actions & FILTER_SLIDESHOW_PAUSE) p_sd_pause_slideshow();
  if (actions & FILTER_SLIDESHOW_RESTART) p_sd_restart_slideshow();
  if (actions & FILTER_SLIDESHOW_STOP) p_sd_stop_slideshow();
  RMmediaPlayerIface* pictures = m_context->player;
  if (actions & (FILTER_PICTURE_PAUSE | FILTER_PICTURE_RESUME)) {
    // If both bits were set, pause would win. The messages appear and saverHold changes even when
    // there is no player.
    const bool pause = (actions & FILTER_PICTURE_PAUSE) != 0;
    if (pictures) pictures->kq_setPause(pause ? 1 : 0);
    saverHold = pause ? 0 : 1;
    m_pnav->m_lastKeyTime = kv::MonotonicMillis();
    if (pause) {
      m_pnav->p_GenericEvent_Keep(32, 1);
    } else {
      m_pnav->p_GenericEvent(33);
    }
  }
  if ((actions & (FILTER_PICTURE_PREVIOUS | FILTER_PICTURE_NEXT)) && pictures) {
    pictures->RequestPicture((actions & FILTER_PICTURE_PREVIOUS) ? RMmediaPlayerIface::kPictureRequestPrevious
                                                                 : RMmediaPlayerIface::kPictureRequestNext);
  }
  if (actions & FILTER_PICTURE_SLIDESHOW) {
    if (pictures) pictures->kq_push_pull_model_reset(1);
    m_pnav->p_GenericEvent(33);
  }
  if (actions & FILTER_DROP_WAITING_KEYS) p_CleanRemote();
}

// The same three pages that p_FilterCommand reports as FilterPage::FileList; a list page added to
// one test belongs in the other too.
bool RMkelvaroGui::OnFileListPage() const {
  if (!m_pnav) return false;
  const RMuint32 page = m_pnav->m_currentPage;
  return page == m_pnav->FixedPage(FIXED_SERVER_LIST_PAGE) || page == m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE) ||
         page == m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE);
}

// The format is handed to printf with a single int, so it may hold one integer conversion at most.
// The caller must have checked m_pnav.
RMstatus RMkelvaroGui::RejectKey(const char* format) {
  m_pnav->p_GenericEvent(kMessageNotNow);
  printf(format, static_cast<int>(m_mainSelectType));
  return RM_ERROR;
}

RMstatus RMkelvaroGui::p_BootCheck() {
  printf("p_BootCheck(): Boot Status Checking!\n");
  FILE* f = std::fopen(kv::DevicePath(kBootErrorFile).c_str(), "r");
  // No error file means nothing to report, and the setup page is not opened.
  if (!f) return RM_OK;
  HandleSetup();
  char line[32];
  // One code to a line: "12" shows message 12. The message popup is hidden after each code, and
  // the upgrade popup opens once all of them have been read.
  while (std::fgets(line, sizeof line, f)) {
    const int code = std::atoi(line);
    printf("Boot Error Code=%d\n", code);
    p_ShowMessage(kMessageCaption, code, kMessageSeconds);
    if (m_pnav) ShowPopup(m_pnav->FixedPopup(FIXED_MESSAGE_POPUP), 0);
  }
  std::fclose(f);
  if (m_pnav) ShowPopup(m_pnav->FixedPopup(FIXED_UPGRADE_POPUP), 1);
  return RM_OK;
}

// The keyboard as the remote leaves the handle null: nothing waits then.
void RMkelvaroGui::p_CleanRemote() {
  RMremote* remote = m_context->remote;
  if (!remote) return;
  // Availability is asked before each read, so every read takes a key that is already there.
  for (int i = 0; i < kMaxDroppedKeys && RMFremoteSymbolAvailable(remote); ++i) RMFremoteWaitSymbol(remote, 0);
}

RMbool RMkelvaroGui::p_if_there_is_Remote() {
  RMremote* remote = m_context->remote;
  if (!remote || !RMFremoteSymbolAvailable(remote)) return 0;
  // The waiting key is taken from the remote whatever it is: one other than SELECT gives 0 and is
  // lost to the key path.
  return RMFremoteWaitSymbol(remote, 0) == RM_HW_SELECT ? 1 : 0;
}

// The hidden service popup shown (2) and hidden (3); command 947 runs its
// items (p_secret_function).
RMstatus RMkelvaroGui::p_secret_popup(RMuint8 mode) {
  printf("p_secret_popup(%d)\n", static_cast<int>(mode));
  if (!m_pnav) return RM_ERROR;
  const RMuint32 popup = m_pnav->FixedPopup(FIXED_SECRET_FUNC_POPUP);
  if (mode == 2) {
    // The flag is set here and cleared on hiding, because p_FilterCommand tells the filter from it
    // that the popup is open.
    p_secret_menu = 1;
    return ShowPopup(popup, 1);
  }
  if (mode == 3) {
    p_secret_menu = 0;
    return ShowPopup(popup, 0);
  }
  return RM_ERROR;
}
