/*
 * Ties the controller to a player context, loads its navigation from an XML description and takes
 * both down again. The constructor publishes the object as g_gui and as the context's playerHost;
 * the destructor withdraws each only if it still points to this object. There is no navigation
 * until Initialize succeeds. Close may run more than once, since the destructor calls it again.
 * Mode changes reach the player through fields of the shared context.
 */
#include "controller/gui_controller.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"
#include "player/media_player_iface.h"

RMkelvaroGui* g_gui = nullptr;
pthread_mutex_t upnp_mutex;
pthread_mutex_t work_mutex;

namespace {

// Made once for the process; nothing destroys them.
void CreateMutexes() {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // Only upnp_mutex is recursive. A thread that already holds work_mutex must not lock it again,
    // or it can wait for itself forever.
    pthread_mutex_init(&upnp_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_mutex_init(&work_mutex, nullptr);
  });
}

}  // namespace

RMkelvaroGui::RMkelvaroGui(typeKelvaroContext* ctx) : m_context(ctx) {
  if (ctx->decoder) m_ruaInstance = ctx->decoder->GetRUAInstance();
  m_guiContext = {this, m_ruaInstance};
  m_pnav = nullptr;
  g_gui = this;
  ctx->playerHost = this;
  m_timerQueue = RMCreateCoreQueue(32);
  CreateMutexes();
}

RMkelvaroGui::~RMkelvaroGui() {
  Close();
  if (g_gui == this) g_gui = nullptr;
  if (m_context->playerHost == this) m_context->playerHost = nullptr;
}

RMstatus RMkelvaroGui::Initialize(RMuint8* xmlPath) {
  printf("Reading XML file\n");
  if (!xmlPath) return RM_ERROR;
  // A repeated call replaces the earlier navigation; on the first call the pointer is null and the
  // delete does nothing.
  delete m_pnav;
  m_pnav = new RMkelvaroGuiNavigation(&m_guiContext);
  if (m_pnav->Init(reinterpret_cast<const char*>(xmlPath)) != RM_OK || !m_pnav->Initialized()) {
    // A navigation that loaded only in part is dropped, so a non-null m_pnav means a usable one.
    delete m_pnav;
    m_pnav = nullptr;
    return RM_ERROR;
  }
  initialised = 1;
  // Until the splash page and its start timer exist, the main page shows
  // at once.
  DisplayMainPage();
  return RM_OK;
}

RMstatus RMkelvaroGui::Close() {
  delete m_pnav;
  m_pnav = nullptr;
  if (m_timerQueue) {
    RMDeleteCoreQueue(m_timerQueue);
    m_timerQueue = nullptr;
  }
  initialised = 0;
  return RM_OK;
}

void RMkelvaroGui::p_HandlePower_resume() { printf("p_HandlePower_resume()\n"); }

RMbool RMkelvaroGui::GetAutoSwitchState() { return 1; }

RMstatus RMkelvaroGui::SetPlayerMode(typeKelvaroMode mode) {
  // Setting the current mode again must not raise modeChanged, which would announce a change that
  // did not happen.
  if (mode == m_playerMode) return RM_OK;
  fprintf(stderr, "PLAYER MODE CHANGE: \n Old mode: %d -> New mode %d \n",
          static_cast<int>(m_playerMode), static_cast<int>(mode));
  m_context->modeChanged = 1;
  m_context->playerMode = mode;
  m_playerMode = mode;
  return RM_OK;
}
