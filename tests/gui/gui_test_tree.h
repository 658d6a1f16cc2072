// A device tree for one test: a temporary folder set as DEVICE_ROOT, with the
// working directory at "<root>/root" (the device's "/root"), restored and
// removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef KV_GUI_FIXTURES
#error "KV_GUI_FIXTURES must name the fixture folder"
#endif

namespace guitest {

inline std::string Fixture(const std::string& name) { return std::string(KV_GUI_FIXTURES) + "/" + name; }

inline std::string ReadFile(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

class DeviceTree {
 public:
  DeviceTree() {
    char tmpl[] = "/tmp/kvgui-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    const char* old = std::getenv("DEVICE_ROOT");
    hadRoot_ = old != nullptr;
    if (old) oldRoot_ = old;
    ::setenv("DEVICE_ROOT", root_.c_str(), 1);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
    std::filesystem::create_directories(root_ + "/root/gui");
    if (::chdir((root_ + "/root").c_str()) != 0) std::abort();
  }
  ~DeviceTree() {
    if (!oldCwd_.empty() && ::chdir(oldCwd_.c_str()) != 0) std::abort();
    if (hadRoot_) ::setenv("DEVICE_ROOT", oldRoot_.c_str(), 1);
    else ::unsetenv("DEVICE_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  DeviceTree(const DeviceTree&) = delete;
  DeviceTree& operator=(const DeviceTree&) = delete;

  const std::string& Root() const { return root_; }
  // Host path of a device path.
  std::string Host(const std::string& devicePath) const { return root_ + devicePath; }
  // Writes a file at a device path, making its folders.
  void Write(const std::string& devicePath, const std::string& content) const {
    const std::filesystem::path p(Host(devicePath));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
  }
  // The locale folder with a message2.def.
  void Locale(const std::string& content) const { Write("/etc/kelvaro_locale/message2.def", content); }
  // The description at "gui/kelvaro.xml" (relative to the working directory).
  void Description(const std::string& xml) const { Write("/root/gui/kelvaro.xml", xml); }

 private:
  std::string root_, oldRoot_, oldCwd_;
  bool hadRoot_ = false;
};

// The shipped description and locales in their device places, with
// "/etc/kelvaro_locale" pointing at `language`.
inline void InstallAssets(const DeviceTree& tree, const std::string& assets, const std::string& language) {
  namespace fs = std::filesystem;
  fs::copy(assets + "/gui", tree.Host("/root/gui"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(assets + "/language", tree.Host("/language"), fs::copy_options::recursive);
  fs::create_directories(tree.Host("/etc"));
  fs::create_directory_symlink("../language/" + language, tree.Host("/etc/kelvaro_locale"));
}

}  // namespace guitest
