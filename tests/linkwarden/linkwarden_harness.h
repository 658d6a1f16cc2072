// A device tree with linkwarden's stand-ins, and the daemon started in it
// (through the emulator on the device's architecture).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_runner.h"
#include "test_support.h"

class LinkwardenTree {
 public:
  explicit LinkwardenTree(const char* scale = "0.05")
      : env_("DEVICE_ROOT", dir_.path()), scale_("SIM_TIME_SCALE", std::string(scale)) {
    kv::RunResult r = kv::Run({"sh", KV_SOURCE_DIR "/firmware/linkwarden/install.sh", dir_.path()});
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(KV_LINKWARDEN, dir_ / "bin/linkwarden");
  }
  ~LinkwardenTree() { Stop(); }
  LinkwardenTree(const LinkwardenTree&) = delete;
  LinkwardenTree& operator=(const LinkwardenTree&) = delete;

  const std::string& root() const { return dir_.path(); }
  std::string operator/(const std::string& rel) const { return dir_ / rel; }

  void Control(const std::string& name, const std::string& lines) {
    kvtest::WriteFile(dir_ / ("standin/" + name + ".ctl"), lines);
  }
  std::string Log(const std::string& name) const {
    return kvtest::ReadFile(dir_ / ("standin/" + name + ".log"));
  }
  int Starts(const std::string& name) const { return kvtest::CountLines(Log(name), "start"); }
  std::string Out() const { return kvtest::ReadFile(dir_ / "lw.out"); }
  std::string Err() const { return kvtest::ReadFile(dir_ / "lw.err"); }
  int Entered(const char* state) const {
    return kvtest::CountLines(Out(), std::string("Entering state:  ") + state);
  }

  // The daemon's command line; `prefix` goes first (ip netns exec ...).
  std::vector<std::string> Argv(const std::vector<std::string>& args,
                                const std::vector<std::string>& prefix = {}) const {
    std::vector<std::string> argv = prefix;
    std::vector<std::string> emu = kvtest::EmulatorPrefix();
    argv.insert(argv.end(), emu.begin(), emu.end());
    // Argument 0 is a device path when it comes first, a host path otherwise.
    argv.push_back(argv.empty() ? "/bin/linkwarden" : dir_ / "bin/linkwarden");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    kv::RunOptions o;
    o.stdoutPath = "/lw.out";
    o.stderrPath = "/lw.err";
    pid_ = kv::Start(Argv(args, prefix), o);
    return pid_;
  }

  bool WaitOut(const std::string& text, int count = 1, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return kvtest::WaitFor([&] { return kvtest::CountLines(Out(), text) >= count; }, limit);
  }

  // SIGTERM, then the daemon's exit status (bounded).
  kv::ExitStatus Stop() {
    kv::ExitStatus st;
    if (pid_ > 0 && kv::IsOwnChild(pid_)) {
      kv::Signal(pid_, SIGTERM, false);
      st = kv::Wait(pid_, 20000);
      if (st.kind == kv::ExitStatus::Kind::TimedOut) st = kv::Stop(pid_, 0, 5000);
    }
    pid_ = -1;
    return st;
  }
  pid_t pid() const { return pid_; }

  // Zombie children of the daemon.
  int Zombies() const {
    int n = 0;
    for (const auto& p : kvtest::Processes()) {
      if (p.ppid == pid_ && p.state == 'Z') ++n;
    }
    return n;
  }
  // Live processes whose command line mentions `word` (the stand-ins and
  // real programs carry the tree's path or the test's interface).
  static int Live(const std::string& word) {
    int n = 0;
    for (const auto& p : kvtest::Processes()) {
      if (p.state != 'Z' && p.cmdline.find(word) != std::string::npos &&
          p.cmdline.find("linkwarden_") == std::string::npos) {
        ++n;
      }
    }
    return n;
  }

 private:
  kvtest::TempDir dir_{"kv-lw"};
  kvtest::ScopedEnv env_;
  kvtest::ScopedEnv scale_;
  pid_t pid_ = -1;
};
