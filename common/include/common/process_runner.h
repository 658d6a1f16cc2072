// The one way the programs start other programs: fork and exec with an
// argument vector, never a shell. Redirections are opened by the runner
// (O_NOFOLLOW), the child gets a session of its own, /dev/null as standard
// input, default signal handling and no descriptor beyond 0-2 (and those it
// is handed). Only pids this process started can be waited on or signalled.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct RunOptions {
  // The file to execute; empty: argv[0]. A name with a "/" is a device path
  // (mapped onto DEVICE_ROOT), a bare name is looked up on PATH.
  std::string program;
  // Redirections; empty keeps the parent's descriptor. Paths are device
  // paths. "/dev/null" is allowed as a target.
  std::string stdinPath;            // empty: /dev/null
  std::string stdoutPath;
  std::string stderrPath;
  bool stdoutTruncate = true;       // false: append
  bool stderrTruncate = true;
  bool stderrToStdout = false;      // 2>&1 after the stdout redirection
  bool captureFirstLine = false;    // read standard output through a pipe
  std::size_t captureLimit = 255;   // bytes of the first line kept
  // Lines of standard output kept in RunResult::lines (each cut at
  // captureLimit bytes), when captureFirstLine is set; the rest is drained.
  std::size_t captureLines = 1;
  std::int64_t timeoutMs = -1;      // Run only: -1 waits without limit
  std::int64_t killGraceMs = 2000;  // after a time-out: SIGTERM, then SIGKILL
  // The child writes "Execve failure <errno>\n" to its standard output (or
  // to its standard error: descriptor 2) when the program cannot be
  // executed (it still ends with exit code 127).
  bool execFailureNotice = false;
  int execFailureNoticeFd = 1;
  // Descriptors of the caller the child gets as 3, 4, ... in this order (at
  // most kMaxPassedFds), for a helper that talks to its parent over them.
  std::vector<int> passFds;
  // The program is a file of the host (the simulation's own helpers), not of
  // the device: an absolute path is used as it stands.
  bool programOnHost = false;
};

constexpr std::size_t kMaxPassedFds = 8;

struct ExitStatus {
  enum class Kind { NotStarted, Exited, Signaled, TimedOut };
  Kind kind = Kind::NotStarted;
  int code = -1;    // exit code when Exited (127: the program could not run)
  int signal = 0;   // signal when Signaled or the one that ended a time-out
  int error = 0;    // errno when NotStarted

  bool Ok() const { return kind == Kind::Exited && code == 0; }
  std::string Describe() const;  // "exit 0", "signal 9", "timed out", ...
};

struct RunResult {
  ExitStatus status;
  std::string firstLine;  // without its line end, at most captureLimit bytes
  bool lineComplete = false;  // a line end was seen within the limit
  // The first captureLines lines, without their line ends; the last may be
  // incomplete.
  std::vector<std::string> lines;
};

// Runs a program and waits for it (and for its output when captured).
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts a program in the background. Answers its pid, or -1 with `error`
// set when it could not be started. The pid is answered only once the child
// has its own session; a program that cannot be executed still yields a pid
// that ends at once with exit code 127.
pid_t Start(const std::vector<std::string>& argv, const RunOptions& options = {},
            int* error = nullptr);

// Waits for a child this process started. timeoutMs -1: no limit; 0: poll.
// Kind::TimedOut means the child still runs (it is not signalled).
ExitStatus Wait(pid_t pid, std::int64_t timeoutMs = -1);

// Sends a signal to a child this process started and has not reaped yet
// (its whole session when `group`). False for any other pid.
bool Signal(pid_t pid, int sig, bool group = true);

// Stops a child: SIGTERM to its session, then SIGKILL after the grace time;
// reaps it. killWaitMs bounds the wait after SIGKILL (-1: no limit); a child
// still there then gives Kind::TimedOut and stays tracked.
ExitStatus Stop(pid_t pid, std::int64_t graceMs, std::int64_t killWaitMs = -1);

// True while `pid` is a child this process started and has not reaped.
bool IsOwnChild(pid_t pid);

// A value that a program would read as an option.
inline bool LooksLikeOption(const std::string& s) { return !s.empty() && s[0] == '-'; }

// Keeps the first line of a byte stream: feed chunks, then read the result.
class FirstLineCapture {
 public:
  explicit FirstLineCapture(std::size_t limit) : limit_(limit) {}
  void Feed(const char* data, std::size_t size);
  const std::string& Line() const { return line_; }
  bool Complete() const { return complete_; }
  bool Done() const { return complete_ || line_.size() >= limit_; }

 private:
  std::size_t limit_;
  std::string line_;
  bool complete_ = false;
};

// Keeps the first `count` lines of a byte stream, each cut at `limit` bytes.
class LinesCapture {
 public:
  LinesCapture(std::size_t limit, std::size_t count) : limit_(limit), count_(count) {}
  void Feed(const char* data, std::size_t size);
  // The lines seen; a last line without its end is included.
  std::vector<std::string> Lines() const;

 private:
  std::size_t limit_, count_;
  std::vector<std::string> done_;
  std::string partial_;
  bool started_ = false;
};

}  // namespace kv
