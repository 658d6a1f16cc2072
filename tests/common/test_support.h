// Small helpers shared by the tests of the programs: temporary trees,
// environment, files, the emulator prefix for starting the project's own
// programs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "common/time_scale.h"
#include <thread>
#include <vector>

namespace kvtest {

// Owns a fresh directory under /tmp and deletes it with its contents at the end of the scope.
// Copying is barred because two owners would delete the same tree. If the directory cannot be
// made, path() is empty.
class TempDir {
 public:
  explicit TempDir(const char* tag = "kv") {
    std::string pattern = std::string("/tmp/") + tag + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer that ends in a zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);  // links are not followed
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Joins with one slash, so rel is given without a leading one: "bin/tool" becomes the
  // directory's path followed by "/bin/tool".
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Sets (or unsets, with nullopt) a variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, since setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
    // The time scale is kept after it is first read, so it has to be dropped whenever the
    // environment changes; otherwise a scope that sets SIM_TIME_SCALE would have no effect.
    kv::ReloadTimeScale();
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
    kv::ReloadTimeScale();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  // Holds nullopt if the variable was not set, which differs from set but empty: the destructor
  // then unsets it.
  std::optional<std::string> old_;
};

// Reads to the end of the stream without asking for the size, which /proc reports as 0. A missing
// file gives "", the same as an empty one.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  // Looks at the link itself, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

inline void WriteFile(const std::string& path, const std::string& content, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    // The stream closes at the end of this block, before the file is made executable; Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  if (executable) {
    std::filesystem::permissions(path, std::filesystem::perms(0755));
  }
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  // A final line end adds no empty entry: "a\n" gives one line, "a\n\nb" gives three.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

inline int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const auto& l : Lines(text)) {
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  }
  return n;
}

// The emulator that runs the project's programs on the device's
// architecture ("" on the host), split into words.
inline std::vector<std::string> EmulatorPrefix() {
  // Stays empty when KV_TEST_EMULATOR is not defined, which is what UnderEmulator() tests.
  std::vector<std::string> words;
#ifdef KV_TEST_EMULATOR
  std::istringstream in(KV_TEST_EMULATOR);
  std::string w;
  while (in >> w) words.push_back(w);
#endif
  return words;
}

inline bool UnderEmulator() { return !EmulatorPrefix().empty(); }

struct ProcInfo {
  pid_t pid = 0;
  char state = '?';
  pid_t ppid = 0;
  pid_t pgrp = 0;
  pid_t session = 0;
  std::string cmdline;  // arguments joined by spaces
};

// Every process /proc lists (a snapshot).
inline std::vector<ProcInfo> Processes() {
  std::vector<ProcInfo> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    // Process directories have purely numeric names; /proc holds other entries too.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile("/proc/" + name + "/stat");
    const std::size_t close = stat.rfind(')');
    // A process can end between the listing and the read; its stat is then empty and it is
    // skipped.
    if (close == std::string::npos || close + 2 >= stat.size()) continue;
    ProcInfo p;
    p.pid = static_cast<pid_t>(std::stol(name));
    std::istringstream in(stat.substr(close + 2));
    long ppid = 0, pgrp = 0, session = 0;
    in >> p.state >> ppid >> pgrp >> session;
    p.ppid = static_cast<pid_t>(ppid);
    p.pgrp = static_cast<pid_t>(pgrp);
    p.session = static_cast<pid_t>(session);
    std::string cmd = ReadFile("/proc/" + name + "/cmdline");
    for (char& c : cmd) {
      if (c == '\0') c = ' ';
    }
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    p.cmdline = cmd;
    out.push_back(p);
  }
  return out;
}

// Live (not zombie) processes of a process group or session.
inline int LiveInGroup(pid_t pgrp) {
  int n = 0;
  for (const auto& p : Processes()) {
    // The session is compared too, so a process that moved to another group within the session
    // still counts.
    if ((p.pgrp == pgrp || p.session == pgrp) && p.state != 'Z') ++n;
  }
  return n;
}

// Polls until `done` or the time is up.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
                    std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is tested before the time, so it runs at least once even with a limit of 0,
    // and once more after the last sleep. The call can therefore overrun the limit by about one
    // step.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace kvtest
