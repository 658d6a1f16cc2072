// The controller object and its lifecycle: construction with the timer
// queue and thread, Initialize/ReInitialize/Close, power, PLAY and the
// player mode.
#include "controller/gui_controller.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "common/mount.h"
#include "controller/bt_downloads.h"
#include "controller/main_selection.h"
#include "controller/media_folders.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"
#include "player/media_player_iface.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_mutex.h"

// Builds the controller, loads its GUI description and takes both down again, with power, PLAY and
// mode changes in between. The constructor makes the timer queue and thread, and Initialize must
// then succeed before timers act. Later loads go through ReInitialize, which keeps the timers,
// while Close ends them for good. A null m_pnav is a valid state in between, so the methods test
// it before use. This pointer gives code outside the class the current controller.
RMkelvaroGui* g_gui = nullptr;

// Null before a controller exists and after the current one is destroyed, so callers must be ready
// for that.
SourcesPart* CurrentSources() { return g_gui; }
pthread_mutex_t upnp_mutex;

namespace {

constexpr RMuint32 kTimerQueueSize = 32;
// A writable array rather than a string constant, because ReInitialize takes a pointer to
// non-const bytes.
char kGuiDescription[] = "gui/kelvaro.xml";

}  // namespace

// Made once for the process; nothing destroys it.
void upnp_mutex_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive, so a thread already holding the mutex can take it again; the TIMER_UPNP action,
    // for one, holds it while it shows a popup.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&upnp_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  });
}

RMkelvaroGui::RMkelvaroGui(typeKelvaroContext* ctx) {
  m_context = ctx;
  if (ctx->decoder) m_ruaInstance = ctx->decoder->GetRUAInstance();
  InitRandomNumberGeneration();
  m_guiContext = {this, m_ruaInstance};
  m_pnav = nullptr;
  g_gui = this;
  ctx->playerHost = this;
  // The queue is made before the thread that inserts into it. A failure of either is not reported
  // here; Initialize tests both and refuses to start.
  m_timerQueue = RMCreateCoreQueue(kTimerQueueSize);
  m_timerThread = RMCreateThread("GuiTimerThread", TimerThreadEntry, this);
  upnp_mutex_init();
  if (DCC* dcc = GetDCCHandle()) DCCGetScalerModuleID(dcc, 0, 1, 2, &m_scalerModuleId);
}

RMkelvaroGui::~RMkelvaroGui() {
  UnmountCDROM();
  Close();
  // A newer controller may have taken over these pointers, so they are cleared only while they
  // still name this one.
  if (g_gui == this) g_gui = nullptr;
  if (m_context->playerHost == this) m_context->playerHost = nullptr;
}

void GuiCore::UnmountCDROM() { kv::Unmount(kDiscMount); }

void RMkelvaroGui::InitVars() {
  playerState = MEDIA_PLAYER_CLOSE;
  m_sortMode = 1;
  bootCheckPending = 1;
  p_secret_menu = 0;
  p_start_instant_menu = 0;
  wait_for_user_resume = 0;
  prePlayWait = 0;
  p_upnp_timeout_popup = 0;
  muted = 0;
  scrollOn = 0;
  scrollSpeed = 3;
  zoomActive = 0;
  serverDown = 0;
  updateFlags = 0;
  codecLogoShown = 0;
  streamInfo = 0;
  streamInfoMissing = 0;
  fileInfo = typeKelvaroFileInfo{};
  fastSpeed = 0;
  saverHold = 0;
  resumePossible = 0;
  mediaServerName[0] = '\0';
  ResetNumericInput();
  // Disarms all timers, but ids that have already expired stay in the queue and still run.
  KillTimer(0, 1);
  p_load_video_record();
  cache_init();
}

RMstatus RMkelvaroGui::Initialize(RMuint8* xmlPath) {
  if (initialised) return ReInitialize(xmlPath);
  if (!xmlPath) return RM_ERROR;
  // Also the outcome after Close, which gives up queue and thread: a controller whose first
  // Initialize failed in loading cannot be initialised again.
  if (!m_timerQueue || !m_timerThread) {
    std::printf("Initialize(): no GUI timers (queue %s, thread %s)\n", m_timerQueue ? "ok" : "missing",
                m_timerThread ? "ok" : "missing");
    return RM_ERROR;
  }
  InitVars();
  m_pnav = new (std::nothrow) RMkelvaroGuiNavigation(&m_guiContext);
  if (!m_pnav) return RM_ERROR;
  InstallPreviewHooks();
  std::printf("Reading XML file\n");
  RMstatus status = m_pnav->Init(reinterpret_cast<const char*>(xmlPath));
  if (status == RM_OK && !m_pnav->Initialized()) status = RM_ERROR;
  if (status != RM_OK) {
    Close();
    return status;
  }
  m_pnav->GetScreenFormat(&m_screenFormat);
  p_ytInstallHooks();
  // From here expired timers are acted on and another Initialize becomes a ReInitialize. It is set
  // before the settings are read, so the Close below also clears the ISO play list.
  initialised = 1;
  // Without "/etc/SETUP" the player cannot start.
  if (RetrievePlayerSettings() != RM_OK) {
    Close();
    return RM_ERROR;
  }
  DisplaySplash();
  m_pnav->MakeVideoOutCommandList();
  BT_sys_conf_init(this);
  return RM_OK;
}

// A failure leaves the controller without a navigation but with its
// timers: keys go on to the player, and the next call builds a new one.
RMstatus RMkelvaroGui::ReInitialize(RMuint8* xmlPath) {
  InitVars();
  if (!xmlPath) return RM_ERROR;
  const char* path = reinterpret_cast<const char*>(xmlPath);
  RMstatus status;
  if (m_pnav) {
    status = m_pnav->ReInit(path);
  } else {
    m_pnav = new (std::nothrow) RMkelvaroGuiNavigation(&m_guiContext);
    InstallPreviewHooks();
    status = m_pnav ? m_pnav->Init(path) : RM_ERROR;
  }
  if (status == RM_OK && !m_pnav->Initialized()) status = RM_ERROR;
  if (status == RM_OK) status = m_pnav->GetScreenFormat(&m_screenFormat);
  if (status != RM_OK) {
    std::printf("ReInitialize(): the GUI description failed (%d), running without it\n", int(status));
    ReleaseNavigation();
    return status;
  }
  p_ytInstallHooks();
  // The fresh description knows nothing of the stored TV type, so it is applied again.
  SetTVType(m_settings.tvType);
  SetPlayerMode(KELVARO_MODE_MAIN);
  return RM_OK;
}

void RMkelvaroGui::ReleaseNavigation() {
  delete m_pnav;
  // Deleting null is harmless, but a pointer left dangling would pass the null tests of the other
  // methods.
  m_pnav = nullptr;
}

void RMkelvaroGui::BeginStop() { m_stopping.store(true); }

// The queue pointer is taken out under the lock the timer thread inserts
// under, and freed once the thread has ended. Safe to call twice.
RMstatus RMkelvaroGui::Close() {
  StopPictureServices();
  BT_sys_conf_cleanup(this);
  if (initialised) ClearIsoPlayList();
  RMcoreQueue queue;
  {
    std::lock_guard<std::mutex> lock(m_timerQueueLock);
    queue = m_timerQueue;
    m_timerQueue = nullptr;
  }
  // The flag must be set before the wait, or the thread would never leave its loop. The wait
  // happens outside the queue lock, since the thread takes that lock to queue an id and holding it
  // here could block both. The thread may first finish its current 100 ms sleep.
  m_exitTimerThread = 1;
  if (m_timerThread) {
    RMWaitForThreadToFinish(m_timerThread);
    m_timerThread = nullptr;
  }
  if (queue) RMDeleteCoreQueue(queue);
  ReleaseNavigation();
  initialised = 0;
  return RM_OK;
}

RMstatus RMkelvaroGui::HandlePower() {
  p_StopBGMusic(0);
  kq_RMupnp_close_socket();
  kq_ResetUpnpTrace();
  if (playerState != MEDIA_PLAYER_STOP && playerState != MEDIA_PLAYER_CLOSE) SendKey(RM_HW_STOP);
  // SetTimer refuses while this is set, so it comes before KillTimer: no timer can be armed again
  // once all are cleared.
  m_context->standbyRequest = 1;
  KillTimer(0, 1);
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  // A WMV-HD menu has replaced the player's own pages, so the built-in description is loaded back
  // before standby.
  if (m_pnav && m_pnav->m_wmvhdMode) ReInitialize(reinterpret_cast<RMuint8*>(kGuiDescription));
  SetPlayerMode(KELVARO_MODE_MAIN);
  return RM_OK;
}

// On wake-up a controller left without a navigation builds it again.
void RMkelvaroGui::p_HandlePower_resume() {
  std::printf("p_HandlePower_resume()\n");
  if (initialised && !m_pnav && ReInitialize(reinterpret_cast<RMuint8*>(kGuiDescription)) == RM_OK) {
    DisplayMainPage();
  }
  p_LoadSettings();
  p_UpdateSettings();
  p_CleanRemote();
}

RMstatus RMkelvaroGui::HandlePlay() {
  if (playerState == MEDIA_PLAYER_PLAY) {
    if (m_mainSelectType == kSelectVideo) {
      MediaInfo_reset();
      p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
    }
    return RM_ERROR;
  }
  if (m_pnav && m_pnav->m_currentPage == m_pnav->FixedPage(FIXED_SETUP_PAGE)) HandleSetup();
  if (!playList.active) {
    // Without an active list, PLAY starts playback only from stop or close; in other states, such
    // as pause, the key is left to the player.
    if (playerState == MEDIA_PLAYER_STOP || playerState == MEDIA_PLAYER_CLOSE) return PlayFiles(nullptr, 0);
    return RM_KEY_NOT_HANDLED;
  }
  // A paused photo list goes on with its next picture (the timer's time is
  // fixed); other lists leave PLAY to the player.
  if (playList.fileKind != GUI_FILE_PICTURE) return RM_KEY_NOT_HANDLED;
  if (playerState != MEDIA_PLAYER_PAUSE) return RM_ERROR;
  // Armed at a fixed 50 ticks, five seconds, after which the timer's action calls StopAVFile. The
  // state becomes PLAY only if arming worked; in standby it is refused and the show stays paused.
  const RMstatus armed = SetTimer(TIMER_SLIDESHOW, 0);
  if (armed == RM_OK) playerState = MEDIA_PLAYER_PLAY;
  return armed;
}

void RMkelvaroGui::CloseMediaPlayer() {
  if (!m_context->player) return;
  m_context->player->Close();
  ReplaceMediaPlayer(m_context, nullptr);
}

RMstatus RMkelvaroGui::HandleClose() {
  CloseMediaPlayer();
  // Success is judged by the context's player pointer, as CloseMediaPlayer returns nothing.
  return m_context->player ? RM_ERROR : RM_OK;
}

// Page 0 without a focused popup does not count as a menu, and neither does a controller without
// navigation.
RMbool RMkelvaroGui::IsMenu() {
  if (!m_pnav) return 0;
  return (m_pnav->m_currentPage != 0 || GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ? 1 : 0;
}


RMstatus GuiCore::SetPlayerMode(typeKelvaroMode mode) {
  // Setting the present mode again does not raise modeChanged, so the main loop sees real changes
  // only.
  if (mode == m_playerMode) return RM_OK;
  fprintf(stderr, "PLAYER MODE CHANGE: \n Old mode: %d -> New mode %d \n",
          static_cast<int>(m_playerMode.load()), static_cast<int>(mode));
  // The main loop may run on another thread: the mode before the flag.
  m_playerMode = mode;
  m_context->playerMode = mode;
  m_context->modeChanged = 1;
  return RM_OK;
}
