// The "/YouTube" tree. Every folder below the tree's root is reached
// component by component without following links, and removal works on
// folder descriptors (openat/unlinkat), so no walk ever leaves the tree.
// The root itself may be a link.
#pragma once

#include <string>

#include "common/fd.h"

constexpr char kTreeRoot[] = "/YouTube";

// A folder of the tree: its descriptor (-1 when it could not be opened)
// and its device path for messages.
struct FeedFolder {
  kv::UniqueFd fd;
  std::string path;
};

// Opens "/YouTube/<rel>" ("users/alice"); a missing folder or one reached
// through a link gives fd -1.
FeedFolder open_feed_folder(const std::string& rel);

// Removes every entry whose name does not begin with "." with all below it,
// and the temporary files of entry writers that were killed.
void clear_folder(const FeedFolder& folder);

// Removes the entry `name` of the folder whole; a link goes as the link.
void remove_entry(const FeedFolder& folder, const char* name);

// Creates the folder `name` inside `parent` (0777 less the umask).
bool make_folder(const FeedFolder& parent, const char* name);

// A name usable as one component of a path: not empty, not "." or "..",
// without "/".
bool usable_component(const char* name);

// For a folder named on the command line: absolute, strictly below
// "/YouTube", no "." or ".." component, and no link on the way down.
// Answers the part below the root ("standard/JP_today").
bool folder_below_tree(const char* folder, std::string* rel);
