#include "common/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/time_scale.h"

namespace kv {

namespace {

std::mutex g_childrenLock;
std::set<pid_t> g_children;

void Track(pid_t pid) {
  std::lock_guard<std::mutex> g(g_childrenLock);
  g_children.insert(pid);
}

void Forget(pid_t pid) {
  std::lock_guard<std::mutex> g(g_childrenLock);
  g_children.erase(pid);
}

// A bare name is searched on PATH; anything with a "/" is a device path,
// or a host path where the program is the host's.
std::string ResolveProgram(const std::string& name, bool onHost) {
  if (name.find('/') != std::string::npos) return onHost ? name : DevicePath(name);
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;  // exec fails with ENOENT: exit code 127
}

int OpenRedirect(const std::string& devicePath, int flags) {
  std::string mapped = DevicePath(devicePath);
  // /dev/null is a device node of the host, never mapped.
  if (devicePath == "/dev/null") mapped = "/dev/null";
  return open(mapped.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
}

ExitStatus Decode(int wstatus) {
  ExitStatus st;
  if (WIFEXITED(wstatus)) {
    st.kind = ExitStatus::Kind::Exited;
    st.code = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    st.kind = ExitStatus::Kind::Signaled;
    st.signal = WTERMSIG(wstatus);
  }
  return st;
}

// Closes the open descriptors from `low` to `high` listed in /proc/self/fd.
// Async-signal-safe (raw getdents64, no allocation). False without /proc.
bool CloseListed(int low, int high) {
  int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(8) char buf[1024];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off + 19 < n;) {
      unsigned short reclen = 0;
      std::memcpy(&reclen, buf + off + 16, sizeof reclen);
      if (reclen == 0 || off + reclen > n) break;
      const char* name = buf + off + 19;
      long fd = 0;
      bool digits = *name != '\0';
      for (const char* c = name; *c && c < buf + off + reclen; ++c) {
        if (*c < '0' || *c > '9' || fd > 0x7fffffff / 10) {
          digits = false;
          break;
        }
        fd = fd * 10 + (*c - '0');
      }
      if (digits && fd != dir && fd >= low && fd <= high) close(static_cast<int>(fd));
      off += reclen;
    }
  }
  close(dir);
  return true;
}

// Closes every descriptor from `low` to `high`.
void CloseRange(int low, int high) {
  if (low > high) return;
  if (close_range(static_cast<unsigned>(low), static_cast<unsigned>(high), 0) == 0) return;
  // Kernels or emulators without close_range: the descriptors /proc lists,
  // else those below the open-files limit.
  if (CloseListed(low, high)) return;
  rlimit rl{};
  long max = 1024;
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    max = static_cast<long>(rl.rlim_cur);
  }
  if (max > 65536) max = 65536;
  for (long fd = low; fd <= high && fd < max; ++fd) close(static_cast<int>(fd));
}

// "Execve failure <errno>\n" on descriptor `fd` (async-signal-safe).
void ExecFailureNotice(int error, int fd) {
  char text[40] = "Execve failure ";
  std::size_t len = std::strlen(text);
  char digits[12];
  std::size_t nd = 0;
  unsigned value = error < 0 ? 0u : static_cast<unsigned>(error);
  do {
    digits[nd++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && nd < sizeof digits);
  while (nd > 0) text[len++] = digits[--nd];
  text[len++] = '\n';
  (void)!write(fd, text, len);
}

// Moves a descriptor out of the way of 0-2 and the handed-on ones
// (async-signal-safe).
int Lift(int fd, int flags, int low) { return fd < 0 ? -1 : fcntl(fd, flags, low); }

// The descriptors a child is handed, as 3, 4, ...
struct PassedFds {
  const int* fds;
  int count;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* file, char* const* argv, int in, int out,
                            int err, bool errToOut, int statusFd, int noticeFd, PassedFds passed) {
  setsid();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The parent may run with 0-2 closed: lift every source above them and
  // the handed-on places first.
  const int firstFree = 3 + passed.count;
  const int low = firstFree > 10 ? firstFree : 10;
  statusFd = Lift(statusFd, F_DUPFD_CLOEXEC, low);
  in = Lift(in, F_DUPFD, low);
  out = Lift(out, F_DUPFD, low);
  err = Lift(err, F_DUPFD, low);
  int lifted[kMaxPassedFds];
  for (int i = 0; i < passed.count; ++i) lifted[i] = Lift(passed.fds[i], F_DUPFD, low);
  if (in >= 0) dup2(in, 0);
  if (out >= 0) dup2(out, 1);
  if (err >= 0) dup2(err, 2);
  if (errToOut) dup2(1, 2);
  for (int i = 0; i < passed.count; ++i) dup2(lifted[i], 3 + i);
  // Keep only 0-2, the handed-on ones and the status pipe, which closes
  // itself on exec.
  CloseRange(firstFree, statusFd - 1);
  CloseRange(statusFd + 1, 0x7fffffff);
  char ok = 0;
  (void)!write(statusFd, &ok, 1);  // session made: the parent may go on
  execv(file, argv);
  if (noticeFd >= 0) ExecFailureNotice(errno, noticeFd);
  _exit(127);
}

}  // namespace

std::string ExitStatus::Describe() const {
  switch (kind) {
    case Kind::NotStarted: return std::string("not started: ") + std::strerror(error);
    case Kind::Exited: return "exit " + std::to_string(code);
    case Kind::Signaled: return "signal " + std::to_string(signal);
    case Kind::TimedOut: return "timed out";
  }
  return "?";
}

void FirstLineCapture::Feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size && !Done(); ++i) {
    if (data[i] == '\n') {
      complete_ = true;
    } else {
      line_ += data[i];
    }
  }
}

void LinesCapture::Feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size && done_.size() < count_; ++i) {
    if (data[i] == '\n') {
      done_.push_back(std::move(partial_));
      partial_.clear();
      started_ = false;
      continue;
    }
    started_ = true;
    if (partial_.size() < limit_) partial_ += data[i];
  }
}

std::vector<std::string> LinesCapture::Lines() const {
  std::vector<std::string> lines = done_;
  if (started_ && lines.size() < count_) lines.push_back(partial_);
  return lines;
}

namespace {

pid_t StartWithPipe(const std::vector<std::string>& argv, const RunOptions& o,
                    int* error, UniqueFd* captureRead) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return static_cast<pid_t>(-1);
  };
  if (argv.empty() || o.passFds.size() > kMaxPassedFds) return fail(EINVAL);
  for (int fd : o.passFds) {
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) return fail(EBADF);
  }
  std::string file = ResolveProgram(o.program.empty() ? argv[0] : o.program, o.programOnHost);

  UniqueFd in(OpenRedirect(o.stdinPath.empty() ? "/dev/null" : o.stdinPath, O_RDONLY));
  if (!in) return fail(errno);
  UniqueFd out, err;
  if (o.captureFirstLine) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return fail(errno);
    captureRead->Reset(p[0]);
    out.Reset(p[1]);
  } else if (!o.stdoutPath.empty()) {
    out.Reset(OpenRedirect(o.stdoutPath,
                           O_WRONLY | O_CREAT | (o.stdoutTruncate ? O_TRUNC : O_APPEND)));
    if (!out) return fail(errno);
  }
  if (!o.stderrPath.empty()) {
    err.Reset(OpenRedirect(o.stderrPath,
                           O_WRONLY | O_CREAT | (o.stderrTruncate ? O_TRUNC : O_APPEND)));
    if (!err) return fail(errno);
  }
  int sp[2];
  if (pipe2(sp, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd statusRead(sp[0]), statusWrite(sp[1]);

  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  // vfork: the child shares the parent's memory until it execs or exits,
  // so a large parent (the OSD surfaces) is not copied page by page for
  // every program it starts. The child only makes async-signal-safe calls
  // on descriptors and its own signal state, and never returns. Every
  // signal stays blocked until the child has reset its handlers, so none of
  // the parent's handlers runs on the shared memory.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = vfork();
  if (pid == 0) {
    ExecChild(file.c_str(), cargv.data(), in.Get(), out.Get(), err.Get(),
              o.stderrToStdout, statusWrite.Get(), o.execFailureNotice ? o.execFailureNoticeFd : -1,
              PassedFds{o.passFds.data(), static_cast<int>(o.passFds.size())});
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return fail(forkError);
  Track(pid);
  statusWrite.Reset();
  // One byte once the child has its session; end of file on exec.
  char b;
  while (read(statusRead.Get(), &b, 1) < 0 && errno == EINTR) {
  }
  return pid;
}

// Sleeps until a child ends or a time has passed: on a pidfd, which becomes
// readable when the child ends; where the kernel (or an emulator) has no
// pidfd_open, in short pauses, without SIGCHLD, whose handler is the
// program's own business.
class ExitWatch {
 public:
  explicit ExitWatch(pid_t pid) {
    if (pid > 0) fd_.Reset(OpenPidFd(pid));
  }

  void Sleep(std::uint64_t maxUs) {
    if (fd_) {
      pollfd p{fd_.Get(), POLLIN, 0};
      timespec ts{static_cast<time_t>(maxUs / 1000000u), static_cast<long>(maxUs % 1000000u) * 1000};
      const int r = ppoll(&p, 1, &ts, nullptr);
      // Readable for good once the child ended: should the status not be
      // there yet, pauses take over rather than a busy loop.
      if (r > 0) fd_.Reset();
      if (r >= 0 || errno == EINTR) return;
      fd_.Reset();
    }
    usleep(static_cast<useconds_t>(std::min<std::uint64_t>(maxUs, pauseUs_)));
    pauseUs_ = std::min(pauseUs_ * 2, kMaxPauseUs);
  }

 private:
  static constexpr std::uint64_t kMaxPauseUs = 4000;

  static int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    static std::atomic<bool> missing{false};
    if (missing.load(std::memory_order_relaxed)) return -1;
    const long fd = syscall(SYS_pidfd_open, pid, 0);  // close-on-exec
    if (fd < 0 && errno == ENOSYS) missing.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
  }

  UniqueFd fd_;
  std::uint64_t pauseUs_ = 250;
};

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const RunOptions& options, int* error) {
  RunOptions o = options;
  o.captureFirstLine = false;
  UniqueFd unused;
  return StartWithPipe(argv, o, error, &unused);
}

bool IsOwnChild(pid_t pid) {
  std::lock_guard<std::mutex> g(g_childrenLock);
  return pid > 0 && g_children.count(pid) != 0;
}

ExitStatus Wait(pid_t pid, std::int64_t timeoutMs) {
  ExitStatus st;
  if (!IsOwnChild(pid)) {
    st.error = ECHILD;
    return st;
  }
  // In microseconds, so that a time-out never ends before its time.
  const std::uint64_t deadline =
      MonotonicMicros() + (timeoutMs > 0 ? static_cast<std::uint64_t>(timeoutMs) * 1000u : 0);
  ExitWatch watch(timeoutMs > 0 ? pid : -1);
  for (;;) {
    int ws = 0;
    pid_t r = waitpid(pid, &ws, timeoutMs < 0 ? 0 : WNOHANG);
    if (r == pid) {
      Forget(pid);
      return Decode(ws);
    }
    if (r < 0 && errno != EINTR) {
      Forget(pid);
      st.error = errno;
      return st;
    }
    if (r == 0) {
      const std::uint64_t now = MonotonicMicros();
      if (now >= deadline) {
        st.kind = ExitStatus::Kind::TimedOut;
        return st;
      }
      watch.Sleep(deadline - now);
    }
  }
}

bool Signal(pid_t pid, int sig, bool group) {
  if (!IsOwnChild(pid)) return false;
  return kill(group ? -pid : pid, sig) == 0 || kill(pid, sig) == 0;
}

ExitStatus Stop(pid_t pid, std::int64_t graceMs, std::int64_t killWaitMs) {
  if (!IsOwnChild(pid)) return Wait(pid, 0);
  Signal(pid, SIGTERM);
  ExitStatus st = Wait(pid, graceMs);
  if (st.kind == ExitStatus::Kind::TimedOut) {
    Signal(pid, SIGKILL);
    st = Wait(pid, killWaitMs);
  }
  return st;
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult res;
  UniqueFd capture;
  int error = 0;
  pid_t pid = StartWithPipe(argv, options, &error, &capture);
  if (pid < 0) {
    res.status.error = error;
    return res;
  }
  const bool limited = options.timeoutMs >= 0;
  const std::uint64_t deadline = MonotonicMicros() + (limited ? static_cast<std::uint64_t>(options.timeoutMs) * 1000u : 0);
  // Milliseconds to the deadline, rounded up.
  auto msLeft = [deadline] {
    const std::uint64_t now = MonotonicMicros();
    return now >= deadline ? std::int64_t{0} : static_cast<std::int64_t>((deadline - now + 999u) / 1000u);
  };
  FirstLineCapture line(options.captureLimit);
  LinesCapture lines(options.captureLimit, options.captureLines);
  // Drain the whole output so the child never blocks on a full pipe.
  while (capture) {
    int waitMs = -1;
    if (limited) waitMs = static_cast<int>(std::min<std::int64_t>(msLeft(), INT32_MAX));
    pollfd p{capture.Get(), POLLIN, 0};
    int r = poll(&p, 1, waitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) break;  // time-out
    char buf[512];
    ssize_t n = read(capture.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) capture.Reset();
    else {
      line.Feed(buf, static_cast<std::size_t>(n));
      lines.Feed(buf, static_cast<std::size_t>(n));
    }
  }
  res.firstLine = line.Line();
  res.lineComplete = line.Complete();
  res.lines = lines.Lines();
  std::int64_t left = -1;
  if (limited) left = msLeft();
  res.status = Wait(pid, left);
  if (res.status.kind == ExitStatus::Kind::TimedOut) {
    ExitStatus killed = Stop(pid, options.killGraceMs);
    res.status.kind = ExitStatus::Kind::TimedOut;
    res.status.signal = killed.signal;
  }
  return res;
}

}  // namespace kv
