// File system mounts of device paths. Both paths are mapped onto the device
// root before they reach mount(2)/umount(2). Tests can put a hook in place of
// the system calls to see what would be mounted.
#pragma once

#include <functional>
#include <string>

namespace kv {

struct MountRequest {
  std::string source;  // mapped paths
  std::string target;
  std::string type;    // "" for an unmount
  unsigned long flags = 0;
};

// 0, or -1 with errno set (as mount(2)).
int Mount(const char* source, const char* target, const char* type, unsigned long flags);
int Unmount(const char* target);

// Replaces the system calls while set (an empty function restores them).
// The hook answers as the call would: 0, or -1 with errno set.
using MountHook = std::function<int(const MountRequest&)>;
void SetMountHook(MountHook hook);

}  // namespace kv
