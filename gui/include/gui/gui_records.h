// GUI records: one fixed-size record per object of the GUI description, in
// fixed tables of record pointers. The reader creates and frees them; the
// navigation and the controller read and edit them in place.
//
// Every record is zero-filled when made. `text` members are heap copies
// owned by the record; `char x[N]` members are inline fields. A record's
// drawing part is the graphics library's struct, embedded where the record
// lays those fields out, and handed to the library as &rec->part.
#pragma once

#include <cstdint>

#include "gfx_parts.h"
#include "rmdef.h"

// RMGuiObjectState: 0 normal, 1 selected (has the focus), 2 disabled.
typedef RMuint32 RMGuiObjectState;
enum : RMGuiObjectState {
  GUI_STATE_NORMAL = GFX_STATE_NORMAL,
  GUI_STATE_SELECTED = GFX_STATE_SELECTED,
  GUI_STATE_DISABLED = GFX_STATE_DISABLED
};

// Capacities.
enum : unsigned {
  GUI_MAX_PAGES = 50,
  GUI_MAX_COMMANDS = 256,
  GUI_MAX_POPUPS = 128,
  GUI_MAX_ICONS = 30,
  GUI_MAX_EVENT_BITMAPS = 80,
  GUI_MAX_SLIDERS = 8,
  GUI_MAX_TEXT_TABLES = 15,
  GUI_MAX_MEDIA = 80,
  GUI_MAX_GLOBAL_EVENTS = 32,
  GUI_MAX_EVENTS = 32,
  GUI_MAX_SLIDER_EVENTS = 8,
  GUI_MAX_BUTTONS = 28,
  GUI_MAX_STRINGS = 128,
  GUI_MAX_PAGE_BITMAPS = 15,
  GUI_MAX_MENUS = 6,
  GUI_MAX_LISTS = 1,
  GUI_MAX_MENU_ITEMS = 10,
  GUI_MAX_LIST_ITEMS = 64,
  GUI_MAX_TEXT_ITEMS = 32,
  GUI_MAX_CHAPTERS = 40,
  GUI_TEXT_FIELD = 1024  // inline text fields: 1023 characters and a terminator
};

// Id bands of the counter-numbered kinds and of the table-numbered kinds.
enum : RMuint32 {
  GUI_ID_SLIDER = 0x100,
  GUI_ID_MENU = 0x200,
  GUI_ID_MENU_BUTTON = 0x400,
  GUI_ID_TEXT_TABLE = 0x800,
  GUI_ID_LIST = 0x2000,
  GUI_ID_STRING = 0x4000,
  GUI_ID_GLOBAL_EVENTS = 0x8000,
  GUI_ID_POPUP = 0x10000,
  GUI_ID_BUTTON = 0x20000,
  GUI_ID_BITMAP = 0x40000,
  GUI_ID_MEDIA = 0x80000,
  GUI_ID_CHAPTER = 0x100000
};

struct guiEventType {
  char* name;     // action, e.g. "OnActivate"
  char* command;  // a command name
  char* link;     // target object name or null
  char* value;    // parameter or null
};

struct guiCommandType {
  char* name;
  RMuint32 id;
};

struct guiButtonType;
struct guiStringType;
struct guiBitmapType;
struct guiMenuType;
struct guiListType;

struct guiOsdPageType {
  char* name;
  RMuint32 id;
  char* selectedObject;
  tagRMPageBackground background;  // container
  guiEventType* events[GUI_MAX_EVENTS];
  guiButtonType* buttons[GUI_MAX_BUTTONS];
  guiBitmapType* bitmaps[GUI_MAX_PAGE_BITMAPS];
  guiMenuType* menus[GUI_MAX_MENUS];
  guiListType* lists[GUI_MAX_LISTS];
  guiStringType* strings[GUI_MAX_STRINGS];
  RMuint16 nbEvents, nbButtons, nbBitmaps, nbMenus, nbLists, nbStrings;
};

struct guiPopupType {
  char* name;
  RMuint32 id;
  char* selectedObject;
  tagRMBitmapObject background;  // container; zIndex stays 0
  guiStringType* strings[GUI_MAX_STRINGS];
  guiEventType* events[GUI_MAX_EVENTS];
  guiButtonType* buttons[GUI_MAX_BUTTONS];
  RMuint16 nbStrings, nbEvents, nbButtons;
  guiListType* lists[GUI_MAX_LISTS];
  RMuint16 nbLists;
};

struct guiMenuItemType {
  char* name;
  RMuint8 index;
  tagRMMenuItemRow row;  // text, textvalue, state
  RMuint32 reserved[2];
  guiEventType* events[GUI_MAX_EVENTS];
  guiButtonType* buttons[GUI_MAX_BUTTONS];
  RMuint16 nbEvents, nbButtons;
};

struct guiMenuType {
  char* name;
  RMuint32 id;
  tagRMMenuObject part;  // x ... menuOutlineColor
  char* keyleft;
  char* keyright;
  guiMenuItemType* items[GUI_MAX_MENU_ITEMS];
  guiEventType* events[GUI_MAX_EVENTS];
  RMuint16 nbItems, nbEvents;
};

struct guiButtonType {
  char* name;
  RMuint32 id;
  tagRMButtonObject part;  // file ... zIndex
  char* keyleft;
  char* keyup;
  char* keyright;
  char* keydown;
  guiEventType* events[GUI_MAX_EVENTS];
  RMuint16 nbEvents;
};

// String types.
enum : RMuint32 {
  GUI_STRING_PLAIN = 0,
  GUI_STRING_PASSWORD = 1,
  GUI_STRING_TIME_HMS = 2,
  GUI_STRING_TRACK = 3,
  GUI_STRING_FIELD = 4,
  GUI_STRING_PID = 5,
  GUI_STRING_LANG = 6
};

struct guiStringType {
  char* name;
  RMuint32 id;
  tagRMStringObject part;  // x ... selectioncolor; part.text is the shown text
  char* keyleft;
  char* keyup;
  char* keyright;
  char* keydown;
  RMuint8 minLength, maxLength;
  guiEventType* events[GUI_MAX_EVENTS];
  RMuint16 nbEvents;
};

struct guiListItemType {
  tagRMListItemRow row;  // text[1024], icon[1024], state
  // Data word of the row (0 from the reader): pointer-sized, as file-list
  // rows keep the address of their entry in it.
  uintptr_t tag;
  guiEventType* events[GUI_MAX_EVENTS];
  RMuint16 nbEvents;
};

// List types.
enum : RMuint32 { GUI_LIST_STATIC = 0, GUI_LIST_FILE = 1, GUI_LIST_DYNAMIC = 3 };

struct guiListType {
  char* name;
  RMuint32 id;
  tagRMListObject part;  // x ... scrollState
  char* keyleft;
  char* keyright;
  RMuint32 type;
  guiListItemType* items[GUI_MAX_LIST_ITEMS];
  guiEventType* events[GUI_MAX_EVENTS];
  RMuint16 nbItems, nbEvents;
  RMuint16 rowsShown;
};

struct guiBitmapType {
  char* name;
  RMuint32 id;
  char* event;
  tagRMBitmapObject bitmap;
  char* displayParameter;
  RMuint16 displayCondition;
};

struct guiIconType {
  char* name;
  RMuint32 id;
  char* file;
  RMuint32 transparentcolor;
  RMuint32 reserved;
};

struct guiSliderType {
  char* name;
  RMuint32 id;
  RMuint32 min, max, value;
  tagRMSliderObject part;  // x ... reserved byte; steps = max - min + 1 modulo 256
  guiEventType* events[GUI_MAX_SLIDER_EVENTS];
  RMuint16 nbEvents;
};

struct guiTextItemType {
  char* name;
  tagRMTextItemRow row;  // text[1024] ... mergecolumns
};

struct guiTextTableType {
  char* name;
  RMuint32 id;
  tagRMTextTableObject part;  // x ... columnWidth
  guiTextItemType* items[GUI_MAX_TEXT_ITEMS];
  RMuint16 nbItems;
};

struct guiChapterType {
  char* name;
  RMuint32 id;
  RMuint32 startTime;  // seconds
  RMuint32 seekTime;   // seconds; written by the playback code
};

struct guiMediaType {
  char* name;
  RMuint32 id;
  char* file;
  RMuint32 duration;  // seconds
  RMuint8 canskip;
  char* whenDone;
  guiChapterType* chapters[GUI_MAX_CHAPTERS];
  RMuint16 nbChapters;
  RMuint32 audioStream;
  RMuint8 isPicture;
};

// The OSD size. The flag named "default" in the description is
// `defaultFlag` here (the word is reserved in C++). Six bytes are copied out.
struct guiScreenFormatType {
  RMuint16 width;
  RMuint16 height;
  RMuint8 defaultFlag;
  RMuint8 pad;
};

struct guiPlayerParams {
  char* mainPage;
  char* initLangPage;
  char* messagePopup;
  char* splashPage;
  char* setupPage;
  char* screenSaverPage;
};

// WMV-HD disc records (the disc menu reader fills them).
struct guiWmvHDDiscType {
  char* id;
  char* mainmenuID;
  char* mainmediaID;
  RMuint32 region;
  char* defaultLanguage;
  char* startupObject;
};

struct guiWmvHDMetadataType {
  char* supportText;
  char* contentDistributor;
  char* copyright;
  char* title;
  char* genre;
  char* director;
};

static_assert(sizeof(guiScreenFormatType) == 6, "six bytes are copied out");
