// The GUI timers: one-shot, in ticks of 100 ms. A thread counts them down
// and queues the ids of expired ones; Update takes the ids off the queue
// and runs each timer's action on the main thread.
//
// Each timer is an atomic word: SetTimer stores, KillTimer stores 0 and
// the thread decrements by compare-exchange, so an arm racing a tick is
// never lost (it loses at most that one tick).
#include <cstdint>
#include <cstdio>

#include "common/time_scale.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_mutex.h"

namespace {

constexpr std::uint64_t kTickMicros = 100000;
constexpr RMguiTimerType kTimersUsed = 24;

std::atomic<bool> g_manualTicks{false};

enum class Arm { Refused, Given, GivenOrDefault, Always };
struct TimerArming {
  Arm arm;
  RMuint32 ticks;  // the default or the fixed time
};

// How SetTimer arms each id in use.
constexpr TimerArming kArming[kTimersUsed] = {
    {Arm::Refused, 0},          // 0
    {Arm::GivenOrDefault, 20},  // 1 TIMER_EVENT
    {Arm::Always, 50},          // 2 TIMER_SLIDER
    {Arm::Always, 50},          // 3 TIMER_SLIDESHOW
    {Arm::GivenOrDefault, 100}, // 4 TIMER_POPUP_HIDE
    {Arm::Always, 20},          // 5 TIMER_POPUP_NEXT
    {Arm::Refused, 0},          // 6
    {Arm::Given, 0},            // 7 TIMER_MEDIA
    {Arm::Always, 100},         // 8 TIMER_RESOLUTION
    {Arm::Refused, 0},          // 9
    {Arm::Refused, 0},          // 10
    {Arm::Refused, 0},          // 11
    {Arm::Always, 50},          // 12 TIMER_SAVESETTINGS
    {Arm::Refused, 0},          // 13
    {Arm::Always, 30},          // 14 TIMER_NUMERIC
    {Arm::Given, 0},            // 15 TIMER_POPUP
    {Arm::Given, 0},            // 16 TIMER_STARTPAGE
    {Arm::Given, 0},            // 17 TIMER_FRONTPANEL
    {Arm::Given, 0},            // 18 TIMER_SCHEDULED_POPUP
    {Arm::GivenOrDefault, 150}, // 19 TIMER_UPNP
    {Arm::Given, 0},            // 20 TIMER_UPNP_CLEAN_JOB
    {Arm::Given, 0},            // 21 TIMER_SCROLL_LIST
    {Arm::Given, 0},            // 22 TIMER_SCROLL_FILE
    {Arm::Always, 5},           // 23 TIMER_DVB
};


}  // namespace

void GuiTimersManualTicks(bool manual) { g_manualTicks = manual; }

RMstatus RMkelvaroGui::SetTimer(RMguiTimerType id, RMuint32 ticks) {
  if (m_context->standbyRequest || id >= kTimersUsed) return RM_ERROR;
  const TimerArming& a = kArming[id];
  switch (a.arm) {
    case Arm::Refused: return RM_ERROR;
    case Arm::Given: break;
    case Arm::GivenOrDefault:
      if (ticks == 0) ticks = a.ticks;
      break;
    case Arm::Always: ticks = a.ticks; break;
  }
  m_timers[id].store(ticks);
  return RM_OK;
}

// A queued id stays queued: its action kills the timer again first.
RMstatus RMkelvaroGui::KillTimer(RMguiTimerType id, RMuint8 all) {
  if (all) {
    for (auto& t : m_timers) t.store(0);
  } else if (id < kTimerCount) {
    m_timers[id].store(0);
  }
  return RM_OK;
}

void RMkelvaroGui::TickTimers() {
  for (RMguiTimerType id = 0; id < kTimerCount; ++id) {
    RMuint32 left = m_timers[id].load();
    while (left != 0 && !m_timers[id].compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) QueueTimerCommand(id);
  }
}

void* RMkelvaroGui::TimerThreadEntry(void* controller) {
  auto* gui = static_cast<RMkelvaroGui*>(controller);
  while (!gui->m_exitTimerThread) {
    kv::SleepNominalMicros(kTickMicros);
    if (!g_manualTicks && !gui->m_exitTimerThread) gui->TickTimers();
  }
  return nullptr;
}

// A full queue refuses the id: that expiry is lost.
RMstatus RMkelvaroGui::QueueTimerCommand(RMguiTimerType id) {
  std::lock_guard<std::mutex> lock(m_timerQueueLock);
  if (!m_timerQueue) return RM_ERROR;
  return RMInsertLastCoreQueue(m_timerQueue, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

// Only the ids queued when the pass began: an action that re-arms its timer
// for 1 tick runs again on a later pass, not in this one.
void RMkelvaroGui::RunExpiredTimers() {
  RMuint8 pending;
  {
    std::lock_guard<std::mutex> lock(m_timerQueueLock);
    if (!m_timerQueue) return;
    pending = RMuint8(RMGetCountCoreQueue(m_timerQueue));
  }
  for (RMuint8 i = 0; i < pending; ++i) {
    void* item = nullptr;
    RMstatus removed;
    {
      std::lock_guard<std::mutex> lock(m_timerQueueLock);
      removed = m_timerQueue ? RMRemoveFirstCoreQueue(m_timerQueue, &item) : RM_ERROR;
    }
    if (removed == RM_OK) HandleTimerTimeout(static_cast<RMguiTimerType>(reinterpret_cast<std::uintptr_t>(item)));
  }
}

RMstatus RMkelvaroGui::HandleTimerTimeout(RMguiTimerType id) {
  if (!initialised || id >= kTimersUsed) return RM_ERROR;
  KillTimer(id, 0);
  const bool popupFocused = m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP;
  switch (id) {
    case TIMER_EVENT:
      RemoveEventBitmap();
      return RestoreNonTimedEvent();
    case TIMER_SLIDER:
      std::printf("HandleTimerTimeout, timer:(TIMER_SLIDER)\n");
      if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_SLIDER) m_pnav->RemoveSlider(m_pnav->m_currentObject);
      return p_UpdateMusicStatus();
    case TIMER_SLIDESHOW:
      std::printf("HandleTimerTimeout, timer:(TIMER_SLIDESHOW)\n");
      return StopAVFile();
    case TIMER_POPUP_HIDE:
      return popupFocused ? ShowPopup(m_pnav->m_currentObject, 0) : RM_OK;
    case TIMER_POPUP_NEXT:
      if (popupFocused) ShowPopup(m_pnav->m_currentObject, 0);
      return PlayNextFile(0);
    case TIMER_MEDIA:
      if (m_pnav) m_pnav->ResetDisplay(0);
      return PlayNextMediaFile(0);
    case TIMER_RESOLUTION:
      return p_RestorePreviousResolution();
    case TIMER_SAVESETTINGS:
      std::printf("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)\n");
      p_HandleSaveSetting();
      return RM_OK;
    case TIMER_NUMERIC:
      ResetNumericInput();
      return RM_OK;
    case TIMER_POPUP:
      return RemoveTimedPopup();
    case TIMER_STARTPAGE:
      return m_settings.languageSet ? DisplayMainPage() : DisplayInitLangPage();
    case TIMER_FRONTPANEL:
      return RM_OK;
    case TIMER_SCHEDULED_POPUP:
      return ShowScheduledPopup();
    case TIMER_UPNP: {
      // p_UPNP_lock changes on the UPnP thread under upnp_mutex.
      pthread_mutex_lock(&upnp_mutex);
      std::printf("HandleTimerTimeout() TIMER_UPNP\n");
      if (p_UPNP_lock > 0 && m_pnav) {
        p_upnp_timeout_popup = 1;
        m_pnav->p_DisplayPopup_transp(m_pnav->FixedPopup(FIXED_UPNP_TIMEOUT_POPUP), 1);
      }
      pthread_mutex_unlock(&upnp_mutex);
      return RM_OK;
    }
    case TIMER_UPNP_CLEAN_JOB:
      std::printf("HandleTimerTimeout() TIMER_UPNP_CLEAN_JOB\n");
      p_remove_ignore_upnp();
      return RM_OK;
    case TIMER_SCROLL_LIST:
      p_scroll_filename_running();
      return RM_OK;
    case TIMER_SCROLL_FILE:
      std::printf("HandleTimerTimeout() YT TIMER_SCROLL_FILE\n");
      p_yt_scroll_filename_running();
      return RM_OK;
    case TIMER_DVB:
      std::printf("HandleTimerTimeout() TIMER_DVB\n");
      HideWatchDVBTable();
      return RM_ERROR;
    default:
      return RM_ERROR;
  }
}
