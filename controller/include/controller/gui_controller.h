// The GUI controller: owns the navigation, keeps the player mode and the
// key filter's state, and receives every key and notification.
#pragma once

#include <pthread.h>

#include <atomic>

#include "base/context.h"
#include "base/player_host.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;

// What the navigation object is built with.
struct typeGuiContext {
  RMkelvaroGui* owner;
  RUA* ruaInstance;
};

class RMkelvaroGui : public RMplayerHost {
 public:
  explicit RMkelvaroGui(typeKelvaroContext* ctx);
  virtual ~RMkelvaroGui();

  RMstatus Initialize(RMuint8* xmlPath);
  RMstatus Close();

  RMstatus SendKey(RMremoteKey key);
  RMstatus InterpretCommand(RMremoteKey key);
  RMstatus Notify(typeKelvaroMessage message, void* data) override;
  RMstatus Update();
  RMstatus CheckVisualEvents();

  RMstatus HandlePower();
  void p_HandlePower_resume();
  RMstatus DisplayMainPage();
  RMbool GetAutoSwitchState();

  RMstatus SetPlayerMode(typeKelvaroMode mode);
  typeKelvaroMode GetPlayerMode() const { return m_playerMode; }

  RMuint32 GetSlideShowState() const override { return slideShowState; }
  void kq_setSlideShow(RMuint32 state) override;
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) override;
  // The JPEGDECODE setting, until the settings file is read.
  void SetJpegDecodeSetting(RMuint32 value) { m_jpegDecode = value; }
  // Nothing to do while there is no navigation.
  void undisplay_bg() override;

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
  std::atomic<RMuint32> slideShowState{0};
  std::atomic<RMuint32> m_jpegDecode{0};
};

extern RMkelvaroGui* g_gui;
// Recursive; shared with the UPnP thread.
extern pthread_mutex_t upnp_mutex;
extern pthread_mutex_t work_mutex;
