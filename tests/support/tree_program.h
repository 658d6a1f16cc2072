// A built program placed in a device tree where scripts run it: copied as
// it is, or, when the build's programs need an emulator (a cross build
// tested under qemu-user), as a shell script that starts it through it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kv_test {

inline bool InstallTreeProgram(const std::string& binary, const std::string& hostPath, const std::string& emulator) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(hostPath).parent_path(), ec);
  fs::remove(hostPath, ec);
  if (emulator.empty()) {
    fs::copy_file(binary, hostPath, fs::copy_options::overwrite_existing, ec);
    return !ec;
  }
  {
    std::ofstream out(hostPath, std::ios::trunc);
    out << "#!/bin/sh\nexec " << emulator << " '" << binary << "' \"$@\"\n";
    if (!out) return false;
  }
  return ::chmod(hostPath.c_str(), 0755) == 0;
}

}  // namespace kv_test
