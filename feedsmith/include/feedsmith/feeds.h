// The feed kinds, one function each.
#pragma once

// Feeds 0-8 for a region (0-23; any other region runs m.py and touches no
// folder).
void build_yt_feed(int region, int feed);
void build_yt_feed_one_user(const char* user);
void build_yt_feed_all_users();
void build_yt_feed_search(const char* text, const char* count);
void build_yt_feed_favorite();
void build_yt_feed_url_path(const char* path, const char* folder);

constexpr char kUsersList[] = "/etc/yt_users";
constexpr char kFavoritesList[] = "/etc/yt_fav";
