// The GUI controller: owns the navigation, keeps the player mode and the
// key filter's state, and receives every key and notification.
#pragma once

#include <pthread.h>

#include <atomic>

#include "base/context.h"
#include "base/player_host.h"
#include "gui/gui_host.h"
#include "player/media_player_iface.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;

class RMkelvaroGui : public RMplayerHost, public RMkelvaroGuiHost {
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
  void undisplay_bg() override;

  // What the navigation asks of the controller.
  RMstatus CommandHandler(typeCommandInfo* info) override;
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override;
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override;
  struct DCC* GetDCCHandle() override;
  RMuint32 GetRandomValue(RMint32 range) override;
  void EnableSPU(RMuint8 enable) override { m_spuEnabled = enable; }
  void fipWriteScrollText(const char*) override {}
  RMuint32* BackgroundPicture() override { return &m_bgPicture; }
  RMuint32* BackgroundSurface() override { return &m_bgSurface; }
  RMuint32 BackgroundScaler() override;
  RMuint32 PlayerState() override { return playerState; }
  RMuint32 MainSelectType() override { return m_mainSelectType; }
  RMuint32 PlayerMode() override { return m_playerMode; }
  RMstatus ShowPopup(RMuint32 popupId, RMuint8 show) override;
  RMstatus Notify(RMuint32 message, void* data) override {
    return Notify(static_cast<typeKelvaroMessage>(message), data);
  }
  // ---- playing-media information for the navigation (video_time_info.cpp)
  RMstatus p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) override;
  RMstatus p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) override;
  RMstatus GetPlayingFilePath(char* out, std::size_t capacity) override;
  RMuint32 RepeatMode() override { return repeatMode; }
  RMuint32 SeekTarget() override { return seekTarget; }
  void ResetSeek() override {
    seekKind = MEDIA_PLAYER_CLOSE;
    seekTarget = 0;
  }
  void SetTsRecordRequest() override { tsRecordRequest = 1; }
  // The item now playing (a device path or a URL), until the play list exists.
  void SetPlayingFile(const char* path);
  // The setup pages' values, from the settings file (setup_values.cpp).
  RMstatus GetSetupValues(guiSetupValues* out) override;
  // Playing-media information: the time notification's payload, the last
  // jump, the popup's transport-stream request and the play list's repeat
  // mode (0 off, 1 file, 6 list).
  typeKelvaroFileInfo fileInfo{};
  RMuint32 seekKind = MEDIA_PLAYER_CLOSE;
  RMuint32 seekTarget = 0;
  RMuint8 tsRecordRequest = 0;
  RMuint32 repeatMode = 0;
  // The timer's remaining 100 ms ticks (0: not armed).
  RMuint32 TimerTicks(RMguiTimerType id) const { return id < kTimerCount ? m_timers[id].load() : 0; }
  static constexpr RMuint32 kTimerCount = 32;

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
  std::atomic<RMuint32> m_timers[kTimerCount] = {};
  RMuint32 m_bgPicture = 0;
  RMuint32 m_bgSurface = 0;
  RMuint32 m_mainSelectType = 0;
  RMuint8 m_spuEnabled = 0;
  char m_playingFile[1024] = {};
};

extern RMkelvaroGui* g_gui;
// Recursive; shared with the UPnP thread.
extern pthread_mutex_t upnp_mutex;
extern pthread_mutex_t work_mutex;
