// RMkelvaroGuiNavigation: the GUI engine's navigation object. It owns the
// description reader and takes over its record tables, sets up the OSD and
// the background layer, resolves the fixed pages and popups, turns object
// events into commands for the controller and draws pages and objects.
//
// Lock order: upnp_mutex, the file player's mutex, then m_displayMutex.
// The list lock (m_listMutex) comes after upnp_mutex and is never held
// across a join, a draw or a wait.
// m_displayMutex is never held across a call into the controller
// (CommandHandler, ShowPopup, Notify, timers) or across a wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dcc.h"
#include "gui/browse_pool.h"
#include "gui/gui_host.h"
#include "gui/gui_records.h"
#include "gui/video_site_entry.h"
#include "rmdef.h"

class RMkelvaroGuiParser;
class RMWmvHDParser;
struct typeRMupnpContainerData;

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
// ---- focus, lists and popups --------------------------------------
// RMGuiObjectSelectDirection: the arrow keys as the controller passes them.
typedef RMuint32 RMGuiObjectSelectDirection;
enum : RMGuiObjectSelectDirection { GUI_DIR_LEFT = 0, GUI_DIR_UP = 1, GUI_DIR_RIGHT = 2, GUI_DIR_DOWN = 3 };

// Paging of a string list or a popup list, recomputed at every draw; only
// the selection index and the current page carry over.
struct GuiListPaging {
  RMuint32 itemCount;
  RMuint8 perPage;
  RMuint16 pageCount;
  RMuint16 currentPage;
  RMuint32 selection;  // absolute item index
};

// The general-list popup's items: 50 of a name and a value, six a page.
enum : unsigned { GUI_GENLIST_ITEMS = 50, GUI_GENLIST_TEXT = 80, GUI_GENLIST_ROWS = 6 };
enum : unsigned { GUI_BT_ROWS = 6, GUI_BT_ROW_STRINGS = 6, GUI_BT_NAME_CHARS = 16, GUI_BT_VALUE_CHARS = 4 };
typedef RMstatus (*GenListActivateFunction)(const char* itemName);
typedef void (*GenListExitFunction)(int);
struct General_list {
  char names[GUI_GENLIST_ITEMS][GUI_GENLIST_TEXT];
  char values[GUI_GENLIST_ITEMS][GUI_GENLIST_TEXT];
  int next_avail;
  int current_page;
  GenListActivateFunction activate;
  GenListExitFunction exitFunction;
};

// The standard activate function of the general list.
RMstatus p_HandleGenList_ActivateFunction_std(const char* itemName);

// One access point of a wireless scan: the scan line's own copy, cut into its
// eight space-separated words (word 1 the network name, word 3 the security
// text). The words point into the copy: the record is never copied.
enum : unsigned { GUI_SURVEY_FIELDS = 8, GUI_SURVEY_LINE = 1024 };
struct iwpriv_get_site_survey {
  char* field[GUI_SURVEY_FIELDS];
  char line[GUI_SURVEY_LINE];
  iwpriv_get_site_survey() = default;
  iwpriv_get_site_survey(const iwpriv_get_site_survey&) = delete;
  iwpriv_get_site_survey& operator=(const iwpriv_get_site_survey&) = delete;
};

// The video-site save folder ("/USB/diskN/Youtube") fits this buffer.
enum : unsigned { GUI_YT_SAVE_PATH = 20 };
// Words 1-4 of a wireless scan line (name, encryption, authentication,
// signal) as a shown name and a security text.
void convert_wireless_ap_to_show(const char* line, char* name, std::size_t nameCapacity, char* security,
                                 std::size_t securityCapacity);
// Kinds of wireless security a scan security text converts to.
enum GuiWirelessSecurityKind : RMuint32 {
  GUI_WSEC_NONE = 0,
  GUI_WSEC_WEP = 1,
  GUI_WSEC_WPA_AES = 3,
  GUI_WSEC_WPA_TKIP = 4,
  GUI_WSEC_WPA2_AES = 5,
  GUI_WSEC_WPA2_TKIP = 6,
};
// Fields first..last of a text split at spaces into out (capacity bytes).
void get_field(int first, int last, const char* text, char* out, std::size_t capacity);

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
  // Runs after storage went away, beside p_Deal_USB_Eject (an observer).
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
  // Feature state the controller reads and fills (nav_features.cpp): the
  // browsed folder, the video-site save folder (GUI_YT_SAVE_PATH bytes) and
  // the current video-site entry file (GUI_ISO_TEXT bytes).
  char* p_get_current_path();
  char* p_yt_get_save_path();
  char* p_yt_get_current_file();
  // The general list back to the default activate function, no exit
  // function, no items, page 0; a null callback is not installed.
  void p_HandleGenList_clear();
  void p_HandleGenList_set_func(GenListActivateFunction activate, GenListExitFunction exitFunction);
  // The site-survey records of the last wireless scan, in scan order; null
  // beyond them. A new scan clears them and appends its own.
  iwpriv_get_site_survey* kq_GetSurvey(RMuint32 n);
  RMuint32 SurveyCount() const { return RMuint32(m_survey.size()); }
  void ClearSurvey() { m_survey.clear(); }
  void AppendSurvey(std::unique_ptr<iwpriv_get_site_survey> record);
  // The file-list page that shows a row (rows counted with the go-up row);
  // 9 for a row past the list or a list not laid out yet.
  RMstatus kq_UpdateCurrentPage(RMuint32 row, RMuint16* page);
  // Short event messages. Mode 1 fills the cache with messages 1-12 (line
  // ends removed, each cut to 31 bytes); any other mode answers the cached
  // text of code 1-12, null for other codes.
  char* p_Cache_Event_string(RMuint8 mode, RMuint32 code);
  RMstatus p_GenericEvent(RMuint32 code);
  RMstatus p_GenericEvent_Keep(RMuint32 code, RMuint8 show);
  RMstatus ReplaceString(RMuint8 index, const char* text);

  // Media and chapters (nav_media.cpp). A media id first; chapters in the
  // media's table order; 9 when the media is not in the table. Chapter ids
  // outside the chapter band are never found.
  // The chapter count; 1 when the media is not found or has none.
  RMuint32 GetMediaChapterCount(RMuint32 mediaId);
  // Chapter n, counted from 1; 9 for 0 or above the count.
  RMstatus GetChapterId(RMuint32 mediaId, RMuint8 n, RMuint32* id);
  // The chapter's number, from 1. Whatever fails writes 1 (the number shown
  // for a media without chapters) and answers 9.
  RMstatus GetChapter(RMuint32 mediaId, RMuint32 chapterId, RMuint8* number);
  // The first / last chapter's id; 1 when there is none.
  RMuint32 GetMediasFirstChapterId(RMuint32 mediaId);
  RMuint32 GetMediasLastChapterId(RMuint32 mediaId);
  RMstatus GetChapterStartTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32* seconds);
  RMstatus GetChapterSeekTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32* seconds);
  RMstatus SetChapterSeekTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32 seconds);
  // The last chapter whose seek time is at or before the time, walking from
  // the first; the first chapter for an earlier time; 9 without chapters.
  RMstatus GetChapterByTime(RMuint32 mediaId, RMuint32 seconds, RMuint32* id);
  // The neighbour in table order; 9 past either end or for an absent id.
  RMstatus GetNextChapterId(RMuint32 mediaId, RMuint32 chapterId, RMuint32* id);
  RMstatus GetPreviousChapterId(RMuint32 mediaId, RMuint32 chapterId, RMuint32* id);
  // The media that holds the chapter.
  RMstatus GetChaptersMedia(RMuint32 chapterId, RMuint32* mediaId);
  // The file path, null when the media is not found.
  char* GetMediaFile(RMuint32 mediaId);
  // The picture flag becomes (kind is a picture).
  RMstatus SetMediaType(RMuint32 mediaId, RMguiFileType kind);
  RMstatus SetMediaDuration(RMuint32 mediaId, RMuint32 seconds);
  RMstatus GetMediaAudioStream(RMuint32 mediaId, RMuint8* stream);
  RMstatus SetMediaAudioStream(RMuint32 mediaId, RMuint8 stream);
  // The canskip and picture flags; 0 when the media is not found.
  RMuint8 CanSkipMedia(RMuint32 mediaId);
  RMuint8 IsPictureMedia(RMuint32 mediaId);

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
  RMstatus DisplayMenu(RMuint8 menuIndex, RMuint8 flag, RMuint8 focused);       // nav_focus.cpp
  RMstatus DisplayButton(RMuint8 n);                                            // nav_focus.cpp
  RMstatus DisplaySubMenuButton(RMuint8 menu, RMuint8 item, RMuint8 button);    // nav_focus.cpp
  RMstatus RedrawBlockedObjects(RMuint32 overlayId);                            // nav_focus.cpp
  RMstatus DisplayList(RMuint8 index, RMuint8 show, RMuint8 focused);           // nav_lists.cpp
  RMstatus SelectObject(RMuint32 id);                                           // nav_select.cpp
  RMstatus p_DisplayPopup_transp(RMuint32 popupId, RMuint8 show,               // nav_popups.cpp
                                 const guiPopupType* replacement = nullptr);
  // Draws the focused page button, menu or file list lit or not (its record
  // keeps its focus): a popup holding the focus is the only thing lit.
  void LightPageFocus(bool lit);                                                // nav_popups.cpp

  // ---- focus movement, menus and buttons (nav_focus.cpp) -------------
  RMstatus GetNextObjectId(RMuint32 objectId, RMGuiObjectSelectDirection direction, RMuint32* next);
  RMstatus SelectNextMenuItem(RMuint8 menuIndex, RMGuiObjectSelectDirection direction);
  RMstatus DisplayMenu(RMuint32 menuId, RMuint8 flag);
  RMstatus ShowSubMenu(RMuint32 menuId, RMuint8 show);
  RMstatus UpdateButton(RMuint8 n);
  RMstatus DisplayTextTable(guiTextTableType* record, RMuint8 show, RMuint8 focused);
  RMstatus DisplayTextTable(RMuint32 tableId, RMuint8 show, RMuint8 focused);
  RMstatus RemoveEventBitmap();
  RMstatus DefaultActivateCurrentObject();
  // Selection and deselection (nav_select.cpp).
  RMstatus DeSelectCurrentObject(RMuint32 nextId);
  RMstatus SelectMenu(RMuint32 menuId);
  RMstatus SelectList(RMuint32 listId, RMuint8 flag);
  RMstatus SelectString(RMuint32 stringId);
  RMstatus SelectButton(RMuint32 buttonId);
  RMstatus SelectSubMenuButton(RMuint32 buttonId);
  RMstatus SelectListItem(RMuint8 listIndex, RMuint16 row);
  RMstatus UpdateCurrentPlayListItem(RMuint16 entry);
  // String editing (nav_string_edit.cpp).
  RMstatus CharacterInput(char c);
  RMstatus ClearPasswordInput();
  RMstatus HandleDefaultClear();
  RMstatus SelectNextStringChar(RMuint8 stringIndex, RMGuiObjectSelectDirection direction);
  const char* FipModText() const { return m_fipModText; }

  // Lists (nav_lists.cpp).
  RMstatus DisplayStringList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused);
  RMstatus DisplayPopupList(RMuint8 popupIndex, RMuint8 listIndex, RMuint8 redrawAll, RMuint8 focused);
  RMstatus DisplayPopupStringList(RMuint8 popupIndex, RMuint8 listIndex, RMuint8 redrawAll, RMuint8 focused);
  RMstatus HideList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused);
  RMstatus HideObject(RMuint32 id);
  RMstatus SelectNextListItem(RMuint8 index, RMGuiObjectSelectDirection direction);
  RMstatus SelectNextPopupListItem(RMuint8 popupIndex, RMuint8 listIndex, RMGuiObjectSelectDirection direction);
  RMstatus ShowListPage(RMuint32 listId, RMuint8 forward);
  RMstatus t_SelectNextListPage(RMuint8 index, RMGuiObjectSelectDirection direction);
  RMstatus t_SelectPercentageListPage(RMuint8 percentage);
  RMstatus UpdateList(RMuint32 pageIndex, RMuint32 listId, const guiListType* record);
  RMstatus GetSelectedListItemData(RMuint32 listId, uintptr_t* out);
  RMstatus p_GetSelectedItemText(RMuint32 listId, char* out, std::size_t capacity);
  RMstatus GetSelectedItemText(RMuint32 listId, char* out, std::size_t capacity);
  const GuiListPaging& StringListState() const { return m_stringList; }
  const GuiListPaging& PopupListState() const { return m_popupList; }
  // File lists (nav_file_list.cpp).
  RMstatus DisplayFileList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused);
  RMstatus DisplayFileListPage(RMuint8 index, RMuint16 page, RMuint8 redrawAll, RMuint8 focused);
  RMstatus kq_AppendDisplayFileList(RMuint32 first, RMint32 count);
  RMuint8 p_Check_and_Set_PageInfo(RMuint32 firstRow, RMuint32 rowCount);
  RMstatus p_isdata_to_islist_page(RMuint8 perPage, RMuint16* page, RMuint32* row, RMuint8 hasGoUpRow);
  // Replaces the selection memory's answer (the entry to select again at a
  // folder depth, or a negative value) when set.
  typedef RMint32 (*PopSelectionHook)(void* user);
  void SetPopSelectionHook(PopSelectionHook hook, void* user) {
    m_popSelection = hook;
    m_popSelectionUser = user;
  }
  // The preview picture's area: right of the file list, under the focused
  // entry's name, size and date, so it never covers a row.
  static constexpr tagRect kPreviewArea = {880, 300, 200, 150};
  // Preview prefetch of the preview service (clear, then one per file row).
  typedef void (*PreviewPrefetchHook)(void* user, RMint32 entryIndex);  // -1: clear
  void SetPreviewPrefetchHook(PreviewPrefetchHook hook, void* user) {
    m_previewPrefetch = hook;
    m_previewPrefetchUser = user;
  }
  // The preview service's p_preview_upnp (upnp 1) and p_preview_disk
  // (upnp 0) with an entry index, as the size attribute follows the
  // selection while previews are on.
  typedef void (*PreviewShowHook)(void* user, RMuint8 upnp, RMuint32 index);
  void SetPreviewShowHook(PreviewShowHook hook, void* user) {
    m_previewShow = hook;
    m_previewShowUser = user;
  }
  // Folder left: select the remembered entry once (picture threads set it).
  std::atomic<RMint32> m_pendingRestore{0};
  RMuint32 m_rememberedRow = 0;
  // The entry the file list's next focused draw focuses (-1: none); it
  // outlives a rebuild of the rows (nav_list_update.cpp).
  RMint32 m_focusEntry = -1;

  // Browse-entry pool (browse_pool.cpp).
  RMstatus AllocateIsoList(RMuint32 rows);
  void ClearIsoList();
  void ClearIsoData();
  RMstatus GetIsoList(typeIsoListData* out);
  static RMguiFileType GetFileType(const char* name, RMguiFileType filter);
  RMstatus GetFilePath(RMuint32 index, char* out, std::size_t capacity);
  RMstatus GetFileSize(RMuint32 index, char* out, std::size_t capacity);
  RMstatus GetFileTimestamp(RMuint32 index, char* out, std::size_t capacity);
  // The caller may write any entry: the next reading zeroes the whole pool.
  typeIsoFile* IsoPool() {
    m_poolUsed = GUI_ISO_POOL_SIZE;
    return m_isoPool.get();
  }
  typeIsoData m_isoData{};
  typeIsoListData m_isoList{};
  RMuint8 listChanged = 1;
  RMguiFileType m_readingKind = GUI_FILE_ANY;

  // ---- browsing: folder reading and file-list activation ----------------
  // Local folder reading (browse_local.cpp): 6, 9 (empty, too many) or 18
  // (folder missing). Every path is a device path.
  RMstatus InitIsoReading(const char* startDir, RMuint8 goUp, RMguiFileType kind);
  RMstatus t_GetIsoFilesData(RMuint32 sortMode);
  RMstatus GetIsoFilesData();
  RMstatus t_UpdateList();
  RMstatus ResetIsoReading();
  RMuint8 p_Check_if_root();
  RMstatus p_Check_Disk(const char* path);
  RMstatus p_Deal_USB_Eject();
  void SetIsoParentDirectory();
  RMstatus GetIsoDiscDirectory(char* out, std::size_t capacity);
  // File kinds by whole extension, ignoring case.
  static bool IsVideoFile(const char* ext);
  static bool IsAudioFile(const char* ext);
  static bool IsPictureFile(const char* ext);
  RMstatus GetMediaType(RMuint32 mediaId, RMguiFileType* kind);
  // Entry texts: copied only when they fit with their terminator (6), else 9.
  RMstatus GetFileName(RMuint32 index, char* out, std::size_t capacity);
  RMstatus GetIsoPath(RMuint32 index, char* out, std::size_t capacity);
  RMstatus p_get_current_filename_full(char* out, std::size_t capacity);
  RMstatus p_GetFileSize(const char* path, char* out, std::size_t capacity);
  RMstatus p_UPnP_GetFileSize(RMuint32 index, char* out, std::size_t capacity);
  // The first file entry whose uri is `uri` (its name copied out), or -1.
  RMint32 p_uri2index(const char* uri, char* outName, std::size_t capacity);
  void p_dump_isodata();
  void p_dump_isolist();
  void p_dump_tracedata();
  // Folder depths: -1 at a storage root, 0 at a media server's root.
  RMint32 localDepth = 0;
  RMint32 serverDepth = 0;
  // The last generic message the browsing showed (0 none).
  RMuint32 LastBrowseMessage() const { return m_browseMessage; }

  // Media-server folder reading (browse_upnp.cpp). The copies run on the
  // UPnP thread inside Notify; the folder changes hold upnp_mutex.
  RMstatus kq_InitUpnpReading(RMuint32 entry, RMuint8 goUp, RMguiFileType kind);
  RMstatus InitUpnpReading(const char* title, RMuint8 goUp, RMguiFileType kind);
  RMstatus kq_GetUpnpData(const typeRMupnpContainerData* data);
  RMstatus GetUpnpData(const typeRMupnpContainerData* data);
  RMstatus kq_ResetUpnpTrace();
  // The video-site tree (browse_local.cpp): its reader, root test and the
  // folder last read. The feed refresh of an empty feed folder is a hook
  // until the video-site feature exists (9 without one).
  RMstatus p_ytInitIsoReading(const char* startDir, RMuint8 goUp, RMguiFileType kind);
  RMuint8 p_ytCheck_if_root();
  void p_yt_save_current_path();
  const char* YtCurrentPath() const { return m_ytCurrentPath; }
  typedef RMstatus (*YtReloadHook)(void* user, const char* folder, const char* name);
  void SetYtReloadHook(YtReloadHook hook, void* user) {
    m_ytReload = hook;
    m_ytReloadUser = user;
  }
  RMstatus p_ytReload(const char* folder, const char* name);
  RMstatus p_ytActivateFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                    RMuint32* outIndex);
  RMstatus p_ytActivateFileListItem_GoUP(RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                         RMuint32* outIndex);
  // The DVB scan-file picker (browse_dvb.cpp): the entries are an array of
  // its own, freed with the browse data.
  RMstatus InitScanDVBReading(const char* startDir, RMuint8 goUp, RMguiFileType kind);
  void CleanupScanDVB();
  RMstatus ActivateScanDVBFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                       RMuint32* outIndex);
  // The folders entered by entry, innermost last.
  RMuint32 UpnpTraceDepth() const { return RMuint32(m_upnpTrace.size()); }

  // File-list activation and selection memory (browse_activate.cpp). 6 with
  // outPath set: a file to play; 9: nothing to play; 18: folder missing.
  RMstatus ActivateFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                RMuint32* outIndex);
  RMstatus p_ActivateFileListItem_GoUP(RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                       RMuint32* outIndex);
  RMstatus kq_GetActivateFileListItem(RMuint32 listId, RMuint8 flag, RMint32* outIndex);
  RMuint32 p_get_current_index();
  void p_DoSelect_file(const char* path, RMuint8 flag);
  RMstatus p_SaveActivateFileListItem(const char* path);
  RMstatus p_GetActivateFileListItem(char* out, std::size_t capacity);
  void p_push_selection(RMuint32 entryIndex, RMuint8 flag, const char* name, RMuint32 numItems);
  RMint32 p_pop_selection(RMuint8 flag, RMuint32 numItems);
  static void p_get_magic_char(const char* name, char* first, char* last);
  // The selection memory: one record per folder depth.
  enum : RMuint32 { GUI_TRACE_DEPTHS = 512, GUI_TRACE_END = 10001 };
  struct typeTraceDirItem {
    RMuint32 selectitems = GUI_TRACE_END;
    RMuint32 magic_maxitems = 0;
    char magic_first = 0;
    char magic_last = 0;
  };
  typeTraceDirItem p_trace_dir_items[GUI_TRACE_DEPTHS];
  // What the next build does with the remembered row (m_pendingRestore:
  // 1 the row, 3 the row after it) and whether one waits.
  std::atomic<RMuint8> selectPending{0};
  char activatedPath[GUI_ISO_TEXT] = {};
  // The list lock: the pool's entries, m_isoList's arrays and
  // p_trace_dir_items change under it, because picture threads read them
  // through p_DoSelect_file without upnp_mutex.
  typedef std::lock_guard<std::recursive_mutex> ListLock;
  std::recursive_mutex& ListMutex() { return m_listMutex; }

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  // Browsing helpers.
  const typeIsoFile* IsoEntry(RMuint32 index) const;
  void BrowseMessage(RMuint32 code, bool keep);
  void BrowseWait(RMuint32 seconds);
  RMint32 CountDirectory(RMuint32 limit);
  RMstatus ChooseFolder(const char* startDir, RMuint8 goUp, const char* const* roots, const char* who);
  RMstatus RefuseFolder(RMint32 count, bool emptyDirectory, const char* who);
  RMstatus ActivateRow(RMuint32 listId, RMuint8 queryOnly, char* outPath, std::size_t capacity,
                       RMuint32* outIndex, bool videoSite);
  RMstatus GoUpLevel(RMuint8 queryOnly, bool videoSite);
  RMstatus ReadFolder(const char* start, RMuint8 goUp, bool videoSite);
  void StoreIsoName(typeIsoFile& entry, const char* name);
  RMstatus FillSorted(RMuint32 sortMode);
  RMstatus FillByDate(bool newestFirst);
  bool StoreListed(const char* name, bool isDir);
  RMuint32 FillUpnpEntries(const typeRMupnpContainerData* data, RMuint32 first, RMuint32 count);
  guiListType* CurrentPageListById(RMuint32 listId);
  const char* GoUpText();
  bool EntryOfItem(const guiListItemType* item, RMuint32* index);
  RMstatus EnterListedFolder(guiListType* list, RMuint32 listId, RMuint32 e, RMguiFileType kind, bool videoSite);
  void ResetListTop(guiListType* list);
  RMstatus ReadParentFolder(guiListType* list, bool videoSite);
  bool OnBrowsePage();
  std::vector<std::unique_ptr<typeUpnpTraceDir, FreeDeleter>> m_upnpTrace;
  void PushUpnpTrace(RMuint32 index, const char* objectId);
  bool FillFolder(RMuint32 count, bool videoSite);
  void DropIsoList();
  // Zeroes the pool and makes it the folder's, `items` entries to fill.
  void OpenPool(RMuint32 items);
  // The pool's entries from m_poolUsed on are zero: a reading raises it to
  // the end of what it filled, so that the next one zeroes only that much
  // and a file list walks only those entries.
  void NotePoolFilled(RMuint32 end) {
    if (end > m_poolUsed) m_poolUsed = end < GUI_ISO_POOL_SIZE ? end : GUI_ISO_POOL_SIZE;
  }
  // Entries of the loaded folder that may be filled (a file list's walk).
  RMuint32 FilledEntries() const;
  RMuint32 m_poolUsed = 0;
  std::recursive_mutex m_listMutex;
  RMuint32 m_browseMessage = 0;
  char m_ytCurrentPath[GUI_ISO_TEXT] = {};
  YtReloadHook m_ytReload = nullptr;
  void* m_ytReloadUser = nullptr;

 public:
  // ---- end of browsing ----------------------------------------------------

  // Popups (nav_popups.cpp).
  RMstatus ShowMessage(RMuint32 popupId, RMguiTimerType timer, RMuint8 ticks);
  RMstatus RemoveTimedPopup();
  RMstatus ShowScheduledPopup();
  RMstatus ShowObject(RMuint32 id);
  RMstatus p_restore_callup();
  RMstatus p_callup_all_screen();
  RMstatus DeSelectCurrentObjectWithinPopup();
  void SetTimedPopup(RMuint32 popupId) { m_timedPopup = popupId; }
  void SetScheduledPopup(RMuint32 popupId) { m_scheduledPopup = popupId; }
  void SetCallupObject(RMuint32 id) { m_callupObject = id; }
  // Popup buttons and labels.
  RMstatus p_SetPopupButtonName(RMuint32 popupIndex, RMuint32 buttonIndex, const char* text);
  RMstatus p_SetPopupButtonVisible(RMuint32 popupId, const char* buttonName, RMuint8 visible);
  // The key link of the popup's buttons of that name towards a direction.
  RMstatus p_SetPopupButtonKeyLink(RMuint32 popupId, const char* buttonName, RMGuiObjectSelectDirection direction,
                                   const char* target);
  RMstatus p_ResetPopupButton(RMuint32 popupId);
  RMstatus p_SetPopupVisible(RMuint32 popupId, const char* stringName, const char* text, RMuint8 visible);
  RMstatus p_SetPopupLabel11(RMuint32 popupId, const char* stringName, const char* text, RMint32 unused,
                             RMint32 width);
  RMstatus p_CleanPopupLabel(RMuint32 popupId);
  RMstatus p_CleanPopup_default_value(RMuint32 popupId);
  // General list and list popups (nav_gen_list.cpp).
  RMstatus p_HandleGenList_add(const char* name, const char* value);
  RMstatus p_HandleGenList_add_from_file_no_meta(const char* path);
  void p_HandleGenList_dump();
  RMstatus p_ShowGenList_popup(const char* title);
  RMstatus p_ShowGenList_popup_DOWN();
  RMstatus p_ShowGenList_popup_UP();
  RMstatus p_ShowGenList_popup_exit();
  RMstatus p_ShowGenList_popup_run_ACT_func(RMint32 row);
  RMstatus p_ShowGenList_popup_UpdateButton(RMuint32 unused, RMuint32 popupIndex, tagRMBitmapObject* bitmap);
  RMstatus p_SetPopupButtonLink(RMuint32 popupIndex);
  RMuint32 p_ListPopupReturn(const char* chosen);
  RMstatus p_ListPopupReturnString(RMuint32 callerPopupId, const char* fieldName, const char* chosen);
  RMstatus p_ListPopupSet(RMuint32 callerPopupId, const char* fieldName, RMint32 count, const char* rowsBase,
                          std::size_t rowStride, const char* title, RMuint32 listPopupId);
  RMstatus p_ListPopupReturnSecurity(const char* chosen, RMuint32 callerPopupId);
  General_list& GenList() { return m_genList; }
  // Download rows of "Serv_BT_Popup" (bt_rows.cpp): row `slot` is the six
  // strings from "BT_<slot>_0" on (name, progress, size, speed, peers, time
  // left); `texts` gives them (clear 0) or they are emptied. Redrawn while
  // the popup is shown.
  RMstatus p_Update_BT_entry(RMuint32 slot, RMuint8 clear, const char* const* texts);
  RMstatus p_clean_BT_table();
  // Sets string `index` of a popup and redraws it while the popup is shown.
  RMstatus p_SetPopupStringAt(RMuint32 popupId, RMuint16 index, const char* text);
  // The box's Samba accounts in strings 1-6 of "SAMBA_SERVER_USERID_Popup"
  // (samba_accounts.cpp), and the deletion of a row's account.
  RMstatus update_userid_table();
  RMstatus HandleSambaServerDel(RMint32 row);
  // Wireless security of the setup pages (wireless_security.cpp): a scan
  // security text ("AES WPA2PSK") becomes its shown text in place (text
  // holds textCapacity bytes) and the key prompt; the kind is kept.
  RMuint32 security_string_convert(char* text, std::size_t textCapacity, char* prompt, std::size_t promptCapacity);
  RMuint32 WirelessSecurityKind() const { return m_wirelessSecurityKind; }

  // File information and the file-name scroll (nav_file_info.cpp).
  RMstatus RemoveListItemInfo();
  RMstatus UpdateListItemInfo();
  RMstatus SetFileAttribute(RMuint32 commandId);
  void p_reset_scroll_data();
  void p_set_scroll_filename(RMuint32 pageIndex, RMuint8 stringIndex, const char* text, RMint32 row);
  void p_scroll_filename_running();

  // ---- USB status icon (nav_usb.cpp) --------------------------------------
  RMstatus p_CheckUSB(RMuint8 mode);
  void p_CheckUSBNoUpdate(RMuint8 mode);
  // p_CheckUSB in its steps, so that a caller runs the script without its
  // locks: whether the current page shows the icon, the script's answer
  // (no navigation state), and an answer taken as p_CheckUSB takes it.
  bool UsbCheckDue() const;
  bool CheckUsbPresent() const;
  RMstatus ApplyUsbCheck(RMuint8 mode, bool present);
  RMuint16 UsbState(bool withRedraw) const { return withRedraw ? m_usbConnect : m_usbConnectNoUpdate; }

  // ---- for the controller's page display --------------------------------
  bool OsdVisible() const { return m_osdVisible != 0; }
  // A page becomes the main page (and the current one while the main page
  // is shown).
  RMstatus SetMainPage(RMuint32 pageId) {
    if (pageId >= m_nbOsdPages) return RM_ERROR;
    if (m_currentPage == m_fixedPages[FIXED_MAIN_PAGE]) m_currentPage = pageId;
    m_fixedPages[FIXED_MAIN_PAGE] = pageId;
    return RM_OK;
  }
  // The GUI reader's localised text of a message-box line (mode 0), and its
  // locale map read again after a language switch.
  const char* LocalizeText(const char* text);
  void ReloadLocaleMap();
  // ---- end of the controller's page display -------------------------------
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
  // The preferred network ("wire" or "wireless"); any other value cleans it.
  void p_UpdateSettings_prefer_network(const char* value);
  RMstatus p_UpdateSettings();

  // ---- what the controller's key handlers read -----------------------
  RMuint32 LastPictureSlider() const { return m_lastPictureSlider; }
  void SetLastPictureSlider(RMuint32 id) { m_lastPictureSlider = id; }
  // In the server mode, the row of `entry` at or after `position` becomes
  // the file list's focused row (nav_list_update.cpp).
  RMstatus kq_UpdateSelectItem(RMuint32 position, RMuint32 entry);
  // Outside the server mode, the row of the file at `path` takes the focus
  // at the list's next focused draw, when the file is in the shown folder.
  void FocusListedFile(const char* path);

  // Public by name for the controller.
  RMuint32 m_currentObject = 0;
  RMuint32 m_currentPage = 0;
  RMuint8 m_wmvhdMode = 0;
  RMuint64 m_lastKeyTime = 0;
  // The screen saver's clock starts again now (nav_saver.cpp).
  void kq_update_last_key_tick();

  // ---- the video-site list's name scroll (nav_file_info.cpp) ------------
  // Names of 50 characters or fewer do not scroll; longer ones are kept (at
  // most 255 bytes) and set the running flag.
  void p_yt_set_scroll_filename(RMuint32 pageIndex, RMuint8 stringIndex, const char* text, RMint32 row);
  // Clears the text, the counters and the running flag. These three take the
  // scroll mutex: call them without holding it.
  void p_yt_reset_scroll_data();
  // One step: 3 characters on, the 50 from there replace the string.
  void p_yt_scroll_filename_running();
  bool YtScrollRunning() const;
  RMuint32 YtScrollOffset() const;  // in characters

  // ---- the video site's focused video (video_site_info.cpp) --------------
  // The strings bound to commands 951-957 for the focused row; 9 (and the
  // video's information cleared) on a folder, the go-up row or no list.
  RMstatus p_ytSetFileAttribute(RMuint32 commandId);
  // Clears the record; unless clearOnly, reads the current entry file.
  RMstatus p_ytLoadVideoInfo(RMuint8 clearOnly);
  // The current entry file: the current path and the name when it fits, else
  // empty (also with `clear`).
  void p_yt_save_current_file(const char* name, RMuint8 clear);
  void p_ytShowVideoThumbnail(const char* url);
  void p_ytShowVideoRate();
  void p_ytHidVideoRate();
  const yt::VideoInfo& YtVideo() const { return m_ytVideo; }
  RMuint8 ytPreview = 1;  // thumbnails shown

 private:
  void YtScrollThreadStep();
  void SetPageBitmapsForRate(int shown, bool hideOnScreen);
  RMstatus YtClearFocusedVideo();
  RMstatus YtSetString(guiOsdPageType* page, RMuint32 s, const char* text);
  yt::VideoInfo m_ytVideo{};
  struct {
    char text[GUI_ISO_TEXT];
    RMuint32 length, offset, page;
    RMuint8 string;
    RMuint32 row;
    bool running;
  } m_ytScroll{};  // under m_scrollMutex

 public:
  // ---- end of the video-site name scroll ----------------------------------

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
  // The media record of a media id, or null (nav_media.cpp).
  guiMediaType* MediaById(RMuint32 mediaId);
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
  void ApplyUsbCheckNoUpdate(bool present);
  void SetUsbIcons(bool present, bool redraw);
  void RestoreUsbIcons();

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

  // ---- focus, lists and popups: private------------------------------------------------------
  guiListType* PageList(RMuint8 index);
  // The focus across a new reading of the shown folder (nav_list_update.cpp):
  // the names of the focused file row and of its neighbours below and above,
  // then the first of them still in the folder, or -1.
  std::vector<std::string> FocusedRowNames();
  RMint32 FirstEntryNamed(const std::vector<std::string>& names) const;
  // The file list's kept entry takes the focus (its page and row).
  void FocusKeptEntry(guiListType* list);
  // The first button with that id in an item of a menu of the current page.
  guiButtonType* FindMenuItemButton(RMuint32 id, RMuint8* menu, RMuint8* item, RMuint8* button);
  RMstatus SelectedItemText(RMuint32 listId, char* out, std::size_t capacity, bool atFocusRow);
  guiMenuType* PageMenuById(RMuint32 id, RMuint8* index);
  void SetFipModText(const char* text, const char* value);
  RMstatus DrawStringListRows(guiListType* list, GuiListPaging* state, const tagRMListObject* part,
                              const RMgfxContainer* container, bool popup, RMuint8 redrawAll, RMuint8 focused,
                              bool hide);
  RMstatus StepStringList(guiListType* list, GuiListPaging* state, RMGuiObjectSelectDirection direction,
                          RMuint8* redrawAll);
  RMstatus GrowIsoList(RMuint32 rows);
  RMuint32 FileListPerPage(guiListType* list);
  void ClampFileListState(guiListType* list);
  RMstatus RedrawPopupString(guiPopupType* popup, RMuint8 n);
  guiPopupType* PopupById(RMuint32 id, RMuint16* index);
  void SetPopupStrings(guiPopupType* popup, const char* name, const char* text);
  RMstatus ClosePopupForShow();
  void FollowPreview(const typeIsoFile& entry, RMuint32 index, bool serverMode);
  // Made with the navigation, zeroed, kept for its life (7.7 MB: on the
  // heap, so a navigation on a thread's stack stays small).
  std::unique_ptr<typeIsoFile[]> m_isoPool{new typeIsoFile[GUI_ISO_POOL_SIZE]()};
  GuiListPaging m_stringList{};
  GuiListPaging m_popupList{};
  char m_fipModText[1024] = {};
  RMuint8 m_menuPreviousItem[GUI_MAX_MENUS] = {};  // the item selected before, per menu
  RMuint32 m_scheduledPopup = 0;
  PopSelectionHook m_popSelection = nullptr;
  void* m_popSelectionUser = nullptr;
  PreviewShowHook m_previewShow = nullptr;
  void* m_previewShowUser = nullptr;
  PreviewPrefetchHook m_previewPrefetch = nullptr;
  void* m_previewPrefetchUser = nullptr;
  RMuint32 m_prevFirstItem = 0, m_prevTotalItems = 0;
  char m_prevName[GUI_ISO_TEXT] = {};
  char m_goUpText[GUI_ISO_TEXT] = {};  // message 43, read once per set-up
  General_list m_genList{};
  std::vector<std::unique_ptr<iwpriv_get_site_survey>> m_survey;
  char m_ytSavePath[GUI_YT_SAVE_PATH] = {};
  char m_ytCurrentFile[GUI_ISO_TEXT] = {};
  // List-popup return state.
  RMuint32 m_callerPopupId = 0;
  RMint32 m_listCount = 0;
  // The caller's rows may not outlive the set-up: copies of those offered.
  char m_listRows[7][GUI_ISO_TEXT] = {};
  RMint32 m_listRowsHeld = 0;
  std::size_t m_listRowStride = 0;
  char m_returnFieldName[GUI_ISO_TEXT] = {};
  RMuint32 m_wirelessSecurityKind = 0;  // the last converted security text's kind
  // File-name scroll.
  struct {
    char text[GUI_ISO_TEXT];
    RMuint32 length, offset, page;
    RMuint8 string;
    RMuint32 row;
  } m_scroll{};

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
  enum : unsigned { GUI_SHORT_MESSAGES = 12, GUI_SHORT_MESSAGE_TEXT = 32 };
  char CacheString[GUI_SHORT_MESSAGES][GUI_SHORT_MESSAGE_TEXT];
  std::mutex m_messageLock;
  char m_messageRing[8][512];
  unsigned m_messageNext = 0;

  // USB states: 0 not known, 1 present, 2 absent.
  RMuint16 m_usbConnect = 0;
  RMuint16 m_usbConnectNoUpdate = 0;
  // The state the icons were last set to (the same codes).
  RMuint16 m_usbIcons = 0;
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
