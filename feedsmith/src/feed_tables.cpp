/*
 * Holds the constant tables that the feed and region numbers of the command line index directly,
 * so the order of the rows is part of the interface.
 */
#include "feedsmith/feed_tables.h"

static_assert(sizeof(RegionSlot) == 32, "a region slot is 32 characters");

// Each filled path must begin with "/YouTube/", because the feed builders cut that prefix off by
// length.
const char feed_path[kFeedCount][64] = {
    "/YouTube/most_viewed",     "/YouTube/top_rated",      "/YouTube/recently_featured",
    "/YouTube/watch_on_mobile", "/YouTube/most_discussed", "/YouTube/top_favorites",
    "/YouTube/most_linked",     "/YouTube/most_responded", "/YouTube/most_recent",
    "/YouTube/users",           "/YouTube/search",         "/YouTube/my_favorites",
    "",
};

// Row 0 supplies only its folder name to build_yt_feed, which passes codes for rows 1 to 23.
const RegionSlot region_str[kRegionCount] = {
    {"All", "ALL"},          {"Australia", "AU"},   {"Brazil", "BR"},
    {"Canada", "CA"},        {"Czech_Republic", "CZ"}, {"France", "FR"},
    {"Germany", "DE"},       {"Great_Britain", "GB"},  {"Holland", "NL"},
    {"Hong_Kong", "HK"},     {"India", "IN"},       {"Ireland", "IE"},
    {"Israel", "IL"},        {"Italy", "IT"},       {"Japan", "JP"},
    {"Mexico", "MX"},        {"New_Zealand", "NZ"}, {"Poland", "PL"},
    {"Russia", "RU"},        {"South_Korea", "KR"}, {"Spain", "ES"},
    {"Sweden", "SE"},        {"Taiwan", "TW"},      {"United_States", "US"},
};
