/*
 * Translates device paths to host paths under the DEVICE_ROOT folder, and back. Absolute paths are
 * first cleaned as plain text, without touching the disk, so that mapping is only a matter of
 * adding or stripping the root as a prefix. The variable is read anew on each call, so a changed
 * root takes effect at once.
 */
#include "common/device_path.h"

#include <climits>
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
  // A relative path passes through unchanged and stays relative to the working directory.
  if (path.empty() || path.front() != '/') return std::string(path);
  return DeviceRoot() + NormaliseAbsolute(path);
}

bool DevicePath(const char* path, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!path) return false;
  std::string mapped = DevicePath(std::string_view(path));
  // The terminator needs a byte too: a mapped path of 10 characters fits only when size is at
  // least 11. On failure the buffer holds an empty string, never a cut path.
  if (mapped.size() >= size) return false;
  std::memcpy(out, mapped.c_str(), mapped.size() + 1);
  return true;
}

namespace {

bool StripRoot(const std::string& root, const std::string& host, std::string* out) {
  if (root.empty() || root == "/") {
    *out = host;
    return true;
  }
  if (host.compare(0, root.size(), root) != 0) return false;
  if (host.size() == root.size()) {
    *out = "/";
    return true;
  }
  // The prefix must end at a folder boundary: root "/tmp/dev" does not hold "/tmp/device/x", where
  // the next character is "i".
  if (host[root.size()] != '/') return false;
  *out = host.substr(root.size());
  return true;
}

}  // namespace

bool HostToDevicePath(std::string_view hostPath, std::string* devicePath) {
  if (hostPath.empty() || hostPath.front() != '/' || !devicePath) return false;
  const std::string host = NormaliseAbsolute(hostPath);
  const std::string rawRoot = DeviceRoot();
  std::string root = rawRoot.empty() ? std::string() : NormaliseAbsolute(rawRoot);
  if (!root.empty() && root.back() == '/' && root.size() > 1) root.pop_back();
  std::string out;
  if (StripRoot(root, host, &out)) {
    *devicePath = NormaliseAbsolute(out);
    return true;
  }
  // The working directory comes back resolved; so may the root.
  char resolved[PATH_MAX];
  // With "/tmp/dev" a link to "/data/dev", the host path "/data/dev/mnt" matches only here and
  // gives "/mnt".
  if (!rawRoot.empty() && ::realpath(rawRoot.c_str(), resolved) && StripRoot(resolved, host, &out)) {
    *devicePath = NormaliseAbsolute(out);
    return true;
  }
  return false;
}

}  // namespace kv
