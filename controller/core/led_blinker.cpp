/*
 * Starts one client process per blink request without holding up the caller. Blink queues the
 * pattern and starts the thread on first use; Loop takes requests in order, and Reap collects
 * clients that have ended. lock_ guards the queue, the running clients and the stop flag.
 */
#include "controller/led_blinker.h"

#include <chrono>

#include "common/process_runner.h"

namespace {

constexpr const char* kLedClient = "/usr/bin/led_gpio_client";
// Finished clients are reaped at least this often.
constexpr auto kReapInterval = std::chrono::milliseconds(500);
// When the controller goes, the last clients get this long to finish.
constexpr std::int64_t kLastWaitMs = 2000;

}  // namespace

LedBlinker::~LedBlinker() {
  {
    std::lock_guard<std::mutex> l(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  // After the join no other thread touches running_, so it is read without the lock. Requests
  // still queued are dropped.
  if (thread_.joinable()) thread_.join();
  for (pid_t pid : running_) kv::Wait(pid, kLastWaitMs);
}

void LedBlinker::Blink(const char* pattern) {
  {
    std::lock_guard<std::mutex> l(lock_);
    requests_.emplace_back(pattern);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }
  wake_.notify_one();
}

size_t LedBlinker::Pending() {
  std::lock_guard<std::mutex> l(lock_);
  return running_.size() + requests_.size();
}

size_t LedBlinker::Started() {
  std::lock_guard<std::mutex> l(lock_);
  return started_;
}

// Called with lock_ held.
void LedBlinker::Reap() {
  for (size_t i = 0; i < running_.size();) {
    // A wait of 0 only polls. After an erase the next client sits at i, so i stays.
    if (kv::Wait(running_[i], 0).kind != kv::ExitStatus::Kind::TimedOut) {
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void LedBlinker::Loop() {
  std::unique_lock<std::mutex> l(lock_);
  while (!stop_) {
    Reap();
    if (requests_.empty()) {
      wake_.wait_for(l, kReapInterval);
      continue;
    }
    const std::string pattern = requests_.front();
    requests_.erase(requests_.begin());
    l.unlock();
    const pid_t pid = kv::Start({kLedClient, pattern});
    l.lock();
    ++started_;
    if (pid > 0) running_.push_back(pid);
  }
}
