// The controller's core: the context and the navigation, the modes, the
// settings, the GUI timers' state, the page display's and front panel's
// state, what the key path shares with every feature, and the calls that
// cross folders. Each feature's part (controller/<folder>_part.h) builds on
// it as a virtual base; RMkelvaroGui (gui_controller.h) joins the parts.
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

  // ---- the display layer and popups (gui_host_services.cpp,
  // message_boxes.cpp) -------------------------------------------------------
  struct DCC* GetDCCHandle() override;
  RMuint32 BackgroundScaler() override;
  void undisplay_bg() override;
  RMstatus ShowPopup(RMuint32 popupId, RMuint8 show) override;
  RMstatus ShowPopup(const char* name);
  RMstatus ShowPopup(const char* name, RMuint32 seconds);
  RMstatus RemovePopup(const char* name);
  RMstatus p_GenericEvent_instant(const char* text);
  RMstatus p_show_new_messagebox(const char* caption, const char* body, int kind);
  RMstatus p_show_new_messagebox_file(const char* caption, const char* path);
  // The progress popup (progress_popup.cpp) and its thread bodies (one
  // thread at a time).
  RMstatus p_ShowMessage_progress(int caption, int body, RMuint8 upgrade);
  RMstatus p_HideMessage_progress();
  void p_progress_stop_thread();
  void ProgressThreadBody(bool upgrade);

  // ---- picture and volume through the decoder (av_settings.cpp) ----------
  RMstatus SetVolume(RMuint32 level);
  RMstatus SetBrightness(RMint8 value);
  RMstatus SetContrast(RMuint8 value);
  RMstatus SetSaturation(RMuint8 value);
  RMstatus SetAudioOut(RMuint32 commandId);
  RMstatus SetAudioChannels(RMuint32 commandId);
  RMstatus SetBCSCommand(RMuint32 commandId);
  RMstatus SetVolumeCommand(RMuint32 commandId);
  RMstatus HandleMute();
  RMstatus ResetMute();
  void p_HandleSaveSetting();

  // ---- page display (page_display.cpp) and the player mode -----------------
  RMstatus DisplayMainPage() override;
  RMstatus ShowPage(RMuint32 pageId);
  RMstatus RestoreOsd(RMuint8 toMain);
  RMstatus DisplayInitLangPage();
  RMstatus DisplaySplash();
  RMstatus RestoreNonTimedEvent();
  RMstatus ShowServerDownMessage();
  RMstatus p_ShowServerDownMessage(int code);
  // Message box of two numbered locale messages, then a wait of `seconds`
  // on the calling thread (0: none).
  RMstatus p_ShowMessage(int caption, int body, int seconds);
  // The same with the caption and body texts given.
  RMstatus p_ShowMessageText(const char* caption, const char* body, int seconds);
  RMstatus p_UpdateMusicStatus();
  RMstatus p_UpdateSettings();
  // The navigation's, until it has them.
  RMstatus p_ShowMediaInfoPopup(RMuint32 state);
  RMstatus MediaInfo_reset();
  RMstatus SetPlayerMode(typeKelvaroMode mode);
  RMstatus SwitchPlayerMode(RMuint32 mode) override { return SetPlayerMode(static_cast<typeKelvaroMode>(mode)); }

  // ---- the navigation's popups and name scrolls as the controller calls
  // them (nav_focus_calls.cpp) ------------------------------------------------
  RMstatus RemoveEventBitmap();
  RMstatus RemoveTimedPopup();
  RMstatus ShowScheduledPopup();
  RMstatus p_scroll_filename_running();
  RMstatus p_yt_scroll_filename_running();
  RMstatus ShowMessage(RMuint32 popupId, RMguiTimerType timer, RMuint8 ticks);

  // ---- visual events and the front panel (visual_events.cpp, key_time.cpp)
  RMstatus CheckVisualEvents();
  RMstatus DetectScreenSaver();
  RMstatus kq_update_last_key_tick();
  // The front panel's scroll: 9 without a front panel.
  RMstatus updateScroll();
  // Upper case, ':' as '-', '.' as 'i', kept in fipText.
  void PatchfipText(const char* text);
  // "%u" of the value in a buffer of the calling thread's.
  static char* int2str(unsigned int value);
  // Without a front panel these answer 9 at once.
  RMstatus fipShowHMS(RMuint32 hours, RMuint32 minutes, RMuint32 seconds);
  RMstatus fipClear();
  RMstatus fipShowSymbol(RMuint32 symbol, RMuint8 on);

  // The next key of a modal loop: > 0 a key, 0 none within the wait; `end`
  // is set on standby, a stop request or closed input.
  RMint32 ModalKey(bool* end);
  RMstatus p_CloseKeyboard();
  RMstatus p_DrawOutline(RMuint32 x, RMuint32 y, RMuint32 width, RMuint32 height, RMuint32 colour);
  RMstatus p_HandleKeyboard(RMremoteKey key);
  RMstatus p_OpenKeyboard();
  // The keyboard for the video site: a title and an empty text.
  RMstatus p_callup_keyboard(const char* title);
  RMstatus CheckNumericInput(RMremoteKey key);
  RMstatus HandleNumericInput(RMremoteKey key);
  RMstatus ResetNumericInput();
  RMstatus SendNumericInput();
  RMstatus Restore_defaults();
  RMstatus SetDvdRegion(typeCommandInfo* info);
  RMstatus SetVCDPBC(RMuint8 on);
  RMstatus p_SaveSortSetting();
  RMstatus p_SetFontSize(const char* size);
  RMstatus p_SetPreview(RMuint8 on);
  RMstatus p_sd_set_slidetime(const char* value);
  // The setup pages' values, from the settings file (setup_values.cpp).
  RMstatus GetSetupValues(guiSetupValues* out) override;
  RMstatus GetDvdParameters(typeKelvaroDvdParameters* parameters);
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) override;
  RMstatus GetVcdParameters(typeKelvaroVcdParameters* parameters);
  void UnmountCDROM();
  //@@PUBLIC

  // ---- calls across folders, each overridden by its owner ----------------
  // The routers' (RMkelvaroGui).
  virtual RMstatus SendKey(RMremoteKey key) = 0;
  virtual RMstatus ReInitialize(RMuint8* xmlPath) = 0;
  virtual RMstatus p_LoadSettings() = 0;
  virtual void RunExpiredTimers() = 0;
  virtual RMstatus HandleReturn() = 0;
  virtual RMstatus HandleJumpPage(RMremoteKey key) = 0;
  virtual RMstatus HandleActivation(RMremoteKey keyAsRead) = 0;
  virtual RMstatus HandleEvent(const char* eventName) = 0;
  virtual bool RunObjectCommand(RMuint32 objectId, const char* eventName, RMstatus* status) = 0;
  virtual RMstatus RunGlobalEvent(const char* event, bool* found) = 0;
  virtual void p_CleanRemote() = 0;
  virtual RMstatus p_secret_popup(RMuint8 mode) = 0;
  virtual void p_HandlePrePlay_job() = 0;
  virtual void FrontPanelSymbol(RMuint32 symbol, RMuint8 on) = 0;
  // Playback's. The play list: it is being played, its length, and the list
  // itself as the picture show's player keeps it.
  virtual RMuint8 PlayListActive() const = 0;
  virtual RMuint32 PlayListCount() const = 0;
  virtual void* PlayListHandle() = 0;
  virtual RMstatus PlayAVFile(const char* path) = 0;
  virtual RMstatus StopFiles(RMuint8 keepScreen) = 0;
  virtual bool OfferResume(const char** path) = 0;
  virtual RMstatus p_flush_video_record() = 0;
  // Pictures'.
  virtual RMstatus PlayPicture(const char* path) = 0;
  virtual RMstatus PlayMenu(const char* path) = 0;
  virtual RMstatus p_StopBGMusic(RMuint8 wait) = 0;
  // Setup's and the sources'.
  virtual RMstatus p_show_system_info(RMuint32 commandId, const char* value) = 0;
  virtual RMstatus t_UpdateList() = 0;
  virtual RMstatus p_Handle_UPNP_response(int code) = 0;

 protected:
  GuiCore() = default;
  RMstatus ShowProgressLabels(RMuint32 popup, int caption, int body);
  // The navigation's focus and list paging.
  RMstatus NavNextObject(RMuint32 direction, RMuint32* next);
  RMstatus NavDefaultActivate();
  RMstatus NavCharacterInput(char c);
  RMstatus NavListPage(RMuint32 direction);
  RMstatus NavPercentPage(RMuint8 percent);
  // Where a confirmed text goes: the calling popup's field, or keyboardText.
  enum class KeyboardTarget { Field, Text };
  RMstatus ConfirmKeyboard(KeyboardTarget target);
  void KeepSecret(const char* text);
  RMstatus KeyboardKey(const char* name, RMremoteKey key, KeyboardTarget target);
  RMstatus TypeKey();
  // A generic message of the navigation by its code.
  void GenericMessage(RMuint32 code);
  //@@PROTECTED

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

// The slide time in seconds the picture threads and the slide-show workers
// read (the "SLIDETIME" setting).
extern std::atomic<RMuint32> p_sd_slide_time;
// The font size of the settings, as read or as the font command set it.
extern RMuint32 setting_font_size;
