/*
 * Fills feed folders by running a site script and converting the list it leaves into entry files.
 * Script and converter are joined only by the work list at kListPath, so each run must be
 * converted before the next one starts. Standard feeds and favorites empty a fixed folder, while
 * users and searches remove and remake a folder named after the argument. Favorites need no
 * script, as their list is read directly.
 */
#include "feedsmith/feeds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "feedsmith/feed_folders.h"
#include "feedsmith/feed_tables.h"
#include "feedsmith/file_names.h"
#include "feedsmith/line_reader.h"
#include "feedsmith/list_converter.h"
#include "feedsmith/site_script.h"

namespace {

const char kScriptRegion[] = "/opt/youtube/m_r.py";
const char kScriptAll[] = "/opt/youtube/m.py";
const char kScriptUser[] = "/opt/youtube/u.py";
const char kScriptSearch[] = "/opt/youtube/s.py";
const char kScriptUrl[] = "/opt/youtube/uri.py";
// The two suffixes ask for results 1 to 50 and 51 to 100.
const char kPage1[] = "&max-results=50&start-index=01";
const char kPage2[] = "&max-results=50&start-index=51";

// "users" from "/YouTube/users".
std::string BelowTree(const char* feedFolder) {
  // sizeof counts the terminating zero, which stands in for the slash: 9 characters are skipped,
  // so the argument must be longer than the root.
  return std::string(feedFolder + sizeof kTreeRoot);
}

// Removes and makes again the folder `name` inside `parent`, then fills it
// from the script. False when the folder cannot be made.
bool RefillNamedFolder(const FeedFolder& parent, const char* name, const char* script,
                       const std::vector<std::string>& args) {
  if (!usable_component(name)) return false;
  remove_entry(parent, name);
  if (!make_folder(parent, name)) return false;
  FeedFolder folder = open_feed_folder(BelowTree(parent.path.c_str()) + "/" + name);
  // The result can be ignored: a run that could not start removes the old list, and the converter
  // then reports it missing.
  run_site_script(script, args);
  convert_list_to_file_user(kListPath, folder);
  return true;
}

void OneUser(const FeedFolder& users, std::string user) {
  remove_newline(&user[0]);
  // remove_newline writes zeros into the buffer but leaves the string's size alone, so the size is
  // cut to match. A blank line becomes an empty name, which RefillNamedFolder refuses.
  user.resize(std::strlen(user.c_str()));
  if (!RefillNamedFolder(users, user.c_str(), kScriptUser, {user})) {
    std::printf("build_yt_feed_one_user(%s) is failed to make dir for user (%s)\n", user.c_str(),
                user.c_str());
  }
}

void UrlPage(const char* path, const char* suffix, const FeedFolder& folder) {
  const std::string target = std::string(path) + suffix;
  std::printf("\t\ttempcmd: python \"%s\" \"%s\" 1> %s 2> %s\n", kScriptUrl, target.c_str(),
              kListPath, kErrorPath);
  run_site_script(kScriptUrl, {target});
  convert_list_to_file_user(kListPath, folder);
}

}  // namespace

void build_yt_feed(int region, int feed) {
  const bool known = region >= 0 && region < kRegionCount;
  FeedFolder folder;
  if (known) {
    folder = open_feed_folder(BelowTree(feed_path[feed]) + "/" + region_str[region].folder);
    clear_folder(folder);
  }
  const std::string number = std::to_string(feed);
  // Region 0 takes the other branch but is still known, so the output of m.py goes into its "All"
  // folder.
  if (region >= 1 && region < kRegionCount) {
    run_site_script(kScriptRegion, {number, region_str[region].code});
  } else {
    run_site_script(kScriptAll, {number});
  }
  if (known) convert_list_to_file_user(kListPath, folder);
}

void build_yt_feed_one_user(const char* user) {
  FeedFolder users = open_feed_folder(BelowTree(feed_path[kFeedUsers]));
  OneUser(users, user);
}

void build_yt_feed_all_users() {
  FeedFolder users = open_feed_folder(BelowTree(feed_path[kFeedUsers]));
  // Emptied before the list is opened, so a missing list leaves no user folders. This also drops
  // users no longer listed.
  clear_folder(users);
  std::FILE* list = std::fopen(kv::DevicePath(kUsersList).c_str(), "re");
  if (!list) {
    std::printf("build_yt_feed_all_users():there is no (%s) file\n", kUsersList);
    return;
  }
  LineReader reader(list, kUserLineLimit);
  std::string line;
  while (reader.Next(&line)) OneUser(users, line);
  std::fclose(list);
}

void build_yt_feed_search(const char* text, const char* count) {
  std::string clean(text);
  // The cleaned text serves as both folder name and search text: "a/b" is searched as "a_b".
  make_good_filename(&clean[0]);
  clean.resize(std::strlen(clean.c_str()));
  FeedFolder searches = open_feed_folder(BelowTree(feed_path[kFeedSearch]));
  if (!RefillNamedFolder(searches, clean.c_str(), kScriptSearch, {clean, count})) {
    std::printf("build_yt_feed_search(%s) is failed to make dir for searching (%s)\n",
                clean.c_str(), clean.c_str());
  }
}

void build_yt_feed_favorite() {
  std::FILE* list = std::fopen(kv::DevicePath(kFavoritesList).c_str(), "re");
  if (!list) {
    std::printf("build_yt_feed_favorite(): there is no (%s) file\n", kFavoritesList);
    print_error_block();
    return;
  }
  // Reached only with an open list, so a missing one leaves the old favorites in place.
  FeedFolder folder = open_feed_folder(BelowTree(feed_path[kFeedFavorites]));
  clear_folder(folder);
  convert_list(list, folder, kFavoritesList, "build_yt_feed_favorite");
  std::fclose(list);
}

void build_yt_feed_url_path(const char* path, const char* folder) {
  std::string rel;
  if (!folder_below_tree(folder, &rel)) {
    std::printf("build_yt_feed_url_path(%s) target folder is not under /YouTube\n", folder);
    return;
  }
  FeedFolder target = open_feed_folder(rel);
  // Messages then show the folder as it was typed; the descriptor is already open and does not
  // depend on this path.
  target.path = folder;
  // Cleared once, before both pages, so the second page adds to the first.
  clear_folder(target);
  UrlPage(path, kPage1, target);
  UrlPage(path, kPage2, target);
}
