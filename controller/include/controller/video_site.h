// The video site's pure parts: the feed builder's calls, the key filter of
// its mode, its on-screen keyboard's steps, name checks and the user list.
#pragma once

#include "controller/keyboard_map.h"

#include <cstddef>
#include <string>
#include <vector>

#include "base/remote_keys.h"
#include "rmdef.h"

namespace yt {

constexpr const char* kFeedBuilder = "/opt/youtube/feedsmith";
constexpr RMuint32 kRegionCount = 24;
struct Region {
  char folder[16];
  char code[16];
};
extern const Region kRegions[kRegionCount];
extern const char* const kTimeSpans[4];

// The first feed folder that is the path or a folder above it; -1 none.
int FeedIndex(const char* path);
// The first region whose folder name begins the text; -1 none.
int RegionIndex(const char* text);

// The feed builder's argument vector for refreshing `folder` (entered as
// `name`); empty when the folder is not refreshed. `trace` gets what is
// printed.
std::vector<std::string> ReloadCall(const char* folder, const char* name, std::string* trace);
std::vector<std::string> SearchCall(const char* text);

// The key filter of the mode: 6 (go on, the key possibly rewritten) or 9.
struct KeyDecision {
  RMstatus status = RM_ERROR;
  RMremoteKey key = 0;
  bool goUp = false;        // LEFT as go-up
  bool leaveSite = false;   // the page keys: back to player mode 300
};
KeyDecision FilterKey(bool playing, RMremoteKey key);

// The on-screen keyboard's layout (the one of the setup dialogs).
constexpr RMuint32 kKbRows = KEYBOARD_ROWS, kKbColumns = KEYBOARD_COLUMNS;
constexpr RMuint8 kKbBackspace = KEYBOARD_BACKSPACE, kKbCapitals = KEYBOARD_CAPITALS, kKbEnter = KEYBOARD_ENTER,
                  kKbNone = 0xff;
constexpr std::size_t kKbTextChars = KEYBOARD_BUFFER;
using KeyCell = KeyboardCell;
inline const KeyCell (&KEYBOARD_MAP)[kKbRows][kKbColumns] = ::KEYBOARD_MAP;
// The cell the arrow key moves to from (x, y); the same cell when the
// target is off the layout or holds no character.
void KeyboardMove(RMremoteKey key, RMuint8 capitals, RMuint32* x, RMuint32* y);
// Appends a typed character while the text holds fewer than 26 characters.
bool KeyboardAppend(char* buffer, std::size_t capacity, RMuint32* length, RMuint8 c);

// A user or folder name that is one path component: not empty, no "/", not
// "." or "..", no control bytes, not beginning with a blank.
bool OneComponentName(const char* name);
// The user list without the lines equal to `name` (a trailing "\r" ignored).
std::string WithoutLine(const std::string& list, const std::string& name);
bool HasLine(const std::string& list, const std::string& name);

// A link that begins "http://" or "https://".
bool WebLink(const char* link);

}  // namespace yt
