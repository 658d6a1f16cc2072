#include "linkwarden/child_process.h"

#include <signal.h>

#include <string>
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

int terminate_process(pid_t pid) {
  lw_print("call to terminate pid %d\n", static_cast<int>(pid));
  const int result = kv::Signal(pid, SIGTERM, true) ? 0 : -1;
  lw_print("kill result %d\n", result);
  if (result != 0) return -1;
  lw_print("waiting for death of process...\n");
  const auto graceMs = static_cast<std::int64_t>(kv::ScaledMicros(kTerminateGraceMs * 1000) / 1000);
  kv::ExitStatus st = kv::Wait(pid, graceMs);
  if (st.kind != kv::ExitStatus::Kind::TimedOut) return 0;
  // It ignores SIGTERM: the whole group goes, and is reaped.
  kv::Signal(pid, SIGKILL, true);
  st = kv::Wait(pid, graceMs);
  return st.kind == kv::ExitStatus::Kind::TimedOut ? -1 : 0;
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
