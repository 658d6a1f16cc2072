/*
 * Builds a throwaway device root in a temporary directory, runs the kelvaro binary inside it as a
 * child process, and gathers what it prints so that tests can wait for text. The child talks
 * through a pseudo-terminal or a pair of pipes, and a reader thread appends its output to one
 * buffer, waking waiters on each chunk and at the end. That buffer and its end flag are shared
 * between threads, so they are touched under the lock. The tree has to outlive the run, since the
 * child's working directory lies in it.
 */
#include "kelvaro_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Empty pieces are dropped: "a  b" split at a space gives "a" and "b", and an empty string gives
// no pieces.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

// With an empty prefix the binary itself becomes the first word. The prefix is split at spaces
// with no quoting, so none of its words can hold a space.
std::vector<std::string> KelvaroCommand(const std::vector<std::string>& args) {
  std::vector<std::string> cmd = Split(KV_EMULATOR_PREFIX, ' ');
  cmd.push_back(KV_KELVARO_BIN);
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

DeviceTree::DeviceTree() {
  std::string tmpl = testing::TempDir() + "/kelvaro-root-XXXXXX";
  // mkdtemp replaces the X's in place, so the final name is known only after the call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
  const fs::path src(KV_SOURCE_DIR);
  fs::copy(src / "firmware", root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(fs::path(root_) / "gui");
  fs::copy(src / "assets" / "gui", fs::path(root_) / "gui", fs::copy_options::recursive);
  fs::create_directories(fs::path(root_) / "tmp");
  fs::create_directories(fs::path(root_) / "media" / "sample");
  fs::create_directories(fs::path(root_) / "etc");
  // The locale files as on the device: /language/<LANG>, with
  // /etc/kelvaro_locale the link a language switch re-points.
  fs::copy(src / "assets" / "language", fs::path(root_) / "language", fs::copy_options::recursive);
  // The relative target resolves from etc/ and so stays inside this tree; an absolute one would
  // lead to the host's /language.
  fs::create_directory_symlink("../language/EN", fs::path(root_) / "etc" / "kelvaro_locale");
  // The settings as a fresh device holds them.
  fs::copy_file(fs::path(root_) / "etc" / "SETUP.default", fs::path(root_) / "etc" / "SETUP",
                fs::copy_options::overwrite_existing);
}

DeviceTree::~DeviceTree() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void DeviceTree::WriteFile(const std::string& devicePath, const std::string& text, bool executable) const {
  fs::path p = Path(devicePath);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  // This replaces the mode instead of adding to it: the file ends up as 0750.
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// A missing file reads as an empty string, so Calls() finds nothing before the log exists.
std::string DeviceTree::ReadFile(const std::string& devicePath) const {
  std::ifstream in(Path(devicePath), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> DeviceTree::Calls(const std::string& program) const {
  std::vector<std::string> out;
  std::istringstream lines(ReadFile("/tmp/firmware-calls.log"));
  std::string line;
  while (std::getline(lines, line)) {
    // Matches anywhere in the line, so a call that only names the program in an argument counts
    // too.
    if (line.find(program) != std::string::npos) out.push_back(line);
  }
  return out;
}

KelvaroRun::KelvaroRun(const DeviceTree& tree, std::vector<std::string> args, Input input,
                       std::map<std::string, std::string> env) {
  std::vector<std::string> cmd = KelvaroCommand(args);
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    // Cut at the first '=', so a value may itself contain '='.
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars["DEVICE_ROOT"] = tree.Root();
  vars["PATH"] = tree.Root() + "/usr/bin:" + vars["PATH"];
  vars.erase("SIM_FAIL");
  vars.erase("SIM_TRACE");
  // Applied last, so a test can override anything above, including the two variables just dropped.
  for (auto& [k, v] : env) vars[k] = v;
  int outPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  int slave = -1;
  if (input == Input::Terminal) {
    // O_NOCTTY keeps the terminal from becoming the test's own. O_CLOEXEC leaves the child only
    // the dup2 copies, which do not inherit the flag.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("pty");
    slavePath_ = ptsname(master_);
    slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error("pty slave");
  } else {
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  // The stand-ins may want the terminal too.
  if (!slavePath_.empty()) vars["KV_TEST_TTY"] = slavePath_;
  std::vector<std::string> envStrings;
  for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);

  // These point into cmd and envStrings, which must stay unchanged until the exec. All of it is
  // built before the fork, so the child needs no allocation.
  std::vector<char*> argv, envp;
  for (auto& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = tree.Root();

  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY.
    setsid();
    if (input == Input::Terminal) {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
    } else {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      dup2(outPipe[1], 2);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The lookup of argv[0] uses this process's PATH; the one in envp acts on what kelvaro starts.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (input == Input::Terminal) {
    // While this copy stayed open, the reader would never see the terminal end.
    close(slave);
    input_ = dup(master_);
    reader_ = std::thread([this] { ReadLoop(master_); });
  } else {
    close(outPipe[1]);
    close(inPipe[0]);
    input_ = inPipe[1];
    int readFd = outPipe[0];
    reader_ = std::thread([this, readFd] {
      ReadLoop(readFd);
      close(readFd);
    });
  }
}

void KelvaroRun::ReadLoop(int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EOF, or EIO on a terminal whose last user left
    std::lock_guard<std::mutex> g(lock_);
    output_.append(buf, static_cast<size_t>(n));
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> g(lock_);
  ended_ = true;
  changed_.notify_all();
}

KelvaroRun::~KelvaroRun() {
  // A status of -1 means the child has not been reaped yet.
  if (status_ == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitExit(std::chrono::seconds(10));
  }
  if (input_ >= 0) close(input_);
  // The reader ends at end of file, or with EIO on the terminal once every
  // user of its slave side is gone.
  if (reader_.joinable()) reader_.join();
  // Closed only after the join, because the reader reads from this descriptor.
  if (master_ >= 0) close(master_);
}

// Returns the offset just past the match, to be passed as `from` of the next wait: a 3-character
// text found at 10 gives 13. It gives up early once the output has ended.
size_t KelvaroRun::WaitFor(const std::string& text, std::chrono::milliseconds timeout, size_t from) {
  std::unique_lock<std::mutex> g(lock_);
  size_t at = std::string::npos;
  changed_.wait_for(g, timeout, [&] {
    at = output_.find(text, from);
    return at != std::string::npos || ended_;
  });
  at = output_.find(text, from);
  return at == std::string::npos ? at : at + text.size();
}

void KelvaroRun::Type(const std::string& bytes) {
  if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "write to kelvaro failed";
  }
}

void KelvaroRun::Signal(int sig) { kill(pid_, sig); }

// Polls every 10 ms and returns -1 on timeout. A child killed by a signal gives 128 plus its
// number, so SIGKILL (9) gives 137. The result is kept, as a child can be reaped only once.
int KelvaroRun::WaitExit(std::chrono::milliseconds timeout) {
  if (status_ != -1) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int ws = 0;
    pid_t r = waitpid(pid_, &ws, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
      // The output is whole once the reader saw its end.
      std::unique_lock<std::mutex> g(lock_);
      changed_.wait_for(g, std::chrono::seconds(5), [&] { return ended_; });
      return status_;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string KelvaroRun::Output() {
  std::lock_guard<std::mutex> g(lock_);
  return output_;
}

size_t KelvaroRun::Count(const std::string& text) {
  // Counts in a copy, so the reader is not held up; matches do not overlap.
  std::string out = Output();
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
  return n;
}
