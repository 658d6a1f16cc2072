// Directories over device paths; "." and ".." are not listed.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "rmcore.h"
#include "sdk_object.h"

struct _RMdirectory {
  explicit _RMdirectory(DIR* d) : dir(d) {}
  DIR* dir;
};

namespace {

bool IsDirectoryEntry(DIR* dir, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  // Unknown type or a link: ask the file system (links are followed).
  struct stat st{};
  return fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" {

RMstatus RMOpenDirectory(const RMascii* path, RMdirectory* dir) {
  if (dir) *dir = nullptr;
  if (!path || !*path || !dir) return RM_INVALID_PARAMETER;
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
