/*
 * Runs a private Xvfb for as long as the object lives. The constructor starts the server with the
 * write end of a pipe, waits for the display number to arrive on the read end and turns it into
 * the display name; the destructor stops the server.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"

namespace kvbench {

namespace {

constexpr int kStartMs = 20000;  // the server's time to come up

// A line from `fd` within the time; "" when none came.
std::string ReadLine(int fd, int ms) {
  std::string line;
  // One deadline covers the whole line, not each byte: after 15000 of 20000 ms, poll gets only the
  // 5000 left.
  const std::uint64_t end = kv::MonotonicMillis() + static_cast<std::uint64_t>(ms);
  for (;;) {
    const std::uint64_t now = kv::MonotonicMillis();
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (now >= end || poll(&p, 1, static_cast<int>(end - now)) != 1 || read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

XDisplay::XDisplay() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    std::perror("idle_cpu: pipe");
    return;
  }
  kv::UniqueFd readEnd(ready[0]), writeEnd(ready[1]);
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.passFds = {writeEnd.Get()};
  // The server writes its display number once clients can connect.
  pid_ = kv::Start({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, o);
  // With this copy closed, a server that exits early ends the pipe and ReadLine returns at once
  // instead of waiting out kStartMs.
  writeEnd.Reset();
  if (pid_ < 0) {
    std::fprintf(stderr, "idle_cpu: cannot start Xvfb (package xvfb)\n");
    return;
  }
  const std::string number = ReadLine(readEnd.Get(), kStartMs);
  if (number.empty()) {
    std::fprintf(stderr, "idle_cpu: Xvfb did not come up\n");
    return;
  }
  name_ = ":" + number;
}

XDisplay::~XDisplay() {
  if (pid_ > 0 && kv::IsOwnChild(pid_)) kv::Stop(pid_, 2000);
}

}  // namespace kvbench
