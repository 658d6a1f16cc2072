/*
 * Checks the daemon's arguments before they are used. The interface name later goes into ioctl
 * requests, a /sys path and child argument lists, so it must fit all of them.
 */
#include "linkwarden/command_line.h"

#include <cstring>

const char kUsageText[] = "Usage: linkwarden <interface_name> [-dhcp]\n";
const char kInvalidNameText[] = "Invalid interface name\n";

bool valid_interface_name(const char* name) {
  if (!name) return false;
  const std::size_t len = std::strlen(name);
  if (len == 0 || len > 15) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  if (name[0] == '-') return false;
  for (std::size_t i = 0; i < len; ++i) {
    // Unsigned, so bytes above 127 do not compare as negative; '\t' to '\r' spans the five control
    // characters that count as white space.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The kernel's own rule: no "/" and no white space.
    if (c == '/' || c == ' ' || (c >= '\t' && c <= '\r')) return false;
  }
  return true;
}

bool dhcp_requested(int argc, const char* const* argv) {
  return argc > 2 && argv[2] && std::strcmp(argv[2], "-dhcp") == 0;
}
