// Shared pieces of the frame's unit tests.
#pragma once

#include <string>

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
