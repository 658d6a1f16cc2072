// The controller's core: the context and the navigation, the modes, the
// settings, the GUI timers' state, the page display's and front panel's
// state, and what the key path shares with every feature. RMkelvaroGui
// (gui_controller.h) builds on it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "base/context.h"
#include "base/player_host.h"
#include "controller/keyboard_map.h"
#include "controller/settings.h"
#include "gui/gui_host.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;

class GuiCore : public RMplayerHost, public RMkelvaroGuiHost {
 public:
  static constexpr RMuint32 kTimerCount = 32;
  static constexpr RMuint8 kNumericInputDigits = 6;

  typeKelvaroMode GetPlayerMode() const { return m_playerMode; }
  // The JPEGDECODE setting as the settings file would give it.
  void SetJpegDecodeSetting(RMuint32 value) {
    m_settings.jpegDecode = value;
    m_jpegDecode = value;
  }
  void p_HandlePrePlay_ok() { prePlayWait = 0; }
  RMkelvaroGuiNavigation* Navigation() const { return m_pnav; }
  RMuint8 Initialised() const { return initialised; }
  const typeKelvaroSettings& Settings() const { return m_settings; }
  RMuint32 SortMode() const override { return m_sortMode; }
  RMuint8 ServerDown() const { return serverDown; }
  const char* NumericInputText() const { return numericInput; }
  RMuint32 MainSelect() const { return m_mainSelectType; }
  // The disc in the drive, as its detection reports it.
  void SetDiscType(RMdiscType type) { m_discType = type; }
  bool Stopping() const { return m_stopping.load(); }
  // Front panel: this player has none unless the context names one.
  bool HasFrontPanel() const { return m_context->frontPanel >= 0; }
  RMuint8 SaverHold() const { return saverHold; }
  // The timer's remaining 100 ms ticks (0: not armed).
  RMuint32 TimerTicks(RMguiTimerType id) const { return id < kTimerCount ? m_timers[id].load() : 0; }
  // What the navigation reads of the controller's state.
  void EnableSPU(RMuint8 enable) override { m_spuEnabled = enable; }
  void fipWriteScrollText(const char*) override {}
  RMuint32* BackgroundPicture() override { return &m_bgPicture; }
  RMuint32* BackgroundSurface() override { return &m_bgSurface; }
  RMuint32 PlayerState() override { return playerState; }
  RMuint32 MainSelectType() override { return m_mainSelectType; }
  RMuint32 PlayerMode() override { return m_playerMode; }
  RMuint8 InstantMenuRepeat() override { return instantMenuRepeat; }

  // State the key path and the handlers share.
  std::atomic<RMuint8> prePlayWait{0};
  RMuint8 p_secret_menu = 0;
  RMuint8 p_start_instant_menu = 0;
  RMuint8 wait_for_user_resume = 0;
  RMuint8 muted = 0;
  RMuint8 scrollOn = 0;
  RMuint8 infoShown = 0;
  RMuint8 instantMenuRepeat = 0;
  RMuint8 menuPictureBusy = 0;
  std::atomic<RMuint8> fipScrollActive{0};
  // The front panel's scroll (visual_events.cpp).
  RMuint8 scrollSpeed = 3;
  RMuint32 scrollPass = 0;
  RMint32 scrollPos = 0;
  char scrollWindow[8] = {};
  const char* scrollText = nullptr;
  char fipText[64] = {};  // the text last sent to the front panel
  // The text confirmed last on a keyboard called up without a field (the
  // video site's user name or search).
  char keyboardText[KEYBOARD_BUFFER + 1] = {};

 protected:
  GuiCore() = default;

  typeKelvaroContext* m_context = nullptr;
  RMkelvaroGuiNavigation* m_pnav = nullptr;
  RUA* m_ruaInstance = nullptr;
  RMuint8 initialised = 0;
  std::atomic<RMuint32> playerState{MEDIA_PLAYER_CLOSE};
  std::atomic<bool> m_stopping{false};  // BeginStop
  // Also set from the UPnP thread (a failed browse goes back to the main page).
  std::atomic<typeKelvaroMode> m_playerMode{KELVARO_MODE_MAIN};
  RMdiscType m_discType = DISC_TYPE_NO_DISC;
  RMuint32 m_mainSelectType = 0;
  typeKelvaroSettings m_settings{};
  RMuint32 m_sortMode = 1;
  RMuint32 m_scalerModuleId = 0;
  std::atomic<RMuint32> m_jpegDecode{0};
  std::atomic<RMuint32> m_timers[kTimerCount] = {};
  RMuint32 m_bgPicture = 0;
  RMuint32 m_bgSurface = 0;
  RMuint8 m_spuEnabled = 0;
  // The GUI timers. m_timerQueueLock guards the queue pointer: the thread
  // inserts under it, Close takes the pointer out under it.
  RMcoreQueue m_timerQueue = nullptr;
  RMthread m_timerThread = nullptr;
  std::atomic<RMuint8> m_exitTimerThread{0};
  std::mutex m_timerQueueLock;
  std::atomic<RMuint8> serverDown{0};
  std::atomic<RMint8> fastSpeed{0};
  std::atomic<RMuint8> saverHold{0};
  RMuint8 goUpPending = 0;
  char numericInput[kNumericInputDigits + 1] = {};
  RMuint8 numericCount = 0;
  RMuint64 m_prePlayStartMs = 0;
  RMuint8 lastMediaChecked = 0;
  // Password fields' texts by string id: the navigation draws (and keeps)
  // only a mask in a password string.
  std::map<RMuint32, std::string> m_secrets;
};
