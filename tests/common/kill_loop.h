// Programs killed at seeded random moments: each run of a loop is started
// and sent SIGKILL (its whole session) after a delay drawn from the time
// one whole run takes, then the caller checks what the run left.
#pragma once

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"

namespace kvtest {

struct KillLoop {
  unsigned seed = 1;
  int runs = 200;
  // The command of run `i` (its inputs may be prepared by the callback).
  std::function<std::vector<std::string>(int i)> argv;
  kv::RunOptions options;
  // What run `i` left; an empty answer when it is sound, else the fault.
  std::function<std::string(int i)> check;

  // How the runs ended: the moments are drawn from the shortest whole run
  // seen, so most runs are killed.
  int killed = 0;
  int finished = 0;

  // The first fault, "" when every run left sound files.
  std::string Run() {
    std::mt19937 random(seed);
    std::int64_t window = WholeRunMicros();
    if (window < 0) return "the program did not run: " + argv(-1).front();
    for (int i = 0; i < runs; ++i) {
      const std::int64_t delay = std::uniform_int_distribution<std::int64_t>(0, window)(random);
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = kv::Start(argv(i), options);
      if (pid < 0) return "cannot start run " + std::to_string(i);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      kv::Signal(pid, SIGKILL);
      const kv::ExitStatus status = kv::Wait(pid);
      if (status.kind == kv::ExitStatus::Kind::Signaled) {
        ++killed;
      } else {
        // It ended first: later moments are drawn from this shorter run.
        ++finished;
        window = std::min(window, MicrosSince(start));
      }
      std::string fault = check(i);
      if (!fault.empty()) return "run " + std::to_string(i) + ": " + fault;
    }
    return "";
  }

 private:
  // One run to its end (argv(-1)), timed: the moments are drawn from it.
  std::int64_t WholeRunMicros() {
    const auto start = std::chrono::steady_clock::now();
    if (!kv::Run(argv(-1), options).status.Ok()) return -1;
    return MicrosSince(start);
  }
  static std::int64_t MicrosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

}  // namespace kvtest
