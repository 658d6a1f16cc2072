// RMkelvaroGuiParser: reads the GUI description ("gui/kelvaro.xml", root
// element RMPLAYER_GUI) into the record tables and owns the locale map.
//
// Reading rules worth knowing:
// - Element names are compared without case (only the root is looked up by
//   its exact name). Attribute names are matched exactly, as TinyXML 2.6.2's
//   Attribute(name) does.
// - A document that does not load prints
//   "Failed parsing <path> in (row, col) (<row>, <col>)" on standard error with
//   TinyXML's 1-based position ((0, 0) when the file cannot be opened).
// - Malformed numbers use their leading decimal digits (0 without any) and
//   keep the low bits that fit the field; "0x" (lower-case) reads hex.
// - An element whose id would leave its kind's id band is dropped as if
//   refused, with one line on standard error per kind and reading.
// - Paths are device paths; files are looked at through DEVICE_ROOT.
#pragma once

#include <map>
#include <string>

#include "gui/gui_records.h"
#include "rmdef.h"

class TiXmlElement;

class RMkelvaroGuiParser {
 public:
  RMkelvaroGuiParser();
  ~RMkelvaroGuiParser();
  RMkelvaroGuiParser(const RMkelvaroGuiParser&) = delete;
  RMkelvaroGuiParser& operator=(const RMkelvaroGuiParser&) = delete;

  RMstatus DoParsing(unsigned char* path);
  // What made the last DoParsing fail without a message (no root element,
  // a missing root attribute, no memory), else null.
  const char* SilentFailure() const { return m_silentFailure; }
  RMstatus Close();

  // Copy-outs: whole pointer tables and counts. Except GetPages, a table
  // with a count of 0 leaves the caller's table and count untouched.
  RMstatus GetPages(guiOsdPageType** pages, unsigned short* count);
  RMstatus GetCommands(guiCommandType** commands, unsigned short* count);
  RMstatus GetPopups(guiPopupType** popups, unsigned short* count);
  RMstatus GetIcons(guiIconType** icons, unsigned short* count);
  RMstatus GetEventBitmaps(guiBitmapType** bitmaps, unsigned short* count);
  RMstatus GetSliders(guiSliderType** sliders, unsigned short* count);
  RMstatus GetTextTables(guiTextTableType** tables, unsigned short* count);
  RMstatus GetMediaFiles(guiMediaType** media, unsigned short* count);
  RMstatus GetEvents(guiEventType** events, unsigned short* count);
  RMstatus GetScreenFormat(guiScreenFormatType* format);
  RMstatus GetPlayerParams(guiPlayerParams* params);

  // Locale map ("/etc/kelvaro_locale/message2.def").
  void SetupLocaleMap();
  // Mode 0: a text beginning with '%' is looked up whole; mode 1: the bare
  // name is looked up enclosed in "%%". The answer is the map's text or, on a
  // miss, `text` itself; it stays valid until the next SetupLocaleMap.
  const char* LocalizeText(const char* text, int mode);

  // 9 unless pageIndex is below the page count; see the navigation.
  RMstatus UpdateMenuLink(char* itemName, char* link, unsigned long pageIndex);

  // Run-time text writes that keep each field within its width: a string
  // with maxLength > 0 gets a bounded copy into its field, one with
  // maxLength 0 a new owned copy; a text item takes at most 1023 characters.
  // Cuts never split a UTF-8 sequence.
  RMstatus SetStringText(guiStringType* string, const char* text);
  RMstatus SetTextItemText(guiTextItemType* item, const char* text);
  // Button texts and key links (h15a): the owned copy is replaced, so a
  // text longer than the one read keeps its whole length; null clears.
  RMstatus SetButtonText(guiButtonType* button, const char* text);
  // direction 0 keyleft, 1 keyup, 2 keyright, 3 keydown.
  RMstatus SetButtonLink(guiButtonType* button, RMuint32 direction, const char* name);

  // Helpers (public for the tests).
  static RMuint32 ConvertSMPTEtoSecs(const char* text);
  static bool FileExists(const char* path);
  char* BitmapFullPath(const char* file);
  RMstatus DoPageAutoKeyNavigation(guiOsdPageType* page);
  RMstatus DoPopupAutoKeyNavigation(guiPopupType* popup);

 private:
  struct Counters {
    RMuint32 buttons, bitmaps, menus, menuButtons, lists, strings, chapters;
  };

  // A failure without a message: `cause` is kept for SilentFailure.
  RMstatus Silent(const char* cause) {
    m_silentFailure = cause;
    return RM_ERROR;
  }

  // Root lists.
  RMstatus ParsePageList(TiXmlElement* list);
  RMstatus ParseCommandList(TiXmlElement* list);
  RMstatus ParsePopupList(TiXmlElement* list);
  RMstatus ParseIconList(TiXmlElement* list);
  RMstatus ParseEventBitmapList(TiXmlElement* list);
  RMstatus ParseSliderList(TiXmlElement* list);
  RMstatus ParseTextTableList(TiXmlElement* list);
  RMstatus ParseMediaList(TiXmlElement* list);
  RMstatus ParseEventList(TiXmlElement* list);
  RMstatus ParseScreenFormat(TiXmlElement* element);

  // Per-record lists: each starts its table afresh.
  RMstatus ParseEventList(TiXmlElement* list, guiEventType** table, RMuint16* count, unsigned capacity);
  RMstatus ParseButtonList(TiXmlElement* list, guiButtonType** table, RMuint16* count, guiMenuType* menu);
  RMstatus ParseStringList(TiXmlElement* list, guiStringType** table, RMuint16* count);
  RMstatus ParseBitmapList(TiXmlElement* list, guiBitmapType** table, RMuint16* count);
  RMstatus ParseMenuList(TiXmlElement* list, guiMenuType** table, RMuint16* count);
  RMstatus ParseLists(TiXmlElement* list, guiListType** table, RMuint16* count);
  RMstatus ParseMenuItemList(TiXmlElement* list, guiMenuItemType** table, RMuint16* count, guiMenuType* menu);
  RMstatus ParseListItems(TiXmlElement* list, guiListItemType** table, RMuint16* count, guiListType* owner);
  RMstatus ParseTextItemList(TiXmlElement* list, guiTextItemType** table, RMuint16* count);
  RMstatus ParseChapterList(TiXmlElement* list, guiChapterType** table, RMuint16* count);

  // Element readers: a new record, or null when the element is dropped.
  guiOsdPageType* ParseOsdPage(TiXmlElement* e);
  guiPopupType* ParsePopup(TiXmlElement* e);
  guiMenuType* ParseMenu(TiXmlElement* e);
  guiMenuItemType* ParseMenuItem(TiXmlElement* e, guiMenuType* menu);
  guiButtonType* ParseButton(TiXmlElement* e, guiMenuType* menu);
  guiStringType* ParseString(TiXmlElement* e);
  guiListType* ParseList(TiXmlElement* e);
  guiListItemType* ParseListItem(TiXmlElement* e, guiListType* owner);
  guiBitmapType* ParseBitmap(TiXmlElement* e);
  guiIconType* ParseIcon(TiXmlElement* e);
  guiSliderType* ParseSlider(TiXmlElement* e);
  guiTextTableType* ParseTextTable(TiXmlElement* e);
  guiTextItemType* ParseTextItem(TiXmlElement* e);
  guiMediaType* ParseMediaFile(TiXmlElement* e);
  guiChapterType* ParseChapter(TiXmlElement* e);
  guiEventType* ParseEvent(TiXmlElement* e);
  guiCommandType* ParseCommand(TiXmlElement* e);

  // Release: each accepts null.
 public:
  static void FreeOsdPage(guiOsdPageType* p);
  static void FreePopup(guiPopupType* p);
  static void FreeMenu(guiMenuType* m);
  static void FreeMenuItem(guiMenuItemType* m);
  static void FreeButton(guiButtonType* b);
  static void FreeString(guiStringType* s);
  static void FreeList(guiListType* l);
  static void FreeListItem(guiListItemType* i);
  static void FreeBitmap(guiBitmapType* b);
  static void FreeIcon(guiIconType* i);
  static void FreeSlider(guiSliderType* s);
  static void FreeTextTable(guiTextTableType* t);
  static void FreeTextItem(guiTextItemType* t);
  static void FreeMediaFile(guiMediaType* m);
  static void FreeChapter(guiChapterType* c);
  static void FreeEvent(guiEventType* e);
  static void FreeCommand(guiCommandType* c);
  static void FreePlayerParams(guiPlayerParams* p);

 private:
  // Values of attributes (the rules of the description format).
  char* LocalizedCopy(const char* value);
  char* ResourcePath(const char* value);
  bool TakeId(RMuint32* counter, RMuint32 base, RMuint32 bandSize, const char* kind, RMuint32* id);

  guiScreenFormatType m_screenFormat;
  guiOsdPageType* m_pages[GUI_MAX_PAGES];
  guiCommandType* m_commands[GUI_MAX_COMMANDS];
  guiPopupType* m_popups[GUI_MAX_POPUPS];
  guiIconType* m_icons[GUI_MAX_ICONS];
  guiBitmapType* m_eventBitmaps[GUI_MAX_EVENT_BITMAPS];
  guiSliderType* m_sliders[GUI_MAX_SLIDERS];
  guiTextTableType* m_textTables[GUI_MAX_TEXT_TABLES];
  guiMediaType* m_media[GUI_MAX_MEDIA];
  guiEventType* m_events[GUI_MAX_GLOBAL_EVENTS];
  guiPlayerParams m_playerParams;
  char* m_resourceBase;
  char* m_localeDir;
  RMuint16 m_nbPages, m_nbCommands, m_nbPopups, m_nbIcons, m_nbEventBitmaps, m_nbSliders, m_nbTextTables,
      m_nbMedia, m_nbEvents;
  Counters m_counters;
  unsigned m_bandWarned;  // kinds whose band overflow was reported in this reading
  const char* m_silentFailure = nullptr;
  std::map<std::string, std::string> m_localeMap;
};
