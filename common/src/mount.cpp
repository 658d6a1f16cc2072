/*
 * Maps both paths onto the device root, then passes the request to the hook when one is set, else
 * to the system call. An empty type marks an unmount, which is why Mount refuses one.
 */
#include "common/mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <mutex>

#include "common/device_path.h"

namespace kv {
namespace {

std::mutex g_hookLock;
MountHook g_hook;

int Dispatch(const MountRequest& request) {
  MountHook hook;
  {
    // The hook is copied under the lock but called outside it, so it may itself call Mount or
    // SetMountHook without deadlock.
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_hook;
  }
  if (hook) return hook(request);
  if (request.type.empty()) return umount(request.target.c_str());
  return mount(request.source.c_str(), request.target.c_str(), request.type.c_str(), request.flags, "");
}

}  // namespace

int Mount(const char* source, const char* target, const char* type, unsigned long flags) {
  if (!source || !target || !type || !*type) {
    errno = EINVAL;
    return -1;
  }
  return Dispatch(MountRequest{DevicePath(source), DevicePath(target), type, flags});
}

int Unmount(const char* target) {
  if (!target) {
    errno = EINVAL;
    return -1;
  }
  return Dispatch(MountRequest{"", DevicePath(target), "", 0});
}

void SetMountHook(MountHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

}  // namespace kv
