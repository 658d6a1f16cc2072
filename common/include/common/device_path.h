// Device paths: every absolute path the programs hold names a place on the
// device. Where such a path reaches the system (open, opendir, stat, exec) it
// is mapped onto the folder named by DEVICE_ROOT (unset or empty: "/").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The device root as set in the environment, without a trailing "/"
// ("" when the root is "/").
std::string DeviceRoot();

// Maps a device path onto the device root. Relative paths are returned
// unchanged. ".." is resolved lexically and never climbs above the root.
std::string DevicePath(std::string_view path);

// The same into a caller's buffer; false (and an empty buffer) when the
// mapped path does not fit.
bool DevicePath(const char* path, char* out, std::size_t size);

// The reverse mapping: the device path of an absolute host path that lies in
// the device root ("/" for the root itself). False for a relative path or a
// path outside the root (compared lexically, then with the root resolved).
bool HostToDevicePath(std::string_view hostPath, std::string* devicePath);

}  // namespace kv
