// RMWmvHDParser: reads a WMV-HD disc's menu description ("disc.xml" in the
// disc's root folder, root element `disc`) into the GUI record types, so the
// navigation shows the disc menu with its ordinary machinery.
//
// Reading rules worth knowing:
// - The root is found by its exact name; other element names are compared
//   without case, attribute names exactly.
// - A document that does not load prints
//   "Failed parsing <path> in (row, col) (<row>, <col>)" on standard error
//   with the XML library's 1-based position ((0, 0) when it cannot be read).
// - Disc paths are the root followed by the value, device paths (looked at
//   through DEVICE_ROOT). A value with a ".." component is refused, so no
//   file outside the disc is named. A path that does not open is looked for
//   without regard to case and rewritten to the names found on the disc.
// - `region` is "0" and at most 16 hexadecimal digits (an "x" right after
//   the "0" is skipped); more digits refuse the disc.
// - An `action` is examined on its first 127 characters; a root longer than
//   255 characters makes DoParsing answer 9.
#pragma once

#include "gui/gui_records.h"
#include "rmdef.h"

class TiXmlElement;

enum : unsigned {
  WMVHD_MAX_MENU_BUTTONS = 28,  // buttons kept per menuobject
  WMVHD_ROOT_TEXT = 256,        // the root folder: 255 characters and a terminator
  WMVHD_ACTION_EXAMINED = 127,  // characters of an action that are matched
  WMVHD_PATH_MAX = 255,         // longest path resolved without regard to case
  WMVHD_PATH_COMPONENTS = 20,   // folders of a path rebuilt without regard to case
  WMVHD_COMPONENT_MAX = 79      // characters of one of them
};

class RMWmvHDParser {
 public:
  explicit RMWmvHDParser(const char* root);
  ~RMWmvHDParser();
  RMWmvHDParser(const RMWmvHDParser&) = delete;
  RMWmvHDParser& operator=(const RMWmvHDParser&) = delete;

  RMstatus DoParsing();

  // Copy-outs: the records stay owned by the reader until Close.
  RMstatus GetDiscInfo(guiWmvHDDiscType* disc);
  RMstatus GetMetadata(guiWmvHDMetadataType* metadata);
  RMstatus GetPlayerParams(guiPlayerParams* params);
  RMstatus GetPages(guiOsdPageType** pages, unsigned short* count);
  RMstatus GetMediaFiles(guiMediaType** media, unsigned short* count);
  RMstatus GetCommands(guiCommandType** commands, unsigned short* count);
  RMstatus GetScreenFormat(guiScreenFormatType* format);
  RMstatus Close();

  // A new command record in the command table (null when full).
  guiCommandType* AddCommand(char* name, unsigned long id);

  // Helpers (public for the tests).
  // Region of a `region` value; false when the disc is refused.
  static bool ReadRegion(const char* value, RMuint32* region);
  // Resolves `path` (a device path) without regard to case, rewriting it in
  // place; false when it is not found.
  static bool FindFile(char* path);
  // False for a value with a ".." component.
  static bool IsValidPath(const char* value);
  static RMuint32 ConvertSMPTEtoSecs(const char* text);
  const char* Root() const { return m_root; }

 private:
  guiWmvHDDiscType* ParseDisc(TiXmlElement* e);
  guiOsdPageType* ParseOsdPage(TiXmlElement* e);
  guiBitmapType* ParseBitmap(TiXmlElement* e);
  guiButtonType* ParseButton(TiXmlElement* e);
  RMstatus SetButtonAction(guiButtonType* button, char const* action);
  guiMediaType* ParseMediaFile(TiXmlElement* e);
  guiChapterType* ParseChapter(TiXmlElement* e);
  void SetMetadataValue(TiXmlElement* e, char const* name);
  // The disc path of an attribute's value, found on the disc; null when the
  // value is refused, not found or not allocated.
  char* DiscPath(const char* value);

  static void FreeDisc(guiWmvHDDiscType* d);
  static void FreeMetadata(guiWmvHDMetadataType* m);
  static void FreeOsdPage(guiOsdPageType* p);
  static void FreeButton(guiButtonType* b);
  static void FreeBitmap(guiBitmapType* b);
  static void FreeEvent(guiEventType* e);
  static void FreeMediaFile(guiMediaType* m);
  static void FreeChapter(guiChapterType* c);
  static void FreeCommand(guiCommandType* c);

  guiWmvHDDiscType* m_disc = nullptr;
  guiWmvHDMetadataType m_metadata;
  guiOsdPageType* m_pages[GUI_MAX_PAGES];
  guiMediaType* m_media[GUI_MAX_MEDIA];
  guiCommandType* m_commands[GUI_MAX_COMMANDS];
  guiScreenFormatType m_screenFormat;
  RMuint16 m_nbPages = 0, m_nbMedia = 0, m_nbCommands = 0;
  char m_root[WMVHD_ROOT_TEXT];
  bool m_rootTooLong = false;
  RMuint32 m_buttonCounter = 0, m_bitmapCounter = 0, m_chapterCounter = 0;
};
