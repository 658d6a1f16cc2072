// Writes remote key words into kelvaro's remote FIFO, one at a time.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kelvarotest {

// A 4-byte little-endian key word.
inline std::string Word(unsigned w) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((w >> (8 * i)) & 0xff);
  return s;
}

// Waits until `done` holds, or fails after a generous time-out.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class RemoteWriter {
 public:
  explicit RemoteWriter(const std::string& fifo) : fd_(open(fifo.c_str(), O_WRONLY)) {}
  ~RemoteWriter() {
    if (fd_ >= 0) close(fd_);
  }
  RemoteWriter(const RemoteWriter&) = delete;
  RemoteWriter& operator=(const RemoteWriter&) = delete;
  // Writes one word and waits until kelvaro has read it from the FIFO.
  void Send(unsigned w) {
    std::string b = Word(w);
    ASSERT_EQ(write(fd_, b.data(), 4), 4);
    ASSERT_TRUE(Eventually([this] {
      int unread = -1;
      return ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
    })) << "word " << w << " not read after 30 s";
  }
  // A key, then the release word, so that the next press of the same key
  // is not taken for a repeat.
  void Press(unsigned key) {
    Send(key);
    Send(0);
  }

 private:
  int fd_;
};

}  // namespace kelvarotest
