// Disc paths: the root followed by the value, refused when the value climbs
// out of the disc, and found without regard to case when the disc's file
// system keeps other letter cases than disc.xml writes.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/fd.h"
#include "gui/gui_alloc.h"
#include "gui/wmvhd_parser.h"

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Opens without blocking on a FIFO on the disc.
bool OpensForReading(const std::string& path) {
  kv::UniqueFd fd(::open(kv::DevicePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  return bool(fd);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(kv::DevicePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first entry of `folder` (other than "." and "..") named `name` without
// regard to case.
bool FindEntry(const std::string& folder, const std::string& name, std::string* found) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(kv::DevicePath(folder).c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      *found = entry->d_name;
      return true;
    }
  }
  return false;
}

// Rebuilds a folder that does not open from the file system root, one
// component at a time: as written where that opens, else as found.
bool RebuildFolder(std::string* folder) {
  const bool absolute = !folder->empty() && (*folder)[0] == '/';
  std::vector<std::string> components;
  std::size_t at = absolute ? 1 : 0;
  while (at < folder->size()) {
    const std::size_t slash = folder->find('/', at);
    const std::size_t end = slash == std::string::npos ? folder->size() : slash;
    components.push_back(folder->substr(at, end - at));
    at = end + 1;
  }
  if (components.empty() || components.size() > WMVHD_PATH_COMPONENTS) return false;
  for (const std::string& c : components)
    if (c.size() > WMVHD_COMPONENT_MAX) return false;
  std::string built = std::string(absolute ? "/" : "") + components[0] + "/";
  for (std::size_t i = 1; i < components.size(); ++i) {
    std::string entry;
    if (IsDirectory(built + components[i])) entry = components[i];
    else if (!FindEntry(built, components[i], &entry)) return false;
    built += entry + "/";
  }
  if (!IsDirectory(built)) return false;
  *folder = built;
  return true;
}

}  // namespace

bool RMWmvHDParser::IsValidPath(const char* value) {
  if (!value) return false;
  for (const char* p = value;;) {
    const char* end = std::strchr(p, '/');
    const std::size_t n = end ? std::size_t(end - p) : std::strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return false;
    if (!end) return true;
    p = end + 1;
  }
}

bool RMWmvHDParser::FindFile(char* path) {
  if (!path) return false;
  const std::size_t length = std::strlen(path);
  if (length > WMVHD_PATH_MAX) return false;
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash[1] == '\0') return false;
  std::string folder(path, std::size_t(slash - path) + 1);
  const std::string name(slash + 1);
  if (!IsDirectory(folder) && !RebuildFolder(&folder)) return false;
  std::string found;
  if (!FindEntry(folder, name, &found)) return false;
  const std::string resolved = folder + found;
  // Names equal without regard to case have the same length.
  if (resolved.size() != length) return false;
  std::memcpy(path, resolved.data(), length);
  return true;
}

char* RMWmvHDParser::DiscPath(const char* value) {
  if (!value || !IsValidPath(value)) return nullptr;
  std::string path = std::string(m_root) + value;
  if (!OpensForReading(path)) {
    if (path.size() > WMVHD_PATH_MAX) return nullptr;
    char resolved[WMVHD_PATH_MAX + 1];
    std::memcpy(resolved, path.c_str(), path.size() + 1);
    if (!FindFile(resolved)) return nullptr;
    path = resolved;
  }
  return gui::StrDup(path.c_str());
}
