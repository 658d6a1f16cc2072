// A temporary device tree holding the firmware stand-ins, run as their
// callers run them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_runner.h"
#include "common/time_scale.h"

namespace standin_test {

namespace fs = std::filesystem;

struct StandIn {
  const char* called;  // as callers name it
  const char* file;    // in the tree
};

// Most entries are called by absolute device path; "set_outports" is a bare name and is found
// through PATH.
const StandIn kStandIns[] = {
    {"/upgrade/suspend.sh", "upgrade/suspend.sh"},
    {"/upgrade/get_outports_cmdline.sh", "upgrade/get_outports_cmdline.sh"},
    {"/upgrade/reboot.sh", "upgrade/reboot.sh"},
    {"/upgrade/system_upgrade_new.sh", "upgrade/system_upgrade_new.sh"},
    {"/upgrade/restore_default.sh", "upgrade/restore_default.sh"},
    {"/upgrade/setup_save.sh", "upgrade/setup_save.sh"},
    {"/etc/SETUP_set", "etc/SETUP_set"},
    {"set_outports", "usr/bin/set_outports"},
    {"/upgrade/testing/socket_recv_mips", "upgrade/testing/socket_recv_mips"},
    {"/upgrade/testing/socket_send_mips", "upgrade/testing/socket_send_mips"},
    {"/upgrade/check_usb.sh", "upgrade/check_usb.sh"},
    {"/upgrade/exif.sh", "upgrade/exif.sh"},
};

// A device tree holding the stand-ins; DEVICE_ROOT and PATH point at it
// while it lives.
class Tree {
 public:
  Tree() {
    std::string tmpl = testing::TempDir() + "/kv-firmware-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    root_ = tmpl;
    // root_ already exists, so the contents of the firmware folder land directly in it, without a
    // "firmware" level.
    fs::copy(fs::path(KV_SOURCE_DIR) / "firmware", root_, fs::copy_options::recursive);
    fs::create_directories(root_ / "tmp");
    const char* dr = std::getenv("DEVICE_ROOT");
    const char* path = std::getenv("PATH");
    oldRoot_ = dr ? dr : "";
    // Kept apart from the value, so that a variable set to an empty string is restored as such and
    // not unset.
    hadRoot_ = dr != nullptr;
    oldPath_ = path ? path : "/usr/bin:/bin";
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    // The tree's usr/bin goes first, so its programs win over host programs of the same name.
    setenv("PATH", ((root_ / "usr/bin").string() + ":" + oldPath_).c_str(), 1);
    unsetenv("SIM_TIME_SCALE");
    // Must follow the unsetenv, or a scale inherited from the environment could still be picked
    // up.
    kv::ReloadTimeScale();
  }
  ~Tree() {
    if (hadRoot_) setenv("DEVICE_ROOT", oldRoot_.c_str(), 1);
    else unsetenv("DEVICE_ROOT");
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Drops the leading slash, because joining an absolute path would discard root_: "/etc/SETUP"
  // must become root_/etc/SETUP. An empty path makes substr() throw.
  fs::path Path(const std::string& devicePath) const { return root_ / devicePath.substr(1); }
  bool Exists(const std::string& devicePath) const { return fs::exists(Path(devicePath)); }

  void Write(const std::string& devicePath, const std::string& text, bool exec = false) const {
    fs::path p = Path(devicePath);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    if (exec) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
  }
  // A missing file reads as empty, so Calls() answers an empty list when there is no log.
  std::string Read(const std::string& devicePath) const {
    std::ifstream in(Path(devicePath), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    std::istringstream in(Read("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Runs a stand-in as its callers do (by its name), or through a given
  // shell with its path in the tree.
  kv::RunResult Run(const StandIn& s, const std::vector<std::string>& args,
                    const std::vector<std::string>& shell = {}, kv::RunOptions o = {}) const {
    std::vector<std::string> argv = shell;
    // A shell opens the script itself and so needs its host path: with {"bash"}, suspend.sh runs
    // as bash root_/upgrade/suspend.sh.
    argv.push_back(shell.empty() ? s.called : (root_ / s.file).string());
    argv.insert(argv.end(), args.begin(), args.end());
    // Only a negative timeout is replaced, by 20 seconds; zero and above stay as the caller set
    // them.
    if (o.timeoutMs < 0) o.timeoutMs = 20000;
    return kv::Run(argv, o);
  }

 private:
  fs::path root_;
  std::string oldRoot_, oldPath_;
  bool hadRoot_ = false;
};

// Matches the calling name exactly, not the file in the tree, and throws on an unknown one.
inline const StandIn& Find(const char* called) {
  for (const StandIn& s : kStandIns) {
    if (std::string(s.called) == called) return s;
  }
  throw std::runtime_error(called);
}

}  // namespace standin_test
