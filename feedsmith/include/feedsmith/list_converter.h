// Turns a list of records into entry files in a folder.
#pragma once

#include <cstdio>

#include "feedsmith/feed_folders.h"

// Results of a conversion: 0 a complete list; 1 a record of fewer than ten
// lines, 2 no start line, 3 no description line after the fields, 4 end of
// file inside the description; -1 the list could not be opened.
enum ListStatus {
  LIST_OK = 0,
  LIST_SHORT = 1,
  LIST_NO_START = 2,
  LIST_NO_DESC = 3,
  LIST_OPEN_DESC = 4,
  LIST_MISSING = -1,
};

// Converts the records read from `list` into `folder`. A damaged record is
// reported with `who` in the messages ("convert_list_to_file_user") naming
// `list_path`; the records before it stay written.
int convert_list(std::FILE* list, const FeedFolder& folder, const char* list_path, const char* who);

// The work list "/tmp/.yt_list" (never read through a link); a missing one
// prints its message and the error block.
int convert_list_to_file_user(const char* list_path, const FeedFolder& folder);

constexpr char kListPath[] = "/tmp/.yt_list";
constexpr char kErrorPath[] = "/tmp/.yt_error";
constexpr std::size_t kDescriptionLimit = 1023;
