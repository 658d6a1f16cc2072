// The GUI controller: owns the navigation, keeps the player mode and the
// key filter's state, and receives every key and notification.
#pragma once

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "app/context.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;

// The settings a file player asks for.
struct typeKelvaroFileParameters {
  RMuint8 hardwarePictureDecoding;  // JPEG pictures go through the video decoder
};

// JPEGDECODE value that turns hardware picture decoding on.
constexpr RMuint32 kJpegDecodeOn = 145;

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

  // Picture show state: 0 none, 1 pictures advance by themselves, 2 the
  // user steps. Read by the file player's threads.
  RMuint32 GetSlideShowState() const { return slideShowState; }
  void kq_setSlideShow(RMuint32 state);
  // Fills the record from the settings; 6.
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters);
  // The JPEGDECODE setting, until the settings file is read.
  void SetJpegDecodeSetting(RMuint32 value) { m_jpegDecode = value; }
  // Takes the navigation's background picture off the screen (nothing to do
  // while there is no navigation).
  void undisplay_bg();

  // For tests of the stand-ins: the last message, how many arrived, and all
  // of them in order.
  typeKelvaroMessage LastNotifyMessage() const { return m_lastNotify; }
  RMuint32 NotifyCount() const { return m_notifyCount; }
  void* LastNotifyData() const { return m_lastNotifyData; }
  std::vector<typeKelvaroMessage> NotifySequence() const;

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
  typeKelvaroMessage m_lastNotify = static_cast<typeKelvaroMessage>(0);
  RMuint32 m_notifyCount = 0;
  void* m_lastNotifyData = nullptr;
  mutable std::mutex m_notifyLock;  // Notify also runs on the playback thread
  std::vector<typeKelvaroMessage> m_notifySequence;
};

extern RMkelvaroGui* g_gui;
// Recursive; shared with the UPnP thread.
extern pthread_mutex_t upnp_mutex;
extern pthread_mutex_t work_mutex;
