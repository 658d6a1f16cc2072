// Runs a case in a forked child: its standard output and error go to
// /dev/null until the case calls Begin(), then to files the parent reads.
// The case answers a text of notes (results, counts) for the parent to check.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace streamsource_test {

struct ChildResult {
  std::string out;
  std::string err;
  std::string notes;
  int status = -1;  // exit code, -1 when the child did not exit normally
};

class Capture {
 public:
  explicit Capture(const std::string& dir) : dir_(dir) {}
  // From here on stdout and stderr are recorded.
  void Begin() const {
    std::fflush(stdout);
    std::fflush(stderr);
    Redirect(STDOUT_FILENO, dir_ + "/out");
    Redirect(STDERR_FILENO, dir_ + "/err");
  }
  static void Redirect(int target, const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) _exit(90);
    dup2(fd, target);
    close(fd);
  }

 private:
  std::string dir_;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ChildResult InChild(const std::function<std::string(const Capture&)>& body) {
  char dir[] = "/tmp/streamsource-child-XXXXXX";
  ChildResult r;
  if (!mkdtemp(dir)) return r;
  std::string d = dir;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    Capture::Redirect(STDOUT_FILENO, "/dev/null");
    Capture::Redirect(STDERR_FILENO, "/dev/null");
    std::string notes = body(Capture(d));
    std::fflush(stdout);
    std::fflush(stderr);
    std::ofstream(d + "/notes") << notes;
    _exit(0);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadWhole(d + "/out");
  r.err = ReadWhole(d + "/err");
  r.notes = ReadWhole(d + "/notes");
  for (const char* f : {"/out", "/err", "/notes"}) std::remove((d + f).c_str());
  rmdir(dir);
  return r;
}

}  // namespace streamsource_test
