// A network namespace of the calling (child) process alone, with lo up and,
// when asked, the multicast route on lo, so group joins stay inside it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/process_runner.h"

namespace streamsource_test {

inline bool WriteFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

inline bool RunQuiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 20000;
  return kv::Run(argv, o).status.Ok();
}

// Root: a new network namespace. Otherwise a user namespace with it
// (not available under qemu-user). False when neither can be made.
inline bool EnterPrivateNetwork(bool multicastRoute) {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNET) != 0) return false;
  } else {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  if (!RunQuiet({"ip", "link", "set", "lo", "up"})) return false;
  return !multicastRoute || RunQuiet({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"});
}

// Whether a private network can be made here (tried in a throw-away child).
inline bool PrivateNetworkAvailable() {
  static const bool available = [] {
    pid_t pid = fork();
    if (pid == 0) _exit(EnterPrivateNetwork(true) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

constexpr const char* kNoPrivateNetwork =
    "no network namespace can be made here (needs root, or user namespaces outside qemu-user)";

// Descriptors this process has open.
inline int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    --n;  // the directory's own descriptor
  }
  return n;
}

}  // namespace streamsource_test
