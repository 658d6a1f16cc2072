// The video site's key filter, its on-screen keyboard and its go-up key.
#include <cstdio>
#include <cstring>

#include "controller/sources_part.h"
#include "controller/video_site.h"
#include "gui/gui_navigation.h"

namespace yt {

namespace {

// One row of a key table: the key pressed, the key the rest of the controller sees instead, and
// whether the press also asks to go up a folder.
struct KeyRule {
  RMremoteKey key;
  RMremoteKey to;
  bool goUp;
};

#define PASS(k) {k, k, false}
// Nothing plays: the list keys.
const KeyRule kBrowsingRules[] = {
    PASS(RM_HW_SETUP), PASS(RM_HW_UP), PASS(RM_HW_DOWN), PASS(RM_HW_SELECT), PASS(RM_HW_INFO),
    PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_PAGE_UP), PASS(RM_HW_PAGE_DOWN), PASS(RM_HW_MUTE),
    {RM_HW_LEFT, RM_HW_LEFT, true}, {RM_HW_RETURN, RM_HW_LEFT, true},
    {RM_HW_RIGHT, RM_HW_SELECT, false}, {RM_HW_PLAY, RM_HW_SELECT, false},
};
// A video plays.
const KeyRule kPlayingRules[] = {
    PASS(RM_HW_SETUP), PASS(RM_HW_INFO), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE),
    PASS(RM_HW_PLAY), PASS(RM_HW_STOP), PASS(RM_HW_PAUSE_STEP),
    {RM_HW_RETURN, RM_HW_STOP, false},
};
#undef PASS
// The page keys leave the site while browsing.
constexpr RMremoteKey kFirstPageKey = RM_HW_POWER, kLastPageKey = RM_HW_PICTURES;

// A key without a row keeps the status a new KeyDecision starts with, and p_Deal_Youtube refuses
// whatever is not RM_OK. The loop does not stop at a match, so with two rows for one key the later
// one would win.
template <std::size_t N>
KeyDecision ByTable(const KeyRule (&rules)[N], RMremoteKey key) {
  KeyDecision d;
  d.key = key;
  for (const KeyRule& r : rules) {
    if (r.key != key) continue;
    d.status = RM_OK;
    d.key = r.to;
    d.goUp = r.goUp;
  }
  return d;
}

}  // namespace

KeyDecision FilterKey(bool playing, RMremoteKey key) {
  if (playing) return ByTable(kPlayingRules, key);
  // A range test, so it depends on the order of the RMremoteKey values. It is reached only while
  // nothing plays; during playback a page key has to be in kPlayingRules to pass.
  if (key >= kFirstPageKey && key <= kLastPageKey) {
    KeyDecision d;
    d.status = RM_OK;
    d.key = key;
    d.leaveSite = true;
    return d;
  }
  return ByTable(kBrowsingRules, key);
}


// Tells whether a name can be appended to a folder path and still mean an entry directly inside
// it. Refusing control characters also keeps a line feed out of the user list, where it would
// split one name into two. Bytes from 0x80 up pass, so UTF-8 names are accepted.
bool OneComponentName(const char* name) {
  if (!name || !name[0] || name[0] == ' ') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Drops all lines equal to the name and ends each kept line with a line feed, even a last one that
// had none. A carriage return is ignored when comparing but kept in the output: "a\r\nb" without
// "a" gives "b\n".
std::string WithoutLine(const std::string& list, const std::string& name) {
  std::string out;
  std::size_t pos = 0;
  while (pos < list.size()) {
    const std::size_t end = list.find('\n', pos);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    std::string line = list.substr(pos, stop - pos);
    pos = end == std::string::npos ? list.size() : end + 1;
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    if (bare == name) continue;
    out += line;
    out += '\n';
  }
  return out;
}

// Both sides pass through WithoutLine so that a missing final line feed does not look like a
// removed line. For the list "a\nb", the name "b" compares "a\n" with "a\nb\n" and is found, while
// "c" gives "a\nb\n" twice and is not.
bool HasLine(const std::string& list, const std::string& name) {
  // No line holds a line feed: without one, the list is only normalised.
  return WithoutLine(list, name) != WithoutLine(list, std::string(1, '\n'));
}

bool WebLink(const char* link) {
  return link && (std::strncmp(link, "http://", 7) == 0 || std::strncmp(link, "https://", 8) == 0);
}

}  // namespace yt

// The caller's key is rewritten only when the filter accepts it; after RM_ERROR it still holds the
// key that was pressed.
RMstatus SourcesPart::p_Deal_Youtube(RMremoteKey* key) {
  const bool playing = playerState != MEDIA_PLAYER_CLOSE;
  std::printf("p_FilterCommand() in Youtube mode (%s)\n", playing ? "playing" : "browsing");
  const yt::KeyDecision d = yt::FilterKey(playing, *key);
  if (d.status != RM_OK) return RM_ERROR;
  *key = d.key;
  // Left and Return both leave the browsing table as RM_HW_LEFT, so this flag carries the wish to
  // go up separately from the key.
  if (d.goUp) goUpPending = 1;
  if (d.leaveSite) SetPlayerMode(KELVARO_MODE_MAIN);
  return RM_OK;
}

RMstatus SourcesPart::p_ytFilterCommand(RMremoteKey* key) { return key ? p_Deal_Youtube(key) : RM_ERROR; }

// The site's keyboard: the shared one, its text kept with the controller
// for the user name and search.
RMstatus SourcesPart::p_ytHandleKeyboard(RMremoteKey key) {
  return KeyboardKey("p_ytHandleKeyboard", key, KeyboardTarget::Text);
}

RMstatus SourcesPart::p_ytHandle_GOUP() {
  std::printf("p_ytHandle_GOUP()\n");
  if (!m_pnav) return RM_ERROR;
  // The list goes up only when the site's own page is current and no popup has the focus.
  // Otherwise the current page's OnGOUP command decides, and a page without one gives RM_ERROR.
  if (GuiIdBand(m_pnav->m_currentObject) != GUI_ID_POPUP && m_pnav->m_currentPage == m_pnav->FixedPage(FIXED_YOUTUBE_PAGE)) {
    m_pnav->p_ytActivateFileListItem_GoUP(PlayListActive(), nullptr, 0, nullptr);
    return RM_OK;
  }
  RMstatus status = RM_ERROR;
  if (RunObjectCommand(m_pnav->m_currentPage, "OnGOUP", &status)) return status;
  return RM_ERROR;
}
