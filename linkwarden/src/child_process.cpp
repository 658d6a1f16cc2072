#include "linkwarden/child_process.h"

#include <dirent.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "common/time_scale.h"
#include "linkwarden/messages.h"

pid_t run_program(const char* path, const char* const* args, int count) {
  lw_print("run program called for %s\n", path);
  std::vector<std::string> argv;
  argv.reserve(static_cast<std::size_t>(count) + 1);
  argv.emplace_back(path);
  for (int i = 0; i < count; ++i) argv.emplace_back(args[i]);
  kv::RunOptions o;
  o.stdinPath = "/dev/null";
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.execFailureNotice = true;
  pid_t pid = kv::Start(argv, o);
  if (pid < 0) return -1;
  lw_print("run program pid is %d\n", static_cast<int>(pid));
  return pid;
}

namespace {

constexpr auto kGroupPoll = std::chrono::milliseconds(10);

// A process of the group that has not ended: ended ones waiting for their
// reaper do not count. "/proc/<pid>/stat" reads "pid (name) state ppid
// pgrp ...", the name may hold spaces and ')'.
bool GroupHasLiveMember(pid_t pgrp) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool live = false;
  while (const dirent* e = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = 0, group = 0;
    if (rest >> state >> parent >> group && group == pgrp && state != 'Z') {
      live = true;
      break;
    }
  }
  ::closedir(proc);
  return live;
}

// What is left of the ended leader's group: a child forked just as the TERM
// went out never got it. The group's id stays theirs while one is left, so
// it names no other process. TERM, then KILL after the grace.
void EndGroupLeftovers(pid_t leader, std::int64_t graceMs) {
  if (!GroupHasLiveMember(leader)) return;
  ::kill(-leader, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (GroupHasLiveMember(leader) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kGroupPoll);
  ::kill(-leader, SIGKILL);
}

}  // namespace

int terminate_process(pid_t pid) {
  lw_print("call to terminate pid %d\n", static_cast<int>(pid));
  const int result = kv::Signal(pid, SIGTERM, true) ? 0 : -1;
  lw_print("kill result %d\n", result);
  if (result != 0) return -1;
  lw_print("waiting for death of process...\n");
  const auto graceMs = static_cast<std::int64_t>(kv::ScaledMicros(kTerminateGraceMs * 1000) / 1000);
  kv::ExitStatus st = kv::Wait(pid, graceMs);
  if (st.kind == kv::ExitStatus::Kind::TimedOut) {
    // It ignores SIGTERM: the whole group goes, and is reaped.
    kv::Signal(pid, SIGKILL, true);
    st = kv::Wait(pid, graceMs);
    if (st.kind == kv::ExitStatus::Kind::TimedOut) return -1;
  }
  EndGroupLeftovers(pid, graceMs);
  return 0;
}

ChildCheck check_child(pid_t pid) {
  ChildCheck c{false, false, 0};
  kv::ExitStatus st = kv::Wait(pid, 0);
  if (st.kind == kv::ExitStatus::Kind::TimedOut) {
    c.running = true;
  } else if (st.kind == kv::ExitStatus::Kind::Exited) {
    c.exited = true;
    c.exit_code = st.code;
  }
  return c;
}
