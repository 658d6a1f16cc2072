// Shared pieces of the frame's unit tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "controller/gui_controller.h"

// Replaces standard input by the read end of a pipe for the object's life.
class StdinPipe {
 public:
  StdinPipe();
  ~StdinPipe();
  void Write(const std::string& bytes);
  void CloseWriter();

 private:
  int saved_ = -1;
  int writer_ = -1;
};

std::string ReadFixture(const std::string& name);

// The controller as the main loop sees it, recording every message it is
// sent (also from other threads).
class RecordingGui : public RMkelvaroGui {
 public:
  using RMkelvaroGui::RMkelvaroGui;
  RMstatus Notify(typeKelvaroMessage message, void* data) override {
    std::lock_guard<std::mutex> lock(lock_);
    messages_.push_back(message);
    lastData_ = data;
    return RM_OK;
  }
  RMuint32 NotifyCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<RMuint32>(messages_.size());
  }
  typeKelvaroMessage LastNotifyMessage() const {
    std::lock_guard<std::mutex> lock(lock_);
    return messages_.empty() ? static_cast<typeKelvaroMessage>(0) : messages_.back();
  }
  void* LastNotifyData() const {
    std::lock_guard<std::mutex> lock(lock_);
    return lastData_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<typeKelvaroMessage> messages_;
  void* lastData_ = nullptr;
};

// Runs `fn` with standard output captured and answers what it printed.
template <typename Fn>
std::string CaptureStdout(Fn fn);

#include <gtest/gtest.h>

template <typename Fn>
std::string CaptureStdout(Fn fn) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

template <typename Fn>
std::string CaptureStderr(Fn fn) {
  fflush(stderr);
  testing::internal::CaptureStderr();
  fn();
  fflush(stderr);
  return testing::internal::GetCapturedStderr();
}
