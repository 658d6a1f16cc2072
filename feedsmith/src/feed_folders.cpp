/*
 * Opens, empties and removes folders of the feed tree through descriptors, so that a link inside
 * the tree is not followed. A relative path is split into components and each is opened from the
 * descriptor of the one before. Removal lists a folder first, then deletes depth first. Callers
 * get a FeedFolder whose descriptor may be unset, and the functions taking one check that before
 * acting.
 */
#include "feedsmith/feed_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/atomic_file.h"
#include "common/device_path.h"

namespace {

// Deeper folders than this are left in place.
constexpr int kMaxDepth = 64;

// Empty parts are dropped, so "/standard//JP/" gives "standard" and "JP".
std::vector<std::string> Components(const std::string& rel) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < rel.size()) {
    std::size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) parts.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

kv::UniqueFd OpenRoot() {
  const std::string root = kv::DevicePath(kTreeRoot);
  return kv::UniqueFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

kv::UniqueFd OpenChild(int parent, const char* name) {
  return kv::UniqueFd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Names in a folder, without "." and "..". The list is taken first, so
// removing entries cannot make the reading skip any.
std::vector<std::string> ListNames(int dirfd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so the listing works on a duplicate and the
  // caller's stays open. Duplicates share one read position, hence the rewinddir below.
  int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return names;
  DIR* dir = fdopendir(dup);
  if (!dir) {
    close(dup);
    return names;
  }
  rewinddir(dir);
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  return names;
}

void RemoveTree(int parent, const char* name, int depth) {
  struct stat st;
  // The entry itself is examined, not a link's target, so a link falls into the unlink branch.
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlinkat(parent, name, 0);
    return;
  }
  if (depth >= kMaxDepth) return;
  {
    // O_NOFOLLOW: an entry swapped for a link meanwhile is not entered.
    kv::UniqueFd dir = OpenChild(parent, name);
    if (!dir) return;
    for (const std::string& child : ListNames(dir.Get())) {
      RemoveTree(dir.Get(), child.c_str(), depth + 1);
    }
  }
  // Runs after the inner block has closed the folder. It fails, and the folder stays, when
  // something below could not be removed.
  unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

FeedFolder open_feed_folder(const std::string& rel) {
  FeedFolder f;
  f.path = std::string(kTreeRoot) + "/" + rel;
  kv::UniqueFd cur = OpenRoot();
  for (const std::string& part : Components(rel)) {
    // A failed step ends the walk with an unset descriptor, which the caller receives as the
    // result.
    if (!cur) break;
    cur = OpenChild(cur.Get(), part.c_str());
  }
  f.fd = std::move(cur);
  return f;
}

void clear_folder(const FeedFolder& folder) {
  if (!folder.fd) return;
  kv::RemoveStaleReplaceTemps(folder.fd.Get());
  for (const std::string& name : ListNames(folder.fd.Get())) {
    if (name[0] == '.') continue;
    RemoveTree(folder.fd.Get(), name.c_str(), 0);
  }
}

void remove_entry(const FeedFolder& folder, const char* name) {
  if (!folder.fd || !usable_component(name)) return;
  RemoveTree(folder.fd.Get(), name, 0);
}

bool make_folder(const FeedFolder& parent, const char* name) {
  if (!parent.fd || !usable_component(name)) return false;
  return mkdirat(parent.fd.Get(), name, 0777) == 0;
}

bool usable_component(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

bool folder_below_tree(const char* folder, std::string* rel) {
  if (!folder || folder[0] != '/') return false;
  std::vector<std::string> parts = Components(folder);
  // kTreeRoot + 1 skips the leading slash to compare with "YouTube". At least two parts are
  // needed, so the root itself is refused.
  if (parts.size() < 2 || parts[0] != kTreeRoot + 1) return false;
  std::string below;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "." || parts[i] == "..") return false;
    if (!below.empty()) below += '/';
    below += parts[i];
  }
  // No component below the root may be a link; a missing one ends the walk
  // (the folder is not made, its records report create errors).
  kv::UniqueFd cur = OpenRoot();
  for (std::size_t i = 1; i < parts.size() && cur; ++i) {
    struct stat st;
    if (fstatat(cur.Get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    // Only a link refuses the folder in this walk; a missing part or a plain file ends it and the
    // answer is still true.
    if (S_ISLNK(st.st_mode)) return false;
    if (!S_ISDIR(st.st_mode)) break;
    cur = OpenChild(cur.Get(), parts[i].c_str());
  }
  *rel = below;
  return true;
}
