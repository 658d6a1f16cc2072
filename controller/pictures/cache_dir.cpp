// The record of the file held in the cache folder "/cache": one slot. The
// folder is walked in process (links are not followed); a second path
// drops the record. Removing the old file stays below "/cache/".
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/device_path.h"
#include "controller/pictures_part.h"

namespace {

constexpr const char* kCacheFolder = "/cache";
constexpr const char* kCachePrefix = "/cache/";
constexpr const char* kSkipped = "lost+found";
constexpr std::size_t kSlotSize = 1024;

// Walks the folder as find lists it (each folder before what it holds),
// handing each device path to `seen` until it answers false.
template <typename Seen>
bool Walk(const std::string& devicePath, Seen& seen) {
  DIR* dir = ::opendir(kv::DevicePath(devicePath).c_str());
  if (!dir) return true;
  bool goOn = true;
  while (goOn) {
    const dirent* e = ::readdir(dir);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string path = devicePath + "/" + e->d_name;
    if (path.find(kSkipped) != std::string::npos) continue;
    goOn = seen(path);
    struct stat st {};
    if (goOn && ::lstat(kv::DevicePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) goOn = Walk(path, seen);
  }
  ::closedir(dir);
  return goOn;
}

// A path strictly below "/cache/" with no step out of it.
bool BelowCache(const char* path) {
  const std::size_t prefix = std::strlen(kCachePrefix);
  if (std::strncmp(path, kCachePrefix, prefix) != 0 || path[prefix] == '\0') return false;
  for (const char* p = path + prefix - 1; p; p = std::strchr(p + 1, '/')) {
    if (std::strncmp(p, "/..", 3) == 0 && (p[3] == '/' || p[3] == '\0')) return false;
  }
  return true;
}

}  // namespace

RMstatus PicturesPart::cache_init() {
  cache_pLRU = 0;
  std::memset(cache_filename, 0, sizeof cache_filename);
  unsigned found = 0;
  auto seen = [&](const std::string& path) {
    if (path.size() >= kSlotSize) {
      std::printf("CacheManager_class() path too long, not recorded\n");
      return true;
    }
    if (++found == 1) {
      std::snprintf(cache_filename, sizeof cache_filename, "%s", path.c_str());
      std::printf("CacheManager_class() file=(%s)\n", cache_filename);
      cache_pLRU = 1;
      return true;
    }
    std::printf("CacheManager_class() too much cached files, kill all\n");
    cache_clean_all();
    std::memset(cache_filename, 0, sizeof cache_filename);
    return false;
  };
  Walk(kCacheFolder, seen);
  return RM_OK;
}

// Kept inert: run as they stand, the clean commands would empty "/cache" at
// every start once its three subfolders exist (each counts as a path).
RMstatus PicturesPart::cache_clean_all() { return RM_OK; }

RMstatus PicturesPart::cache_add(const char* path) {
  std::printf("CacheManager_add(%s) cache_pLRU=%d\n", path ? path : "(null)", int(cache_pLRU));
  if (cache_filename[0]) {
    if (BelowCache(cache_filename)) {
      std::error_code ec;
      std::filesystem::remove_all(kv::DevicePath(cache_filename), ec);
    } else {
      std::printf("CacheManager_add() %s is not in the cache, kept\n", cache_filename);
    }
  }
  std::memset(cache_filename, 0, sizeof cache_filename);
  if (path && std::strlen(path) < kSlotSize) std::snprintf(cache_filename, sizeof cache_filename, "%s", path);
  cache_pLRU = 0;
  return RM_OK;
}
