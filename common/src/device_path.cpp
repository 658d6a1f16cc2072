#include "common/device_path.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv {

std::string DeviceRoot() {
  const char* env = std::getenv("DEVICE_ROOT");
  std::string root = env ? env : "";
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

namespace {

// "/a/./b//../c" -> "/a/c"; ".." at the top stays at the top.
std::string NormaliseAbsolute(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    i = j;
  }
  std::string out;
  for (auto p : parts) {
    out += '/';
    out += p;
  }
  // Keep a trailing "/" the caller wrote ("/mnt/"), it matters to some users.
  if (out.empty() || (path.size() > 1 && path.back() == '/')) out += '/';
  return out;
}

}  // namespace

std::string DevicePath(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::string(path);
  return DeviceRoot() + NormaliseAbsolute(path);
}

bool DevicePath(const char* path, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!path) return false;
  std::string mapped = DevicePath(std::string_view(path));
  if (mapped.size() >= size) return false;
  std::memcpy(out, mapped.c_str(), mapped.size() + 1);
  return true;
}

}  // namespace kv
