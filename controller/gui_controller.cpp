#include "controller/gui_controller.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "gui/gui_parser.h"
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
  // Until the navigation takes the record tables over, a description that
  // reads into them with at least its pages is what makes the GUI usable.
  RMkelvaroGuiParser parser;
  if (parser.DoParsing(xmlPath) != RM_OK) return RM_ERROR;
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  RMuint16 count = 0;
  RMstatus status = parser.GetPages(pages, &count);
  parser.Close();
  if (status != RM_OK) return status;
  initialised = 1;
  return RM_OK;
}

RMstatus RMkelvaroGui::Close() {
  if (m_timerQueue) {
    RMDeleteCoreQueue(m_timerQueue);
    m_timerQueue = nullptr;
  }
  initialised = 0;
  return RM_OK;
}

RMstatus RMkelvaroGui::SendKey(RMremoteKey key) {
  pthread_mutex_lock(&upnp_mutex);
  RMstatus r = InterpretCommand(key);
  if (r == RM_KEY_NOT_HANDLED && m_context->player) {
    r = m_context->player->InterpretCommand(key, nullptr);
  }
  pthread_mutex_unlock(&upnp_mutex);
  return r;
}

RMstatus RMkelvaroGui::HandlePower() {
  if (playerState != MEDIA_PLAYER_STOP && playerState != MEDIA_PLAYER_CLOSE) {
    SendKey(RM_HW_STOP);
  }
  m_context->standbyRequest = 1;
  SetPlayerMode(KELVARO_MODE_MAIN);
  return RM_OK;
}

void RMkelvaroGui::p_HandlePower_resume() { printf("p_HandlePower_resume()\n"); }

// Without a navigation there is no main page to show.
RMstatus RMkelvaroGui::DisplayMainPage() { return m_pnav ? RM_OK : RM_ERROR; }

RMbool RMkelvaroGui::GetAutoSwitchState() { return 1; }

RMstatus RMkelvaroGui::SetPlayerMode(typeKelvaroMode mode) {
  if (mode == m_playerMode) return RM_OK;
  fprintf(stderr, "PLAYER MODE CHANGE: \n Old mode: %d -> New mode %d \n",
          static_cast<int>(m_playerMode), static_cast<int>(mode));
  m_context->modeChanged = 1;
  m_context->playerMode = mode;
  m_playerMode = mode;
  return RM_OK;
}
