// The video site's pure parts: the feed builder's calls, the key filter of
// its mode, name checks and the user list.
#pragma once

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

// A user or folder name that is one path component: not empty, no "/", not
// "." or "..", no control bytes, not beginning with a blank.
bool OneComponentName(const char* name);
// The user list without the lines equal to `name` (a trailing "\r" ignored).
std::string WithoutLine(const std::string& list, const std::string& name);
bool HasLine(const std::string& list, const std::string& name);

// A link that begins "http://" or "https://".
bool WebLink(const char* link);

// At start-up, before any save: removes the temporary files that saves of
// the user list and the favourites cut short by a kill left beside them.
void RemoveStaleSaveTemps();

}  // namespace yt
