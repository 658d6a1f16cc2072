// The feed folders and the regions with their script codes.
#pragma once

constexpr int kFeedCount = 13;
constexpr int kRegionCount = 24;

// Folder of each feed; slot 12 (a folder named on the command line) is empty.
extern const char feed_path[kFeedCount][64];

// A region: its folder name, then the code passed to the script.
struct RegionSlot {
  char folder[16];
  char code[16];
};
extern const RegionSlot region_str[kRegionCount];

constexpr int kFeedUsers = 9;
constexpr int kFeedSearch = 10;
constexpr int kFeedFavorites = 11;
constexpr int kFeedUrlPath = 12;
constexpr int kLastStandardFeed = 8;
