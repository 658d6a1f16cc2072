// The daemon's command line: an interface name that passes the check is
// one safe argument and fits the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "linkwarden/command_line.h"
#include "linkwarden/connection_manager.h"
#include "linkwarden/state_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments separated by NUL bytes, as the kernel hands them over.
  std::string all(reinterpret_cast<const char*>(data), size);
  const char* argv[4] = {"linkwarden", nullptr, nullptr, nullptr};
  int argc = 1;
  std::size_t at = 0;
  while (argc < 4 && at <= all.size()) {
    argv[argc++] = all.c_str() + at;
    std::size_t end = all.find('\0', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const char* name = argv[1];
  if (!valid_interface_name(name)) return 0;
  const std::size_t len = std::strlen(name);
  if (len == 0 || len > 15 || name[0] == '-' || std::strchr(name, '/')) std::abort();
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) std::abort();
  ConnectionManager cm;
  cm_init(&cm, name, dhcp_requested(argc, argv));
  if (std::strcmp(cm.interface, name) != 0) std::abort();
  if (cm.dhcp != (argc > 2 && std::strcmp(argv[2], "-dhcp") == 0 ? 1 : 0)) std::abort();
  return 0;
}
