// RMkelvaroGuiNavigation: the GUI engine's navigation object. It owns the
// description reader and takes over its record tables, sets up the OSD and
// the background layer, resolves the fixed pages and popups, turns object
// events into commands for the controller and draws pages and objects.
//
// Lock order: upnp_mutex, the file player's mutex, then m_displayMutex.
// m_displayMutex is never held across a call into the controller
// (CommandHandler, ShowPopup, Notify, timers) or across a wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "dcc.h"
#include "gui/gui_host.h"
#include "gui/gui_records.h"
#include "rmdef.h"

class RMkelvaroGuiParser;
class RMWmvHDParser;

// The OSD profile in the DCC's order (1, 5, 4, width, height, 2, 4, 3).
// RMOpenBitmapFile fills one from a picture.
// (DCCOSDProfile is declared in dcc.h.)

// Video-output commands of the setup page's NTSC or PAL settings menu.
enum : unsigned { GUI_VIDEO_OUT_MAX = 40, GUI_VIDEO_OUT_TEXT = 80 };
struct typeVideoOutCommands {
  char name[GUI_VIDEO_OUT_MAX][GUI_VIDEO_OUT_TEXT];
  RMuint32 commandId[GUI_VIDEO_OUT_MAX];
  RMuint8 count;
};

// TV standards GetVideoOutCommandList knows.
enum : RMuint32 { GUI_TV_NTSC = 133, GUI_TV_PAL = 134 };

// Fixed objects resolved by name after every (re)initialisation.
enum GuiFixedPage : unsigned {
  FIXED_MAIN_PAGE,
  FIXED_INIT_LANG_PAGE,
  FIXED_SERVER_LIST_PAGE,
  FIXED_SERV_TV_PAGE,
  FIXED_SERV_GENERAL_PAGE,
  FIXED_SETUP_GENERAL_PAGE,
  FIXED_SETUP_S,
  FIXED_SETUP_P,
  FIXED_SETUP_N,
  FIXED_SETUP_A,
  FIXED_SETUP_T,
  FIXED_SETUP_C_NTSC,
  FIXED_SETUP_C_PAL,
  FIXED_SETUP_PAGE,
  FIXED_SPLASH_PAGE,
  FIXED_SCREEN_SAVER_PAGE,
  FIXED_LOCAL_FILE_LIST_PAGE,
  FIXED_YOUTUBE_PAGE,
  FIXED_DLNA_FILE_LIST_PAGE,
  FIXED_PAGE_COUNT,
  FIXED_COUNTING_PAGES = FIXED_SETUP_C_PAL + 1  // the rows whose match makes Init succeed
};

enum GuiFixedPopup : unsigned {
  FIXED_MESSAGE_POPUP,
  FIXED_KEYBOARD_B_POPUP,
  FIXED_KEYBOARD_L_POPUP,
  FIXED_PROGRESS_POPUP,
  FIXED_MEDIA_INFO_POPUP,
  FIXED_SECRET_FUNC_POPUP,
  FIXED_NEW_MESSAGE_POPUP,
  FIXED_NEW_MESSAGE_POPUP2,
  FIXED_BT_SETUP_POPUP,
  FIXED_BT_POPUP,
  FIXED_SAMBA_USERID_POPUP,
  FIXED_LIST_POPUP,
  FIXED_WIRELESS_SECURITY_POPUP,
  FIXED_WIRELESS_POPUP,
  FIXED_QUICK_LIST_POPUP,
  FIXED_QUICK_WIRELESS_SECURITY_POPUP,
  FIXED_QUICK_WIRELESS_POPUP,
  FIXED_WEP_AUTH_MODE,
  FIXED_UPGRADE_POPUP,
  FIXED_GEN_IPTOKEN_POPUP,
  FIXED_PROCESS_IPTOKEN_POPUP,
  FIXED_CONFIRM_RESOLUTION_POPUP,
  FIXED_UPNP_TIMEOUT_POPUP,
  FIXED_INSTANT_FUNC_POPUP,  // and the seven that follow
  FIXED_GEN_LIST_POPUP = FIXED_INSTANT_FUNC_POPUP + 8,
  FIXED_REPLAY_POPUP,
  FIXED_SAMBA_PASSWORD_POPUP,
  FIXED_POPUP_COUNT
};

enum GuiFixedTextTable : unsigned { FIXED_PHOTO_INFO_TABLE, FIXED_PHOTO_INFO_TABLE_S, FIXED_TEXT_TABLE_COUNT };

// Names of the fixed rows (the root attributes' rows hold null).
extern const char* const kGuiFixedPageNames[FIXED_PAGE_COUNT];
extern const char* const kGuiFixedPopupNames[FIXED_POPUP_COUNT];
extern const char* const kGuiFixedTextTableNames[FIXED_TEXT_TABLE_COUNT];

// The band of an object id: 0 for a page index (below 50), else the first
// value of its band (the id's highest set bit).
RMuint32 GuiIdBand(RMuint32 id);

// The volume slider's levels: three steps per doubling from 2^21 to 2^31.
extern const RMuint32 VolumeLevels[32];

// Clears `size` characters of `text` and writes "hh:mm:ss" of the seconds
// (hours not limited to 24), cut to the size.
void p_Time2Str(char* text, std::size_t size, RMuint32 seconds);

class RMkelvaroGuiNavigation {
 public:
  explicit RMkelvaroGuiNavigation(typeGuiContext* context);
  ~RMkelvaroGuiNavigation();
  RMkelvaroGuiNavigation(const RMkelvaroGuiNavigation&) = delete;
  RMkelvaroGuiNavigation& operator=(const RMkelvaroGuiNavigation&) = delete;

  // ---- set-up (nav_init.cpp) --------------------------------------------
  RMstatus Init(const char* path);
  RMstatus ReInit(const char* path);
  RMstatus Close();
  RMstatus SetPredefinedIds();
  RMstatus GetScreenFormat(guiScreenFormatType* format);
  RMstatus MakeVideoOutCommandList();
  RMstatus GetVideoOutCommandList(typeVideoOutCommands* out, RMuint32 standard);
  // Numbered message text of "/etc/kelvaro_locale/message.def". The answer
  // lives in one of eight buffers: it stays valid for seven more calls.
  char* p_LocaleMessage(RMuint32 code);

  RMuint32 FixedPage(GuiFixedPage row) const { return m_fixedPages[row]; }
  RMuint32 FixedPopup(GuiFixedPopup row) const { return m_fixedPopups[row]; }
  RMuint32 FixedTextTable(GuiFixedTextTable row) const { return m_fixedTextTables[row]; }
  RMuint32 GlobalEventsId() const { return m_globalEventsId; }
  bool Initialized() const { return m_initialized != 0; }
  RMuint32 PopupObject() const { return m_popupObject; }
  RMuint32 SavedFocus() const { return m_savedFocus; }
  RMuint32 TimedPopup() const { return m_timedPopup; }
  RMuint16 PageCount() const { return m_nbOsdPages; }
  guiOsdPageType* Page(RMuint32 index) const { return index < m_nbOsdPages ? m_osdPages[index] : nullptr; }
  guiPopupType* PopupAt(RMuint32 index) const { return index < m_nbPopups ? m_Popups[index] : nullptr; }
  RMuint16 PopupCount() const { return m_nbPopups; }
  RMuint32 ScreenSaverPageIndex() const { return m_fixedPages[FIXED_SCREEN_SAVER_PAGE]; }
  // The title-scroll thread's passes so far (it runs once per object).
  RMuint32 ScrollThreadPasses() const;
  // The USB-eject handling of the browsing service: run after storage went
  // away (a stand-in until that service exists).
  typedef void (*UsbEjectHook)(void* user);
  void SetUsbEjectHook(UsbEjectHook hook, void* user) {
    m_usbEjectHook = hook;
    m_usbEjectUser = user;
  }

  // ---- ids and lookups (nav_ids.cpp, nav_commands.cpp) ------------------
  RMstatus GetObjectIndex(RMuint32 id, RMuint16* index);
  RMstatus GetObjectIdByName(const char* name, RMuint32* id);
  RMstatus GetObjectIdByNameWithinPopup(const char* name, RMuint32* id);
  RMstatus GetPageIdByName(const char* name, RMuint32* index);
  RMuint32 p_get_PUPOP_id(const char* name);
  RMstatus GetCommandByName(const char* name, RMuint32* id);
  RMstatus GetCommandName(RMuint32 id, char* out, size_t capacity);
  RMstatus GetCommandInfo(RMuint32 objectId, const char* eventName, typeCommandInfo* info);
  RMstatus GetNextObjectFromMedia(RMuint32 mediaId, RMuint32* id);
  RMstatus GetSubMenuButtonId(RMuint32 menuIndex, RMuint32* id);
  RMstatus GetPopup(RMuint32 popupId, guiPopupType* out);
  RMstatus GetSlider(RMuint32 sliderId, guiSliderType* out);
  RMstatus GetTextTable(RMuint32 tableId, guiTextTableType* out);
  RMstatus GetMedia(RMuint32 mediaId, guiMediaType* out);
  RMstatus GetList(RMuint32 pageIndex, guiListType* out);
  RMstatus GetMediaFiles(guiMediaType** table, RMuint16* count);
  RMuint8 CanUpdatePage(RMuint32 pageIndex);
  RMstatus p_SetPopupButton(RMuint32 popupIndex, RMuint32 buttonIndex, RMGuiObjectState state);
  RMstatus SetCurrentObjectDeSelectedAttribute(RMuint32 unused = 0);
  static bool CheckRectsIntersect(RMuint16 ax1, RMuint16 ay1, RMuint16 ax2, RMuint16 ay2, RMuint16 bx1,
                                  RMuint16 by1, RMuint16 bx2, RMuint16 by2);
  char* GetIconSource(RMuint32 iconId);
  char* GetIsoIconType(RMuint32 fileType);
  RMuint8 GetSliderStep(RMuint32 sliderId, RMuint8 sliderIndex, RMint32 value);
  RMstatus SetSliderThumb(RMuint32 sliderId, RMint32 value);
  // Stubs that change nothing.
  RMstatus UpdateMenuItem() { return RM_OK; }
  RMstatus SetMenuItemTextByName() { return RM_OK; }
  RMstatus SetMenuItemTextByValue() { return RM_OK; }
  RMstatus p_SetMenuItemTextByXMLText() { return RM_OK; }
  RMstatus p_SetMenuItemTextByText() { return RM_OK; }
  RMstatus p_SetMenuItemText() { return RM_OK; }
  RMstatus p_Check_UPnP_Server_Alive() { return RM_OK; }
  RMuint8 IsValidMenu() { return 1; }
  void uninit_bg_scaler() {}
  const char* p_yt_get_feed_path(RMuint32 n);
  // Short event messages.
  char* p_Cache_Event_string(RMuint8 mode, RMuint32 code);
  RMstatus p_GenericEvent(RMuint32 code);
  RMstatus p_GenericEvent_Keep(RMuint32 code, RMuint8 show);
  RMstatus ReplaceString(RMuint8 index, const char* text);

  // Media and chapters (nav_media.cpp).
  RMuint32 GetMediaChapterCount(RMuint32 mediaId);
  RMstatus GetChapterId(RMuint32 mediaId, RMuint8 n, RMuint32* id);
  RMstatus GetChapterByTime(RMuint32 mediaId, RMuint32 seconds, RMuint32* id);
  char* GetMediaFile(RMuint32 mediaId);

  // ---- display (nav_display.cpp, nav_background.cpp, nav_saver.cpp) ------
  RMstatus InitDisplay();
  RMstatus CreateOSDSurface(DCCVideoSource** source, RMuint32* surface, RMuint32 scalerIndex);
  RMstatus EnableOSDSurface(RMuint8 enable);
  RMstatus ReleaseDisplay();
  RMstatus SetTVType(RMuint8 type);
  RMstatus StopPictureDisplay();
  RMstatus DisplayPicture(const char* file, GFXLib_scaletype scale, RMuint32 background);
  RMstatus ResetDisplay(RMuint8 mode);
  RMstatus ClearDisplay();
  RMstatus p_DisplayPicture(const char* file, GFXLib_scaletype scale);
  RMstatus p_DisplayPicture_with_rect(const char* file, GFXLib_scaletype scale, tagRect* rect);

  RMstatus mount_bg_readonly();
  RMstatus mount_bg_rw();
  void umount_bg();
  RMstatus load_bg_picture(const char* file, RMuint32* picture, DCCOSDProfile* profile);
  RMstatus init_bg_picture(const char* source, RMuint32* picture, DCCOSDProfile* profile);
  RMstatus init_bg_surface(DCCOSDProfile* profile, RMuint32* surface);
  RMstatus init_bg_scaler(RMuint32 scaler);
  RMstatus display_bg(RMuint32 scaler, RMuint32 surface, RMuint32 picture);
  void undisplay_bg(RMuint32 scaler);
  RMstatus enable_alpha();
  RMstatus disable_alpha();
  void uninit_bg_surface(RMuint32* surface);
  void uninit_bg_picture(RMuint32* picture);
  bool BackgroundShown() const { return m_bgShown != 0; }

  void kq_enter_screensaver_lock() { m_displayMutex.lock(); }
  void kq_leave_screensaver_lock() { m_displayMutex.unlock(); }
  void kq_switch_to_screensaver_osd(RMuint8 switchScaler);
  void kq_switch_to_navigation_osd(RMuint8 restore);
  RMstatus ScreenSaver();
  bool NavigationOsdActive() const { return m_navigationOsdActive != 0; }
  RMuint32 NavigationSurface() const { return m_osdSurface; }
  RMuint32 SaverSurface() const { return m_saverSurface; }
  RMuint32 OsdScaler() const { return m_osdScaler; }
  DCCVideoSource* NavigationSource() const { return m_osdSource; }

  // ---- WMV-HD disc menu (nav_wmvhd.cpp) -----------------------------------
  // The disc at "/mnt/" read and its region checked against `region` (0 any);
  // 6 sets m_wmvhdMode. Refused while the navigation shows the disc's pages.
  RMstatus CheckWMVHDRequirements(RMuint8 region);
  // The disc's pages, media and screen format with the GUI description's
  // popups, sliders, event bitmaps, global events, text tables and commands.
  RMstatus InitWMVHD();
  RMstatus GetStartUpObject(RMuint32* id);
  RMstatus GetMetadata(guiWmvHDMetadataType* metadata);
  const guiWmvHDDiscType& WmvHDDisc() const { return m_wmvhdDisc; }
  bool HasWmvHDReader() const { return m_wmvhdParser != nullptr; }

 private:
  void CloseWMVHD();
  bool DiscPagesShown();
  guiWmvHDDiscType m_wmvhdDisc{};
  guiWmvHDMetadataType m_wmvhdMetadata{};

 public:
  // ---- drawing (nav_draw_page.cpp, nav_draw_objects.cpp, nav_slider.cpp,
  // nav_events.cpp, nav_message_box.cpp) -----------------------------------
  RMstatus ShowOsd(RMuint8 show);
  RMstatus DisplayPage(RMuint32 pageId);
  RMstatus DisplayPageBitmaps(RMuint32 pageId);
  RMstatus ShowCDAudioPage();
  RMstatus DisplayBitmap(RMuint8 n);
  void p_SetPageBitmap(RMuint32 pageId, const char* name, RMuint8 visible, RMuint8 redraw);
  void p_SetPageMenu(RMuint32 pageId, const char* name, RMuint8 visible, RMuint8 unused);
  void p_SetPageString(RMuint32 pageId, const char* name, RMuint8 visible);
  void p_SetPageLabel(RMuint32 pageId, const char* name, const char* text, RMint32 unused);
  RMint32 getBmpIndex(const char* name);
  RMstatus p_GetCurrentPageBackground(tagRMBitmapObject* out);
  RMstatus RemoveSubMenuButton(RMuint8 menu, RMuint8 item, RMuint8 button);
  RMstatus DisplayString(RMuint8 n);
  RMstatus ShowObjectValue(RMuint32 stringId);
  RMstatus DisplaySlider(RMuint32 sliderId, RMint32 value);
  RMstatus RemoveSlider(RMuint32 sliderId);
  void p_RemoveSlider_fixed_jobs();
  RMstatus DisplayEventBitmap(RMuint8 n);
  RMstatus DisplayEvent(const char* event, RMuint8 show, RMguiTimerType timer, RMuint32* id, RMint8 ticks);
  RMstatus DisplayEvent(const char* event, RMuint8 show, RMguiTimerType timer, RMuint8 withText, const char* text,
                        RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height, RMuint8 font, RMint8 ticks);
  RMstatus DisplayTextOnEventBitmap(RMuint32 bitmapId, const char* text, RMuint16 x, RMuint16 y, RMuint16 width,
                                    RMuint16 height, RMuint8 font);
  RMstatus DisplayMessageBox(RMuint32 popupId, const char* caption, const char* text, RMguiTimerType timer,
                             RMuint8 armTimer);

  // ---- smallest parts of focus, lists, selection and popups --------------
  RMstatus DisplayMenu(RMuint8 menuIndex, RMuint8 focused, RMuint8 flag);       // nav_focus.cpp
  RMstatus DisplayButton(RMuint8 n);                                            // nav_focus.cpp
  RMstatus DisplaySubMenuButton(RMuint8 menu, RMuint8 item, RMuint8 button);    // nav_focus.cpp
  RMstatus RedrawBlockedObjects(RMuint32 overlayId);                            // nav_focus.cpp
  RMstatus DisplayList(RMuint8 index, RMuint8 show, RMuint8 focused);           // nav_lists.cpp
  RMstatus SelectObject(RMuint32 id);                                           // nav_select.cpp
  RMstatus p_DisplayPopup_transp(RMuint32 popupId, RMuint8 show);              // nav_popups.cpp

  // ---- USB status icon (nav_usb.cpp) --------------------------------------
  RMstatus p_CheckUSB(RMuint8 mode);
  void p_CheckUSBNoUpdate(RMuint8 mode);
  RMuint16 UsbState(bool withRedraw) const { return withRedraw ? m_usbConnect : m_usbConnectNoUpdate; }

  // ---- media information popup and time line (nav_media_info.cpp) -------
  // Answers of Check_and_Set_MediaInfo_struct.
  enum : RMuint32 { MEDIA_INFO_SAME = 20, MEDIA_INFO_CURRENT_TIME = 21, MEDIA_INFO_CHANGED = 22 };
  RMstatus p_ShowMediaInfoPopup(RMuint32 state, RMuint32 speed, RMuint8 resume);
  RMuint32 Check_and_Set_MediaInfo_struct(const char* name, RMuint32 state, RMuint32 total, RMuint32 current,
                                          RMuint32 speed);
  void MediaInfo_reset();
  RMstatus p_HindMediaInfoPopup();
  RMuint32 p_UpdateMusicStatus();
  RMuint32 p_ShowMediaTimeLine_update_repeat();
  RMstatus p_ShowMediaTimeLine_set_repeat();
  RMstatus p_UpdateMediaInfoString(RMuint32 popupId, const char* name, const char* size, RMuint32 total,
                                   RMuint32 current);
  RMstatus p_UpdateMediaInfo_only_currtime(RMuint32 popupId, RMuint32 total, RMuint32 current);
  RMstatus p_ShowMediaTimeLine(RMuint32 popupId, RMuint32 total, RMuint32 current);
  RMstatus p_ShowMediaTimeLine_only_currtime(RMuint32 popupId, RMuint16 popupIndex, tagRMBitmapObject* container,
                                             RMuint32 total, RMuint32 current);
  RMstatus p_MediaTimeLine_UpdateButton(RMuint32 popupId, RMuint16 popupIndex, tagRMBitmapObject* container);
  RMint32 p_Calibrate_ts_time3(RMuint32 total, RMuint32 current);
  RMuint32 p_set_for_ts_file();
  // Set by the controller when a new file is about to start.
  void SetMediaInfoPrePlay(RMuint8 on) { m_mediaInfoPrePlay = on; }
  RMuint8 MediaInfoPrePlay() const { return m_mediaInfoPrePlay; }
  // The values last shown.
  struct typeMediaInfo {
    char fileName[GUI_TEXT_FIELD];
    RMuint32 state;  // 548 after a reset
    RMuint32 totalTime;
    RMuint32 currTime;
    RMuint32 speed;
  };
  const typeMediaInfo& MediaInfo() const { return m_mediaInfo; }

  // ---- on-screen keyboard display and entry objects (nav_keyboard.cpp) ---
  RMstatus p_SetKeyinObject(RMuint32 popupId, RMuint32 stringId);
  RMstatus p_CallUp_Keyboard(const char* title);
  RMstatus p_Sync_kb(RMuint32 targetPopupId, RMuint32 sourcePopupId);
  // `size` is the caller's count: clamped to 0 .. the field's maxLength.
  RMstatus p_Display_Keyin(const char* text, RMint32 size, RMuint8 capitals);
  RMstatus p_set_callup_input(const char* text, RMint32 cursor);
  RMstatus p_read_hostname(RMuint32 popupId, const char* text);
  RMuint32 CallUpObject() const { return m_callupObject; }
  RMuint32 CallUpString() const { return m_callupString; }

  // ---- setup-page value labels (nav_setup_labels.cpp) --------------------
  RMuint32 p_pagename2pageindex(const char* name);
  RMuint8 p_seting2string_value(RMuint16 pageIndex, const char* value, char* out, std::size_t capacity);
  RMuint8 p_seting2string_command(RMuint16 pageIndex, const char* command, char* out, std::size_t capacity);
  void p_AppendPageButton(RMuint16 pageIndex, const char* buttonName, const char* value);
  void p_AppendPageLabel(RMuint16 pageIndex, const char* stringName, const char* value);
  void p_CleanPageButton(RMuint16 pageIndex, const char* buttonName);
  void p_CleanPageLabel(RMuint16 pageIndex, const char* stringName);
  void p_UpdateSettings_screensaver_wait_time(RMuint32 seconds);
  void p_UpdateSettings_slidetime(RMuint32 seconds);
  void p_UpdateSettings_preview(RMuint32 on);
  void p_UpdateSettings_tv_std(RMuint32 standard);
  void p_UpdateSettings_tv_format(RMuint32 format);
  void p_UpdateSettings_audio(RMuint32 output);
  void p_UpdateSettings_hdmi_audio(RMuint32 rate, RMuint32 bits);
  void p_UpdateSettings_lang(const char* language);
  void p_UpdateSettings_NTSC_HDMI(RMuint32 resolution);
  void p_UpdateSettings_NTSC_Component(RMuint32 resolution);
  void p_UpdateSettings_NTSC_SD(RMuint32 value);
  void p_UpdateSettings_PAL_HDMI(RMuint32 resolution);
  void p_UpdateSettings_PAL_Component(RMuint32 resolution);
  void p_UpdateSettings_PAL_SD(RMuint32 value);
  void p_UpdateSettings_wire_network(const char* address);
  void p_UpdateSettings_wireless_network(const char* address);
  RMstatus p_UpdateSettings();

  // Public by name for the controller.
  RMuint32 m_currentObject = 0;
  RMuint32 m_currentPage = 0;
  RMuint8 m_wmvhdMode = 0;
  RMuint64 m_lastKeyTime = 0;

 private:
  // nav_init.cpp
  void InitVars();
  RMstatus CopyTables();
  void StartScrollThread();
  void ScrollThreadBody();
  void CollectVideoOut(guiMenuType* menu, typeVideoOutCommands* list);
  // nav_ids.cpp helpers
  guiPopupType* FocusedPopup();  // the popup m_currentObject names, or null
  RMint32 PopupIndexById(RMuint32 id);
  template <class T>
  RMstatus CopyOutRecord(RMuint32 id, RMuint32 band, T* const* table, T* out);
  // Button n of item n of menu n of the current page, or null.
  guiButtonType* MenuItemButton(RMuint8 menu, RMuint8 item, RMuint8 button);
  RMstatus SetAlpha(RMuint32 low, RMuint32 high, RMuint8 mode);
  guiOsdPageType* CurrentPage() { return Page(m_currentPage); }
  static const guiEventType* FindEvent(guiEventType* const* events, RMuint16 count, const char* name,
                                       bool caseSensitive);
  RMstatus ResolveEvent(const guiEventType* event, typeCommandInfo* info, bool resolveLink, bool writeValue);
  // Drawing helpers
  RMstatus RunObjectEvent(RMuint32 id, const char* event);
  RMstatus HidePopupForBox(RMuint32 popupId);
  bool OsdReady() const;
  RMstatus SetScalerProperty(RMuint32 module, RMuint32 property, const void* value, RMuint32 size, bool retryPending);
  bool CheckUsbPresent();
  void SetUsbIcons(bool present, bool redraw);

  // Media information, keyboard and setup labels.
  static guiStringType* NamedPopupString(guiPopupType* popup, const char* name);
  static guiButtonType* NamedPopupButton(guiPopupType* popup, const char* name);
  void SetMediaInfoSymbols(guiPopupType* popup, RMuint32 state, RMuint32 speed);
  void SetTimeLineStates(guiPopupType* popup, RMuint32 total, RMuint32 current);
  bool CallUpIsSecret();  // the call-up field is a password
  void SetOutputLabel(const char* setupPage, const char* button, const char* choicePage, const char* command);
  void SetValueLabel(const char* setupPage, const char* button, const char* choicePage, const char* value,
                     bool byCommand, bool withLabel);
  typeMediaInfo m_mediaInfo{{}, GUI_PLAYER_STATE_CLOSE, 0, 0, 0};
  RMuint8 m_mediaInfoPrePlay = 0;
  tagRMBitmapObject m_mediaInfoBackground{};
  char m_tsFilename[GUI_TEXT_FIELD] = {};
  RMuint32 m_tsTotalTime = 0;
  RMuint32 m_tsStartTime = 0;
  RMuint32 m_callupObject = 0;
  RMuint32 m_callupString = 0;

  typeGuiContext* m_context;
  RMkelvaroGuiHost* m_owner;
  RUA* m_rua;
  RMkelvaroGuiParser* m_parser = nullptr;
  RMWmvHDParser* m_wmvhdParser = nullptr;  // the disc menu reader (null when none)

  guiOsdPageType* m_osdPages[GUI_MAX_PAGES];
  guiCommandType* m_commands[GUI_MAX_COMMANDS];
  guiPopupType* m_Popups[GUI_MAX_POPUPS];
  guiIconType* m_icons[GUI_MAX_ICONS];
  guiBitmapType* m_eventBitmaps[GUI_MAX_EVENT_BITMAPS];
  guiSliderType* m_sliders[GUI_MAX_SLIDERS];
  guiTextTableType* m_textTables[GUI_MAX_TEXT_TABLES];
  guiMediaType* m_medias[GUI_MAX_MEDIA];
  guiEventType* m_events[GUI_MAX_GLOBAL_EVENTS];
  RMuint16 m_nbOsdPages = 0, m_nbCommands = 0, m_nbPopups = 0, m_nbIcons = 0, m_nbEventBitmaps = 0,
           m_nbSliders = 0, m_nbTextTables = 0, m_nbMedias = 0, m_nbEvents = 0;
  guiPlayerParams m_playerParams;
  guiScreenFormatType m_screenFormat;

  RMuint32 m_popupObject = 0;
  RMuint32 m_savedFocus = 0;
  RMuint32 m_timedPopup = 0;
  RMuint8 m_initialized = 0;
  RMuint8 m_gfxInitialized = 0;
  RMuint8 m_osdVisible = 0;
  RMuint8 m_pageDrawn = 0;
  RMuint32 m_fixedPages[FIXED_PAGE_COUNT];
  RMuint32 m_fixedPopups[FIXED_POPUP_COUNT];
  RMuint32 m_fixedTextTables[FIXED_TEXT_TABLE_COUNT];
  RMuint32 m_globalEventsId = GUI_ID_GLOBAL_EVENTS;
  typeVideoOutCommands m_ntscVideoOut;
  typeVideoOutCommands m_palVideoOut;
  RMuint32 m_lastPictureSlider = 0x101;
  RMuint32 m_lastMenu = 0;
  RMuint32 m_mediaInfoBackgroundPage = 9999;
  RMuint16 m_listSelection = 0;  // string-list state's selection index

  // Display.
  DCCVideoSource* m_osdSource = nullptr;
  RMuint32 m_osdSurface = 0;
  RMuint32 m_osdScaler = 0;
  DCCVideoSource* m_saverSource = nullptr;
  RMuint32 m_saverSurface = 0;
  RMuint32 m_saverWidth = 1280, m_saverHeight = 720;
  RMuint32 m_savedScreenWidth = 0, m_savedScreenHeight = 0;
  RMuint32 m_navigationOsdActive = 1;
  RMuint32 m_bgShown = 0;
  RMuint8 m_bgMountedRW = 0;
  RMuint8 m_savedGdataBytes[2] = {0, 0};
  std::recursive_mutex m_displayMutex;

  // Messages.
  char m_cacheString[12][32];
  std::mutex m_messageLock;
  char m_messageRing[8][512];
  unsigned m_messageNext = 0;

  // USB states: 0 not known, 1 present, 2 absent.
  RMuint16 m_usbConnect = 0;
  RMuint16 m_usbConnectNoUpdate = 0;
  UsbEjectHook m_usbEjectHook = nullptr;
  void* m_usbEjectUser = nullptr;

  // Title-scroll thread (its step belongs to the video-site feature).
  mutable std::mutex m_scrollMutex;
  std::condition_variable m_scrollWake;
  bool m_scrollStop = false;
  bool m_scrollStarted = false;
  RMuint32 m_scrollPasses = 0;
  std::thread m_scrollThread;
};
