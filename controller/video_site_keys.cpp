// The video site's key filter, its on-screen keyboard and its go-up key.
#include <cstdio>
#include <cstring>

#include "controller/gui_controller.h"
#include "controller/video_site.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"

namespace yt {

namespace {

// Two stages serve the video site. Remote keys first pass p_Deal_Youtube, where FilterKey picks a
// rule table by player state and the resulting decision rewrites the key, marks a go-up as pending
// or leaves the site. The on-screen keyboard keeps its cursor, text and capitals flag in the
// shared yt record: p_ytCallupKeyboard resets them, p_ytHandleKeyboard changes them key by key,
// and YtKeyboardReturn copies the text out and closes. The helpers in namespace yt work only on
// their arguments and KEYBOARD_MAP.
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

// A key without a rule keeps the status KeyDecision starts with, and p_Deal_Youtube refuses it
// unless that is RM_OK. The loop runs on after a match, so a key listed twice would take its last
// rule.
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
  // This range test depends on the numeric order of the RMremoteKey values and comes before the
  // table, so a browsing rule for a key inside the range would have no effect.
  if (key >= kFirstPageKey && key <= kLastPageKey) {
    KeyDecision d;
    d.status = RM_OK;
    d.key = key;
    d.leaveSite = true;
    return d;
  }
  return ByTable(kBrowsingRules, key);
}


namespace {

RMuint8 CellCharacter(RMuint32 x, RMuint32 y, RMuint8 capitals) {
  const KeyCell& c = KEYBOARD_MAP[y][x];
  return capitals ? c.capital : c.character;
}

// The position is compared as well as the character, because two separate keys may carry the same
// character; the cells of one wide key share all three values.
bool SameKey(RMuint32 ax, RMuint32 ay, RMuint32 bx, RMuint32 by) {
  const KeyCell& a = KEYBOARD_MAP[ay][ax];
  const KeyCell& b = KEYBOARD_MAP[by][bx];
  return a.character == b.character && a.x == b.x && a.y == b.y;
}

}  // namespace

// Moves the cursor by one key, or leaves x and y untouched when the neighbour is off the map or
// empty. The cursor must be inside the map on entry, since SameKey indexes with it.
void KeyboardMove(RMremoteKey key, RMuint8 capitals, RMuint32* x, RMuint32* y) {
  int dx = 0, dy = 0;
  if (key == RM_HW_UP) dy = -1;
  if (key == RM_HW_DOWN) dy = 1;
  if (key == RM_HW_LEFT) dx = -1;
  if (key == RM_HW_RIGHT) dx = 1;
  if (dx != 0 && *y == kKbRows - 1) return;  // the space bar fills its row
  const auto inside = [](int cx, int cy) { return cx >= 0 && cy >= 0 && cx < int(kKbColumns) && cy < int(kKbRows); };
  // Signed arithmetic lets a step left from column 0 give -1, which inside() rejects; unsigned it
  // would wrap.
  int nx = int(*x) + dx, ny = int(*y) + dy;
  if (!inside(nx, ny) || CellCharacter(RMuint32(nx), RMuint32(ny), capitals) == kKbNone) return;
  // A key wider than one cell is one stop: on over its cells to the next key.
  while (SameKey(*x, *y, RMuint32(nx), RMuint32(ny)) && inside(nx + dx, ny + dy)) {
    nx += dx;
    ny += dy;
  }
  *x = RMuint32(nx);
  *y = RMuint32(ny);
}

// The second limit keeps a place for the terminator: with capacity 8, a length of 7 is refused, so
// at most seven characters fit. On refusal the buffer and length stay as they were.
bool KeyboardAppend(char* buffer, std::size_t capacity, RMuint32* length, RMuint8 c) {
  if (*length >= kKbTextChars || *length + 1 >= capacity) return false;
  buffer[(*length)++] = char(c);
  buffer[*length] = '\0';
  return true;
}

// Accepts a name that can stand as a single path component; null, empty and names starting with a
// space are refused.
bool OneComponentName(const char* name) {
  if (!name || !name[0] || name[0] == ' ') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    // Without the cast, bytes from 0x80 on would be negative where char is signed and fail the
    // 0x20 test; this way UTF-8 names pass.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Drops every line equal to name and ends each remaining one with a line feed, even a last line
// that had none: "a\r\nb" without "a" becomes "b\n".
std::string WithoutLine(const std::string& list, const std::string& name) {
  std::string out;
  std::size_t pos = 0;
  while (pos < list.size()) {
    const std::size_t end = list.find('\n', pos);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    std::string line = list.substr(pos, stop - pos);
    pos = end == std::string::npos ? list.size() : end + 1;
    std::string bare = line;
    // The carriage return is ignored for the comparison only; a kept line is written back with it.
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    if (bare == name) continue;
    out += line;
    out += '\n';
  }
  return out;
}

bool HasLine(const std::string& list, const std::string& name) {
  // No line holds a line feed: without one, the list is only normalised.
  return WithoutLine(list, name) != WithoutLine(list, std::string(1, '\n'));
}

// The prefix match is case-sensitive, and null answers false.
bool WebLink(const char* link) {
  return link && (std::strncmp(link, "http://", 7) == 0 || std::strncmp(link, "https://", 8) == 0);
}

}  // namespace yt

namespace {

constexpr RMuint32 kCursorColour = 0xFFFF0000, kClearColour = 0xFFFFFFFF, kConfirmColour = 0xFF000000;
constexpr RMuint16 kOriginX = 60, kOriginY = 300, kFrame = 3;
// Cell on which p_ytCallupKeyboard places the cursor.
constexpr RMuint32 kEnterRow = 2, kEnterColumn = 12;

}  // namespace

// The caller's key is replaced only when the filter accepts it. While browsing, RETURN becomes
// LEFT and sets goUpPending; during playback it becomes STOP. Every player state other than
// MEDIA_PLAYER_CLOSE counts as playing.
RMstatus RMkelvaroGui::p_Deal_Youtube(RMremoteKey* key) {
  const bool playing = playerState != MEDIA_PLAYER_CLOSE;
  std::printf("p_FilterCommand() in Youtube mode (%s)\n", playing ? "playing" : "browsing");
  const yt::KeyDecision d = yt::FilterKey(playing, *key);
  if (d.status != RM_OK) return RM_ERROR;
  *key = d.key;
  if (d.goUp) goUpPending = 1;
  if (d.leaveSite) SetPlayerMode(KELVARO_MODE_MAIN);
  return RM_OK;
}

RMstatus RMkelvaroGui::p_ytFilterCommand(RMremoteKey* key) { return key ? p_Deal_Youtube(key) : RM_ERROR; }

// Draws the frame of the key under the cursor, inside the key's rectangle: for a key 40 wide at x
// 160, the right bar starts at 197. Callers must draw before they change kbX or kbY if the old key
// is meant.
void RMkelvaroGui::YtKeyboardOutline(RMuint32 colour) {
  if (!m_ruaInstance || yt.kbY >= yt::kKbRows || yt.kbX >= yt::kKbColumns) return;
  const yt::KeyCell& c = yt::KEYBOARD_MAP[yt.kbY][yt.kbX];
  const RMuint16 x = RMuint16(c.x + kOriginX), y = RMuint16(c.y + kOriginY);
  const RMuint16 w = RMuint16(c.width), h = RMuint16(c.height);
  gfxDrawVLine(m_ruaInstance, x, y, h, kFrame, colour);
  gfxDrawVLine(m_ruaInstance, RMuint16(x + w - kFrame), y, h, kFrame, colour);
  gfxDrawHLine(m_ruaInstance, x, y, w, kFrame, colour);
  gfxDrawHLine(m_ruaInstance, x, RMuint16(y + h - kFrame), w, kFrame, colour);
}

// The keyboard for the site's user name and search: the setup dialogs'
// keyboard shown, the site's own typing state reset.
RMstatus RMkelvaroGui::p_ytCallupKeyboard(const char* title) {
  // The typing state is reset only after the popup call succeeded, so a failure leaves earlier
  // text in place.
  if (p_callup_keyboard(title ? title : "") != RM_OK) return RM_ERROR;
  yt.kbBuffer[0] = '\0';
  yt.kbLength = 0;
  yt.kbCapitals = 0;
  yt.kbX = kEnterColumn;
  yt.kbY = kEnterRow;
  return RM_OK;
}

// Reached from both the enter cell and RM_HW_RETURN, so either one hands the typed text over in
// keyboardText. The outline and the copy come first because the lines below clear the cursor and
// the buffer they read.
RMstatus RMkelvaroGui::YtKeyboardReturn() {
  YtKeyboardOutline(kConfirmColour);
  std::snprintf(yt.keyboardText, sizeof yt.keyboardText, "%s", yt.kbBuffer);
  p_keyboard_mode = 0;
  yt.kbBuffer[0] = '\0';
  yt.kbLength = 0;
  yt.kbCapitals = 0;
  yt.kbX = yt.kbY = 0;
  return HandleReturn();
}

// RM_ERROR is also the answer for a move or a typed character that was handled, while an unknown
// key gives RM_OK; callers can't read the status as plain success or failure.
RMstatus RMkelvaroGui::p_ytHandleKeyboard(RMremoteKey key) {
  std::printf("p_ytHandleKeyboard(%d)\n", int(key));
  if (!m_pnav) return RM_ERROR;
  // Wipes the frame at the old position before a move changes it.
  YtKeyboardOutline(kClearColour);
  switch (key) {
    case RM_HW_UP:
    case RM_HW_DOWN:
    case RM_HW_LEFT:
    case RM_HW_RIGHT:
      yt::KeyboardMove(key, yt.kbCapitals, &yt.kbX, &yt.kbY);
      YtKeyboardOutline(kCursorColour);
      return RM_ERROR;
    case RM_HW_SELECT: {
      const yt::KeyCell& cell = yt::KEYBOARD_MAP[yt.kbY][yt.kbX];
      const RMuint8 c = yt.kbCapitals ? cell.capital : cell.character;
      if (c == yt::kKbEnter) return YtKeyboardReturn();
      if (c == yt::kKbCapitals) {
        // Toggled first, since the choice of popups below reads the new value: going from 0 to 1
        // makes the B popup the target and the L popup the source.
        yt.kbCapitals = yt.kbCapitals ? 0 : 1;
        const RMuint32 small = m_pnav->FixedPopup(FIXED_KEYBOARD_L_POPUP);
        const RMuint32 capital = m_pnav->FixedPopup(FIXED_KEYBOARD_B_POPUP);
        const RMuint32 to = yt.kbCapitals ? capital : small, from = yt.kbCapitals ? small : capital;
        m_pnav->p_Sync_kb(to, from);
        ShowPopup(to, 1);
      } else if (c == yt::kKbBackspace) {
        // The length is unsigned, so the test keeps it from wrapping on empty text. With "abc",
        // index 2 becomes the terminator and "ab" remains.
        if (yt.kbLength > 0) yt.kbBuffer[--yt.kbLength] = '\0';
      } else {
        yt::KeyboardAppend(yt.kbBuffer, sizeof yt.kbBuffer, &yt.kbLength, c);
      }
      m_pnav->p_Display_Keyin(yt.kbBuffer, RMint32(yt.kbLength), yt.kbCapitals);
      YtKeyboardOutline(kCursorColour);
      return RM_ERROR;
    }
    case RM_HW_RETURN:
      return YtKeyboardReturn();
    default:
      std::printf("p_ytHandleKeyboard() unknown\n");
      return RM_OK;
  }
}

RMstatus RMkelvaroGui::p_ytHandle_GOUP() {
  std::printf("p_ytHandle_GOUP()\n");
  if (!m_pnav) return RM_ERROR;
  // The list handles go-up only when no popup is current; otherwise the page's own OnGOUP command
  // runs and supplies the status.
  if (GuiIdBand(m_pnav->m_currentObject) != GUI_ID_POPUP && m_pnav->m_currentPage == m_pnav->FixedPage(FIXED_YOUTUBE_PAGE)) {
    m_pnav->p_ytActivateFileListItem_GoUP(playList.active, nullptr, 0, nullptr);
    return RM_OK;
  }
  RMstatus status = RM_ERROR;
  if (RunObjectCommand(m_pnav->m_currentPage, "OnGOUP", &status)) return status;
  return RM_ERROR;
}
