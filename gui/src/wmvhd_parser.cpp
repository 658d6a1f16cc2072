// The disc menu reader object: reading disc.xml, the disc element and its
// region, the copy-outs, AddCommand and the release of everything it holds.
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"
#include "gui/wmvhd_parser.h"
#include "parser_draft.h"
#include "xml_load.h"

using gui::Attr;
using gui::Draft;
using gui::NameIs;

namespace {

constexpr const char* kDiscFile = "disc.xml";
constexpr RMuint16 kScreenWidth = 1280, kScreenHeight = 720;
constexpr unsigned kRegionDigits = 16;  // a 64-bit value
constexpr unsigned kRegionShift = 20, kRegionShiftAgain = 24;
constexpr RMuint32 kRegionMax = 8;
constexpr RMuint32 kRegionNotCoded = 1;  // a value that does not start with '0'

// The metadata elements and their fields, in the record's order.
struct MetadataField {
  const char* element;
  char* guiWmvHDMetadataType::*field;
};
// One row per metadata field drives all three uses: ParseDisc matches child names against it,
// SetMetadataValue finds the field to store, and FreeMetadata releases each one. A field left out
// here would be neither read nor freed.
constexpr MetadataField kMetadataFields[] = {
    {"supportText", &guiWmvHDMetadataType::supportText},
    {"contentDistributor", &guiWmvHDMetadataType::contentDistributor},
    {"copyright", &guiWmvHDMetadataType::copyright},
    {"title", &guiWmvHDMetadataType::title},
    {"genre", &guiWmvHDMetadataType::genre},
    {"director", &guiWmvHDMetadataType::director},
};

// Value of one hex digit in either case, or -1 for anything else, including the terminating zero;
// ReadRegion relies on that -1 to stop at the end of the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A root that does not fit with its terminator is flagged rather than cut, since a shortened root
// would name another folder; DoParsing then reports it and fails. A null root leaves m_root empty,
// so paths are formed from the value alone.
RMWmvHDParser::RMWmvHDParser(const char* root)
    : m_metadata{}, m_pages{}, m_media{}, m_commands{}, m_screenFormat{kScreenWidth, kScreenHeight, 0, 0}, m_root{} {
  if (!root) return;
  if (std::strlen(root) >= sizeof m_root) {
    m_rootTooLong = true;
    return;
  }
  std::snprintf(m_root, sizeof m_root, "%s", root);
}

RMWmvHDParser::~RMWmvHDParser() { Close(); }

// Starts from an empty reader, so calling it again replaces the previous disc. Pointers handed out
// earlier by the copy-outs or AddCommand dangle after this call, and commands added before it are
// gone.
RMstatus RMWmvHDParser::DoParsing() {
  Close();
  if (m_rootTooLong) {
    std::fprintf(stderr, "WMV-HD disc root longer than %u characters: not read\n", unsigned(WMVHD_ROOT_TEXT - 1));
    return RM_ERROR;
  }
  // No separator is put in between, so the root has to end with its own slash: "/mnt/dvd/" gives
  // "/mnt/dvd/disc.xml". DiscPath joins m_root and its value in the same way.
  const std::string path = std::string(m_root) + kDiscFile;
  TiXmlDocument doc;
  if (!gui::LoadXmlFileOrSay(path.c_str(), &doc)) return RM_ERROR;
  TiXmlElement* disc = doc.FirstChildElement("disc");
  if (!disc) return RM_ERROR;
  m_disc = ParseDisc(disc);
  return m_disc ? RM_OK : RM_ERROR;
}

// Reduces the region attribute to a number from 0 to kRegionMax. A missing value or one out of
// range returns false, which makes ParseDisc refuse the whole disc; an empty value does not start
// with '0' and so counts as not coded.
bool RMWmvHDParser::ReadRegion(const char* value, RMuint32* region) {
  if (!value || !region) return false;
  if (value[0] != '0') {
    *region = kRegionNotCoded;
    return true;
  }
  // The leading '0' is consumed and the 'x' is optional, so "0x100000" and "0100000" both yield
  // 0x100000. Reading ends at the first character that is not a hex digit.
  const char* p = value + 1;
  if (*p == 'x') ++p;
  std::uint64_t v = 0;
  unsigned digits = 0;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) {
    // Sixteen digits fill the 64 bits exactly; one more would push the top digit out of v. Leading
    // zeros count towards the limit too.
    if (++digits > kRegionDigits) return false;
    v = (v << 4) | std::uint64_t(d);
  }
  // The region may sit at bit 20 or at bit 24, and the lower position is tried first. 0x200000
  // gives 2 at once; 0x2000000 gives 32, which is above 8, so the second shift is used and also
  // gives 2.
  std::uint64_t r = v >> kRegionShift;
  if (r > kRegionMax) r = v >> kRegionShiftAgain;
  if (r > kRegionMax) return false;
  *region = RMuint32(r);
  return true;
}

// The disc's own attributes are checked before any child is read, so a refusal here leaves the
// page and media tables empty. Children are more lenient: one that fails to parse is skipped and
// the disc is kept.
guiWmvHDDiscType* RMWmvHDParser::ParseDisc(TiXmlElement* e) {
  Draft<guiWmvHDDiscType> d(FreeDisc);
  if (!d || !gui::CopyRequired(e, "id", &d->id) || !gui::CopyRequired(e, "mainmenuID", &d->mainmenuID) ||
      !gui::CopyRequired(e, "mainmediaID", &d->mainmediaID))
    return nullptr;
  if (!ReadRegion(Attr(e, "region"), &d->region)) return nullptr;
  if (!gui::CopyOptional(e, "defaultLanguage", &d->defaultLanguage) ||
      !gui::CopyRequired(e, "startupObject", &d->startupObject))
    return nullptr;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "menuobject")) {
      // Elements beyond the table's size are passed over without failing the disc, and the loop
      // goes on because metadata may still follow.
      if (m_nbPages >= GUI_MAX_PAGES) continue;
      if (guiOsdPageType* page = ParseOsdPage(c)) {
        // The id is the page's index in m_pages. It is given only after a successful parse, so a
        // dropped page leaves no gap; media ids work the same way from GUI_ID_MEDIA.
        page->id = m_nbPages;
        m_pages[m_nbPages++] = page;
      }
    } else if (NameIs(c, "mediaObject")) {
      if (m_nbMedia >= GUI_MAX_MEDIA) continue;
      if (guiMediaType* media = ParseMediaFile(c)) {
        media->id = GUI_ID_MEDIA + m_nbMedia;
        m_media[m_nbMedia++] = media;
      }
    } else {
      for (const MetadataField& f : kMetadataFields)
        if (NameIs(c, f.element)) SetMetadataValue(c, f.element);
    }
  }
  return d.Take();
}

void RMWmvHDParser::SetMetadataValue(TiXmlElement* e, char const* name) {
  const char* text = e->GetText();
  // An element without text keeps whatever an earlier one of the same name stored.
  if (!text) return;
  for (const MetadataField& f : kMetadataFields) {
    if (std::strcmp(f.element, name) != 0) continue;
    // The copy is made before the old text is freed, so running out of memory keeps the earlier
    // value. When an element is repeated, the last one with text wins.
    char* copy = gui::StrDup(text);
    if (!copy) return;
    gui::Free(m_metadata.*f.field);
    m_metadata.*f.field = copy;
  }
}

// ---- copy-outs -------------------------------------------------------------------

RMstatus RMWmvHDParser::GetDiscInfo(guiWmvHDDiscType* disc) {
  // The record is copied member by member, so its strings are still the reader's: the caller must
  // not free them, and they last only until Close or the next DoParsing.
  if (!disc || !m_disc) return RM_ERROR;
  *disc = *m_disc;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetMetadata(guiWmvHDMetadataType* metadata) {
  if (!metadata) return RM_ERROR;
  *metadata = m_metadata;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetPlayerParams(guiPlayerParams* params) {
  if (!params || !m_disc) return RM_ERROR;
  params->mainPage = m_disc->mainmenuID;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetPages(guiOsdPageType** pages, unsigned short* count) {
  // The whole table is copied, whatever the count, so the caller's array needs room for all of
  // m_pages. The page records themselves stay owned by the reader. A disc without pages is an
  // error here.
  if (!pages || !count || m_nbPages == 0) return RM_ERROR;
  std::memcpy(pages, m_pages, sizeof m_pages);
  *count = m_nbPages;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetMediaFiles(guiMediaType** media, unsigned short* count) {
  if (!media || !count) return RM_ERROR;
  if (m_nbMedia == 0) return RM_OK;
  std::memcpy(media, m_media, sizeof m_media);
  *count = m_nbMedia;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetCommands(guiCommandType** commands, unsigned short* count) {
  if (!commands || !count) return RM_ERROR;
  // With no commands the caller's array is left untouched and the count is set to 0, which still
  // is success.
  if (m_nbCommands > 0) std::memcpy(commands, m_commands, sizeof m_commands);
  *count = m_nbCommands;
  return RM_OK;
}

RMstatus RMWmvHDParser::GetScreenFormat(guiScreenFormatType* format) {
  if (!format) return RM_ERROR;
  *format = m_screenFormat;
  return RM_OK;
}

// The table owns the new command and the caller gets a borrowed pointer, valid until Close. Null
// comes back for a null name, a full table or no memory, with the table unchanged.
guiCommandType* RMWmvHDParser::AddCommand(char* name, unsigned long id) {
  if (!name || m_nbCommands >= GUI_MAX_COMMANDS) return nullptr;
  Draft<guiCommandType> c(FreeCommand);
  if (!c || !(c->name = gui::StrDup(name))) return nullptr;
  c->id = RMuint32(id);
  m_commands[m_nbCommands++] = c.get();
  return c.Take();
}

// ---- release ---------------------------------------------------------------------

RMstatus RMWmvHDParser::Close() {
  // Accepts a reader that holds nothing, so the destructor and DoParsing can call it at any time.
  // The pointer is cleared afterwards because the copy-outs use it to tell whether a disc is
  // loaded.
  FreeDisc(m_disc);
  m_disc = nullptr;
  gui::ReleaseTable(m_pages, &m_nbPages, GUI_MAX_PAGES, FreeOsdPage);
  gui::ReleaseTable(m_media, &m_nbMedia, GUI_MAX_MEDIA, FreeMediaFile);
  gui::ReleaseTable(m_commands, &m_nbCommands, GUI_MAX_COMMANDS, FreeCommand);
  FreeMetadata(&m_metadata);
  // Restarting the counters makes the next disc's buttons, bitmaps and chapters number from their
  // base ids again.
  m_buttonCounter = m_bitmapCounter = m_chapterCounter = 0;
  return RM_OK;
}

void RMWmvHDParser::FreeDisc(guiWmvHDDiscType* d) {
  if (!d) return;
  gui::Free(d->id);
  gui::Free(d->mainmenuID);
  gui::Free(d->mainmediaID);
  gui::Free(d->defaultLanguage);
  gui::Free(d->startupObject);
  gui::Free(d);
}

// The record is embedded in the reader, so only its strings are freed; clearing them keeps a
// second Close from freeing them twice.
void RMWmvHDParser::FreeMetadata(guiWmvHDMetadataType* m) {
  for (const MetadataField& f : kMetadataFields) {
    gui::Free(m->*f.field);
    m->*f.field = nullptr;
  }
}

// The records are the GUI description's: their release is the GUI reader's.
void RMWmvHDParser::FreeOsdPage(guiOsdPageType* p) { RMkelvaroGuiParser::FreeOsdPage(p); }
void RMWmvHDParser::FreeButton(guiButtonType* b) { RMkelvaroGuiParser::FreeButton(b); }
void RMWmvHDParser::FreeBitmap(guiBitmapType* b) { RMkelvaroGuiParser::FreeBitmap(b); }
void RMWmvHDParser::FreeEvent(guiEventType* e) { RMkelvaroGuiParser::FreeEvent(e); }
void RMWmvHDParser::FreeMediaFile(guiMediaType* m) { RMkelvaroGuiParser::FreeMediaFile(m); }
void RMWmvHDParser::FreeChapter(guiChapterType* c) { RMkelvaroGuiParser::FreeChapter(c); }
void RMWmvHDParser::FreeCommand(guiCommandType* c) { RMkelvaroGuiParser::FreeCommand(c); }

RMuint32 RMWmvHDParser::ConvertSMPTEtoSecs(const char* text) { return RMkelvaroGuiParser::ConvertSMPTEtoSecs(text); }
