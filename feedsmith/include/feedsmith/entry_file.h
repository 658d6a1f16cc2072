// One feed entry file: the eight field lines, then the description line.
#pragma once

#include <string>

#include "feedsmith/feed_folders.h"

constexpr int kFieldLines = 8;

// Writes `name` in the folder (0666 less the umask), replacing a file of
// that name in one step; a link or folder of the name is refused. On a
// failure nothing is left behind, the name keeps what it held, and
// "create_one_file(): create (%s) file error" is printed. Fields keep
// their bytes as read; each gets exactly one line end.
bool create_one_file(const FeedFolder& folder, const char* name,
                     const std::string fields[kFieldLines], const std::string& description);
