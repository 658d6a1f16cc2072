/*
 * Runs a site script under Python with its output going to the list file and its errors to the
 * error file, both emptied first. The result tells only whether the process was started: a timeout
 * or a failing exit code still gives true, so the list itself has to show whether it is complete.
 * The error file can be printed afterwards, until the next run empties it.
 */
#include "feedsmith/site_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "feedsmith/list_converter.h"

namespace {

// The runner's exit code for a program that could not be executed.
constexpr int kExecFailedCode = 127;

std::int64_t ScaledMs(long long nominalMs) {
  return static_cast<std::int64_t>(kv::ScaledMicros(static_cast<std::uint64_t>(nominalMs) * 1000) / 1000);
}

}  // namespace

bool run_site_script(const char* script, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 2);
  argv.emplace_back("python");
  argv.push_back(kv::DevicePath(script));
  argv.insert(argv.end(), args.begin(), args.end());

  kv::RunOptions o;
  o.stdoutPath = kListPath;
  o.stderrPath = kErrorPath;
  o.stdoutTruncate = true;
  o.stderrTruncate = true;
  o.timeoutMs = ScaledMs(kScriptLimitMs);
  o.killGraceMs = ScaledMs(kScriptKillGraceMs);
  o.execFailureNotice = true;  // into the error file, shown below
  o.execFailureNoticeFd = 2;
  kv::RunResult r = kv::Run(argv, o);
  if (r.status.kind == kv::ExitStatus::Kind::NotStarted) {
    // With no process started, a list left in place could be taken for this run's result.
    unlink(kv::DevicePath(kListPath).c_str());
    return false;
  }
  if (r.status.kind == kv::ExitStatus::Kind::TimedOut) {
    std::printf("script (%s) timed out\n", script);
  }
  // A script that itself exits with 127 is reported the same way.
  if (r.status.kind == kv::ExitStatus::Kind::Exited && r.status.code == kExecFailedCode) {
    std::printf("script (%s) could not be run\n", script);
    print_error_block();
  }
  return true;
}

void print_error_block() {
  std::printf("------------error message---------------\n");
  std::fflush(stdout);
  kv::UniqueFd fd(open(kv::DevicePath(kErrorPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // If the file cannot be opened, the two rules are printed with nothing between them.
  if (fd) {
    char buf[4096];
    for (;;) {
      ssize_t n = read(fd.Get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
    }
  }
  std::printf("----------------------------------------\n");
}
