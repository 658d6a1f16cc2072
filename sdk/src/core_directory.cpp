// Directories over device paths; "." and ".." are not listed.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/device_path.h"
#include "rmcore.h"
#include "sdk_object.h"
#include "sim_internal.h"

struct _RMdirectory {
  explicit _RMdirectory(DIR* d) : dir(d) {}
  DIR* dir;
  unsigned long reads = 0;  // RMReadDirectory calls on this listing
};

namespace {

struct OpenHook {
  std::mutex mutex;
  sim_directory_open_fn fn = nullptr;
  void* user = nullptr;
};

OpenHook& Hook() {
  static OpenHook hook;
  return hook;
}

// The test's hook runs before the folder is opened, outside the lock, so it
// may change the folder or the fail list.
void RunOpenHook(const char* path) {
  OpenHook& h = Hook();
  sim_directory_open_fn fn;
  void* user;
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    fn = h.fn;
    user = h.user;
  }
  if (fn) fn(user, path);
}

bool IsDirectoryEntry(DIR* dir, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  // Unknown type or a link: ask the file system (links are followed).
  struct stat st{};
  return fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" {

void sim_directory_open_hook(sim_directory_open_fn fn, void* user) {
  OpenHook& h = Hook();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.fn = fn;
  h.user = user;
}

RMstatus RMOpenDirectory(const RMascii* path, RMdirectory* dir) {
  if (dir) *dir = nullptr;
  if (!path || !*path || !dir) return RM_INVALID_PARAMETER;
  RunOpenHook(path);
  if (!sdk::FailListEmpty() && sim_should_fail("RMOpenDirectory", path)) return RM_ERROR;
  DIR* d = ::opendir(kv::DevicePath(path).c_str());
  if (!d) return RM_ERROR;
  *dir = sdk::NewObject<_RMdirectory>(d);
  if (!*dir) {
    ::closedir(d);
    return RM_INSUFFICIENT_MEMORY;
  }
  return RM_OK;
}

RMstatus RMReadDirectory(RMdirectory dir, RMdirectoryEntry* entry) {
  if (!dir || !entry) return RM_INVALID_PARAMETER;
  if (sdk::ShouldFailNumber("RMReadDirectory", ++dir->reads)) return RM_ERROR;
  for (;;) {
    const dirent* e = ::readdir(dir->dir);
    if (!e) return RM_ERROR;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::snprintf(entry->name, sizeof entry->name, "%s", e->d_name);
    entry->isDirectory = IsDirectoryEntry(dir->dir, e) ? TRUE : FALSE;
    return RM_OK;
  }
}

RMstatus RMCloseDirectory(RMdirectory dir) {
  if (!dir) return RM_INVALID_PARAMETER;
  int rc = ::closedir(dir->dir);
  sdk::DeleteObject(dir);
  return rc == 0 ? RM_OK : RM_ERROR;
}

}  // extern "C"
