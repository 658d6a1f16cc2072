// The GUI controller: owns the navigation, keeps the player mode and the
// key filter's state, and receives every key and notification.
#pragma once

#include <pthread.h>

#include "app/context.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;

// What the navigation object is built with.
struct typeGuiContext {
  RMkelvaroGui* owner;
  RUA* ruaInstance;
};

class RMkelvaroGui {
 public:
  explicit RMkelvaroGui(typeKelvaroContext* ctx);
  virtual ~RMkelvaroGui();

  RMstatus Initialize(RMuint8* xmlPath);
  RMstatus Close();

  RMstatus SendKey(RMremoteKey key);
  RMstatus InterpretCommand(RMremoteKey key);
  RMstatus Notify(typeKelvaroMessage message, void* data);
  RMstatus Update();
  RMstatus CheckVisualEvents();

  RMstatus HandlePower();
  void p_HandlePower_resume();
  RMstatus DisplayMainPage();
  RMbool GetAutoSwitchState();

  RMstatus SetPlayerMode(typeKelvaroMode mode);
  typeKelvaroMode GetPlayerMode() const { return m_playerMode; }

  // For tests of the stand-ins: the last message and how many arrived.
  typeKelvaroMessage LastNotifyMessage() const { return m_lastNotify; }
  RMuint32 NotifyCount() const { return m_notifyCount; }
  void* LastNotifyData() const { return m_lastNotifyData; }

 private:
  typeKelvaroContext* m_context;
  typeGuiContext m_guiContext;
  RMkelvaroGuiNavigation* m_pnav = nullptr;
  RUA* m_ruaInstance = nullptr;
  RMuint8 initialised = 0;
  typeMediaPlayerSate playerState = MEDIA_PLAYER_CLOSE;
  typeKelvaroMode m_playerMode = KELVARO_MODE_MAIN;
  RMdiscType m_discType = DISC_TYPE_NO_DISC;
  RMuint32 tvOut = 260;
  RMcoreQueue m_timerQueue = nullptr;
  RMuint32 slideShowState = 0;
  typeKelvaroMessage m_lastNotify = static_cast<typeKelvaroMessage>(0);
  RMuint32 m_notifyCount = 0;
  void* m_lastNotifyData = nullptr;
};

extern RMkelvaroGui* g_gui;
// Recursive; shared with the UPnP thread.
extern pthread_mutex_t upnp_mutex;
extern pthread_mutex_t work_mutex;
