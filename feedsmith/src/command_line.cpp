/*
 * Turns the region and feed arguments into one call of a feed builder. The feed number selects the
 * builder, and the argument count then decides between its forms or a usage line. Past the first
 * count check the result is 0, even for an unknown feed.
 */
#include "feedsmith/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "feedsmith/feed_tables.h"
#include "feedsmith/feeds.h"

int parse_number(const char* text) {
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
  // number. "12ab" gives 12.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno == ERANGE || v < 0 || v > INT_MAX) return -1;
  return static_cast<int>(v);
}

int feedsmith_main(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "feedsmith";
  if (argc < 3) {
    std::printf("Usage:%s region feed [users]\n", program);
    return 1;
  }
  const int region = parse_number(argv[1]);
  const int feed = parse_number(argv[2]);
  if (feed >= 0 && feed <= kLastStandardFeed) {
    build_yt_feed(region, feed);
  } else if (feed == kFeedUsers) {
    if (argc == 4) {
      build_yt_feed_one_user(argv[3]);
    } else {
      build_yt_feed_all_users();
    }
  } else if (feed == kFeedSearch) {
    if (argc == 5) {
      build_yt_feed_search(argv[3], argv[4]);
    } else {
      std::printf("Search Usage:%s 0 %d \"strings\" count\n", program, kFeedSearch);
    }
  } else if (feed == kFeedFavorites) {
    build_yt_feed_favorite();
  } else if (feed == kFeedUrlPath) {
    if (argc >= 5) {
      build_yt_feed_url_path(argv[3], argv[4]);
    } else {
      std::printf("Url Usage:%s region 12 \"path\" \"folder\"\n", program);
    }
  } else {
    std::printf("unknown feed!!\n");
  }
  return 0;
}
