// The video site's feed refresh: an empty feed folder is filled by the feed
// builder, run with an argument vector and waited for.
#include <cstdio>
#include <cstring>

#include "common/process_runner.h"
#include "controller/sources_part.h"
#include "controller/video_site.h"
#include "gui/gui_navigation.h"
#include "gui/video_site_entry.h"

namespace yt {

// RegionIndex returns a position in this table and ReloadCall takes the site code from that row.
// Matching is by prefix and the first hit wins, so a folder name added here must not begin with
// the name of an earlier row.
const Region kRegions[kRegionCount] = {
    {"All", "ALL"},          {"Australia", "AU"}, {"Brazil", "BR"},      {"Canada", "CA"},
    {"Czech_Republic", "CZ"}, {"France", "FR"},    {"Germany", "DE"},     {"Great_Britain", "GB"},
    {"Holland", "NL"},       {"Hong_Kong", "HK"}, {"India", "IN"},       {"Ireland", "IE"},
    {"Israel", "IL"},        {"Italy", "IT"},     {"Japan", "JP"},       {"Mexico", "MX"},
    {"New_Zealand", "NZ"},   {"Poland", "PL"},    {"Russia", "RU"},      {"South_Korea", "KR"},
    {"Spain", "ES"},         {"Sweden", "SE"},    {"Taiwan", "TW"},      {"United_States", "US"}};

// These strings serve both as the names compared with the entered folder and as the values after
// "time=" in the site path, so the two spellings must stay the same.
const char* const kTimeSpans[4] = {"today", "this_week", "this_month", "all_time"};

namespace {

const char kAllTime[] = "all_time";
const char kUsersName[] = "users";
const char kAllUsersRegion[] = "0";
const char kUsersFeed[] = "9";
const char kSearchFeed[] = "10";
const char kSearchCount[] = "25";
const char kSitePathFeed[] = "12";

// The last non-empty component of a path.
std::string LastComponent(const char* path) {
  std::string s = path ? path : "";
  while (!s.empty() && s.back() == '/') s.pop_back();
  const std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Returns a pointer to static text, so the result outlives the name passed in. A name outside the
// four spans falls back to all_time instead of failing.
const char* TimeSpan(const std::string& name) {
  for (const char* t : kTimeSpans) {
    if (name == t) return t;
  }
  return kAllTime;
}

}  // namespace

int FeedIndex(const char* path) {
  if (!path) return -1;
  for (RMuint32 i = 0; i < kFeedCount; ++i) {
    const std::size_t n = std::strlen(kFeedFolders[i]);
    // The character after the prefix must end the path or be a slash, so only whole folder names
    // match: for a feed folder "F/a", the paths "F/a" and "F/a/Japan" match but "F/ab" does not.
    if (std::strncmp(path, kFeedFolders[i], n) == 0 && (path[n] == '\0' || path[n] == '/')) return int(i);
  }
  return -1;
}

int RegionIndex(const char* text) {
  if (!text) return -1;
  for (RMuint32 i = 0; i < kRegionCount; ++i) {
    const std::size_t n = std::strlen(kRegions[i].folder);
    // Only the start of the text is compared, which lets the rest of a path follow the region:
    // "Japan/today" gives 14.
    if (std::strncmp(text, kRegions[i].folder, n) == 0) return int(i);
  }
  return -1;
}

// Decides what to run without running it. An empty vector means there is nothing to run, and
// trace, which must not be null, gets one log line on each path for the caller to print.
std::vector<std::string> ReloadCall(const char* folder, const char* name, std::string* trace) {
  char line[512];
  const int feed = FeedIndex(folder);
  if (feed < 0) {
    std::snprintf(line, sizeof line, "p_ytReload(%s) un-recognized feed\n", folder ? folder : "");
    *trace = line;
    return {};
  }
  // Trailing slashes are dropped first, so "a/users/" and "a/users" both give "users".
  const std::string entered = LastComponent(name);
  if (feed == int(kFeedUsers)) {
    // Entering the users folder itself refreshes all users; any other name is taken as one user
    // and becomes a fourth argument.
    if (entered == kUsersName) {
      *trace = "p_ytReload() load all users\n";
      return {kFeedBuilder, kAllUsersRegion, kUsersFeed};
    }
    *trace = "p_ytReload() load one user\n";
    return {kFeedBuilder, kAllUsersRegion, kUsersFeed, entered};
  }
  if (feed == int(kFeedSearch) || feed == int(kFeedFavorites)) {
    // Searches and favourites are made by their own actions, never refilled.
    std::snprintf(line, sizeof line, "p_ytReload(%s) not a refreshed feed\n", folder);
    *trace = line;
    return {};
  }
  // FeedIndex has matched this folder as a prefix, so stepping over its length stays inside the
  // string. What follows the slashes should start with a region name.
  const char* rest = folder + std::strlen(kFeedFolders[feed]);
  while (*rest == '/') ++rest;
  const int region = RegionIndex(rest);
  if (region < 0) {
    std::snprintf(line, sizeof line, "p_ytReload(%s) un-recognized region\n", folder);
    *trace = line;
    return {};
  }
  std::snprintf(line, sizeof line, "p_ytReload() region=%d feed=%d\n", region, feed);
  *trace = line;
  // The last component of the feed folder is also the feed's name in the site path. The + 1 relies
  // on there being a slash in the entries of kFeedFolders.
  const char* feedName = std::strrchr(kFeedFolders[feed], '/') + 1;
  char sitePath[256];
  // With region 14 and "today" entered, this gives "/feeds/api/standardfeeds/JP/", then the feed
  // name, then "?time=today".
  std::snprintf(sitePath, sizeof sitePath, "/feeds/api/standardfeeds/%s/%s?time=%s", kRegions[region].code, feedName,
                TimeSpan(entered));
  return {kFeedBuilder, "region", kSitePathFeed, sitePath, folder};
}

// The typed text travels as one element of the vector, so spaces in it do not split it into
// several arguments. A null text becomes an empty argument.
std::vector<std::string> SearchCall(const char* text) {
  return {kFeedBuilder, kAllUsersRegion, kSearchFeed, text ? text : "", kSearchCount};
}

}  // namespace yt

namespace {

constexpr RMuint32 kMessageBusy = 12;

// A plain function for the hook, which turns the user pointer back into the object that
// p_ytInstallHooks registered. That object must therefore live as long as the hook can be called.
RMstatus ReloadHook(void* user, const char* folder, const char* name) {
  return static_cast<SourcesPart*>(user)->p_ytReload(folder, name);
}

}  // namespace

void SourcesPart::p_ytInstallHooks() {
  if (m_pnav) m_pnav->SetYtReloadHook(ReloadHook, this);
}

RMstatus SourcesPart::p_ytReload(const char* folder, const char* name) {
  if (!folder || !name) {
    std::printf("p_ytReload() get NULL path\n");
    return RM_ERROR;
  }
  std::string trace;
  const std::vector<std::string> argv = yt::ReloadCall(folder, name, &trace);
  std::fputs(trace.c_str(), stdout);
  // Nothing to run counts as an error, and returning here keeps the busy message from appearing
  // for a refused folder.
  if (argv.empty()) return RM_ERROR;
  YtBusy(1);
  // Whatever the builder answers, the reader counts the folder again.
  kv::Run(argv);
  YtBusy(0);
  return RM_OK;
}

// The busy message around a wait for a site program. A kept message with
// show 0 hides nothing: it goes as the event bitmap.
void SourcesPart::YtBusy(RMuint8 on) {
  if (!m_pnav) return;
  if (on) {
    m_pnav->p_GenericEvent_Keep(kMessageBusy, 1);
  } else {
    m_pnav->RemoveEventBitmap();
  }
}
