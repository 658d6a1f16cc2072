// The reader object: reading the root, its lifetime and the value helpers.
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"
#include "gui_values.h"
#include "parser_draft.h"
#include "xml_load.h"

namespace {

constexpr const char* kLocaleDir = "/etc/kelvaro_locale";
constexpr const char* kNoMemory = "no memory for the root's texts";

// The resource base: the working directory (as a device path), "/", url; the
// url alone when the directory cannot be read, does not fit 1024 bytes or
// lies outside the device root.
std::string ResourceBase(const char* url) {
  char cwd[1024];
  std::string device;
  // With a working directory whose device path is "/app" and a url of "skin", the base is
  // "/app/skin". cwd holds a usable string only after getcwd succeeds, so the order of the two
  // tests matters.
  if (::getcwd(cwd, sizeof cwd) && kv::HostToDevicePath(cwd, &device)) return device + "/" + url;
  return url;
}

}  // namespace

// All tables start out null because Close walks them to their full capacity, even when nothing was
// ever read.
RMkelvaroGuiParser::RMkelvaroGuiParser()
    : m_screenFormat{},
      m_pages{},
      m_commands{},
      m_popups{},
      m_icons{},
      m_eventBitmaps{},
      m_sliders{},
      m_textTables{},
      m_media{},
      m_events{},
      m_playerParams{},
      m_resourceBase(nullptr),
      m_localeDir(nullptr),
      m_nbPages(0),
      m_nbCommands(0),
      m_nbPopups(0),
      m_nbIcons(0),
      m_nbEventBitmaps(0),
      m_nbSliders(0),
      m_nbTextTables(0),
      m_nbMedia(0),
      m_nbEvents(0),
      m_counters{},
      m_bandWarned(0) {
  SetupLocaleMap();
}

// Close may already have been called by the owner; it nulls what it frees in the tables and paths,
// so running it again here finds them empty.
RMkelvaroGuiParser::~RMkelvaroGuiParser() { Close(); }

RMstatus RMkelvaroGuiParser::DoParsing(unsigned char* path) {
  if (!path) return RM_ERROR;
  const char* file = reinterpret_cast<const char*>(path);
  // The warnings about full id bands are given once per reading, so their bits are cleared here.
  m_bandWarned = 0;
  m_silentFailure = nullptr;
  TiXmlDocument doc;
  if (!gui::LoadXmlFileOrSay(file, &doc)) return RM_ERROR;
  TiXmlElement* root = doc.FirstChildElement("RMPLAYER_GUI");
  // Up to this point nothing of an earlier reading has been released: a file that does not load or
  // has another root leaves the old parameters and paths in place. Past it, a failure leaves them
  // partly filled.
  if (!root) return Silent("no RMPLAYER_GUI root element");

  // A second reading replaces the parameters and the base of the first.
  FreePlayerParams(&m_playerParams);
  gui::Free(m_resourceBase);
  m_resourceBase = nullptr;
  gui::Free(m_localeDir);
  m_localeDir = nullptr;

  const char* mainPage = gui::Attr(root, "mainPage");
  if (!mainPage) return Silent("the root element has no mainPage attribute");
  if (!(m_playerParams.mainPage = gui::StrDup(mainPage))) return Silent(kNoMemory);
  const char* initLangPage = gui::Attr(root, "initLangPage");
  if (!initLangPage) return Silent("the root element has no initLangPage attribute");
  if (!(m_playerParams.initLangPage = gui::StrDup(initLangPage))) return Silent(kNoMemory);
  const char* url = gui::Attr(root, "url");
  if (!url) return Silent("the root element has no url attribute");
  // The base must be set before the child elements are read, because ResourcePath puts it in front
  // of their file names.
  if (!(m_resourceBase = gui::StrDup(ResourceBase(url).c_str()))) return Silent(kNoMemory);

  if (!(m_localeDir = gui::StrDup(kLocaleDir))) return Silent(kNoMemory);
  std::printf("rku locale path set to %s\n", m_localeDir);

  m_playerParams.messagePopup = gui::StrDup(gui::Attr(root, "messagePopup"));
  m_playerParams.splashPage = gui::StrDup(gui::Attr(root, "splashPage"));
  m_playerParams.setupPage = gui::StrDup(gui::Attr(root, "setupPage"));
  m_playerParams.screenSaverPage = gui::StrDup(gui::Attr(root, "screenSaverPage"));

  // The sections are read in document order and unknown elements are skipped. The results of the
  // section readers are ignored, so a bad screenFormat, for example, does not fail the whole
  // reading.
  for (TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (gui::NameIs(e, "screenFormat")) ParseScreenFormat(e);
    else if (gui::NameIs(e, "osdPageList")) ParsePageList(e);
    else if (gui::NameIs(e, "commandList")) ParseCommandList(e);
    else if (gui::NameIs(e, "popupList")) ParsePopupList(e);
    else if (gui::NameIs(e, "iconList")) ParseIconList(e);
    else if (gui::NameIs(e, "eventBitmapList")) ParseEventBitmapList(e);
    else if (gui::NameIs(e, "sliderList")) ParseSliderList(e);
    else if (gui::NameIs(e, "textTableList")) ParseTextTableList(e);
    else if (gui::NameIs(e, "mediaList")) ParseMediaList(e);
    else if (gui::NameIs(e, "eventList")) ParseEventList(e);
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::Close() {
  FreePlayerParams(&m_playerParams);
  gui::Free(m_resourceBase);
  m_resourceBase = nullptr;
  gui::Free(m_localeDir);
  m_localeDir = nullptr;
  // Each free function is called for every slot up to the capacity, empty ones included, so it has
  // to accept null. Pointers handed out earlier by the Get methods are dangling after this.
  gui::ReleaseTable(m_pages, &m_nbPages, GUI_MAX_PAGES, FreeOsdPage);
  gui::ReleaseTable(m_commands, &m_nbCommands, GUI_MAX_COMMANDS, FreeCommand);
  gui::ReleaseTable(m_popups, &m_nbPopups, GUI_MAX_POPUPS, FreePopup);
  gui::ReleaseTable(m_icons, &m_nbIcons, GUI_MAX_ICONS, FreeIcon);
  gui::ReleaseTable(m_eventBitmaps, &m_nbEventBitmaps, GUI_MAX_EVENT_BITMAPS, FreeBitmap);
  gui::ReleaseTable(m_sliders, &m_nbSliders, GUI_MAX_SLIDERS, FreeSlider);
  gui::ReleaseTable(m_textTables, &m_nbTextTables, GUI_MAX_TEXT_TABLES, FreeTextTable);
  gui::ReleaseTable(m_media, &m_nbMedia, GUI_MAX_MEDIA, FreeMediaFile);
  gui::ReleaseTable(m_events, &m_nbEvents, GUI_MAX_GLOBAL_EVENTS, FreeEvent);
  return RM_OK;
}

// ---- value helpers ------------------------------------------------------------

char* RMkelvaroGuiParser::LocalizedCopy(const char* value) {
  // The answer may point into the locale map or into the document: copy it.
  return value ? gui::StrDup(LocalizeText(value, 0)) : nullptr;
}

// With a base of "/app/skin", "a.bmp" becomes "/app/skin/a.bmp"; without a base it becomes
// "/a.bmp". The result is a new string owned by the caller. The element readers test the attribute
// first, so for them a null result means the copy failed.
char* RMkelvaroGuiParser::ResourcePath(const char* value) {
  if (!value) return nullptr;
  std::string path = m_resourceBase ? m_resourceBase : "";
  path += '/';
  path += value;
  return gui::StrDup(path.c_str());
}

char* RMkelvaroGuiParser::BitmapFullPath(const char* file) {
  if (!file) return nullptr;
  std::string localised = m_localeDir ? m_localeDir : kLocaleDir;
  localised += '/';
  localised += file;
  // A file of this name in the locale directory wins over the one under the resource base. The
  // fallback is not tested for existence, so a bitmap missing from both places still gets a path.
  if (FileExists(localised.c_str())) return gui::StrDup(localised.c_str());
  return ResourcePath(file);
}

// path is a device path and is turned into a host path for the stat call only; the records keep
// the device form. A directory counts as existing too.
bool RMkelvaroGuiParser::FileExists(const char* path) {
  struct stat st;
  return path && ::stat(kv::DevicePath(path).c_str(), &st) == 0;
}

// Hands out consecutive ids from base on. With a bandSize of 4 the counter values 0 to 3 give base
// to base + 3, and the fifth call is refused. The readers call this as their last step, so an
// element refused for another reason uses up no id.
bool RMkelvaroGuiParser::TakeId(RMuint32* counter, RMuint32 base, RMuint32 bandSize, const char* kind,
                                RMuint32* id) {
  if (*counter >= bandSize) {
    // Past its band the id would read as another kind: drop the element.
    const unsigned bit = 1u << (__builtin_ctz(base) & 31);
    // The bit is the position of the lowest set bit of base: 0x4000 gives bit 14. Kinds whose
    // bases share that position would share one warning, and base must not be 0, for which the bit
    // count is undefined.
    if (!(m_bandWarned & bit)) {
      m_bandWarned |= bit;
      std::fprintf(stderr, "GUI description: too many %s, ids past 0x%x dropped\n", kind,
                   unsigned(base + bandSize - 1));
    }
    // The counter stays at the limit, so all later elements of this kind are refused as well.
    return false;
  }
  *id = base + *counter;
  ++*counter;
  return true;
}

namespace {

// Up to two digits; false when there is none.
bool TwoDigits(const char*& p, unsigned* v) {
  if (*p < '0' || *p > '9') return false;
  *v = unsigned(*p++ - '0');
  // At most two digits are taken and p is left on the next character, so in "123:" the 3 stands
  // where the caller expects a colon.
  if (*p >= '0' && *p <= '9') *v = *v * 10 + unsigned(*p++ - '0');
  return true;
}

}  // namespace

// "01:02:03.50" gives 3600 + 120 + 3 = 3723 seconds; the part after the point is dropped. Fields
// are not held to 59, so "00:75:00.0" gives 4500. Null and text of any other length give 0, which
// a caller cannot tell from a real zero time.
RMuint32 RMkelvaroGuiParser::ConvertSMPTEtoSecs(const char* text) {
  if (!text) return 0;
  const std::size_t len = std::strlen(text);
  if (len != 10 && len != 11) return 0;
  // "hh:mm:ss.ff" or "hh:mm:ss.f": fields after one that does not parse are 0.
  unsigned f[3] = {0, 0, 0};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    // The separator is checked before the second and third fields only. In "01-02:03.5" reading
    // stops at the dash and the hours already read count, giving 3600.
    if (i > 0 && *p++ != ':') break;
    if (!TwoDigits(p, &f[i])) break;
  }
  return RMuint32(f[0]) * 3600u + RMuint32(f[1]) * 60u + RMuint32(f[2]);
}
