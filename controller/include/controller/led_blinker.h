// The front LED's blinks: the LED client is started on a thread of its own,
// never waited for by the key path, and reaped once it has finished. (A
// start forks the whole program, which on a large process takes longer
// than a frame: the key and its drawing do not wait for that.)
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LedBlinker {
 public:
  LedBlinker() = default;
  ~LedBlinker();
  LedBlinker(const LedBlinker&) = delete;
  LedBlinker& operator=(const LedBlinker&) = delete;

  // Asks for one run of "/usr/bin/led_gpio_client PATTERN".
  void Blink(const char* pattern);
  // Started clients not reaped yet, and clients asked for and not started.
  size_t Pending();
  // Runs started so far.
  size_t Started();

 private:
  void Loop();
  void Reap();

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::string> requests_;
  std::vector<pid_t> running_;
  size_t started_ = 0;
  bool stop_ = false;
  std::thread thread_;
};
