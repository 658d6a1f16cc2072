// One feed entry file: the eight field lines, then the description line.
#pragma once

#include <string>

#include "feedsmith/feed_folders.h"

constexpr int kFieldLines = 8;

// Writes `name` in the folder (O_NOFOLLOW, 0666 less the umask). A file
// that cannot be created or fully written is removed and reported with
// "create_one_file(): create (%s) file error". Fields keep their bytes as
// read; each gets exactly one line end.
bool create_one_file(const FeedFolder& folder, const char* name,
                     const std::string fields[kFieldLines], const std::string& description);
