// A fuzz input as a file the code under test opens by name: a memfd, named
// by /proc/self/fd, closed with the object.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

class MemfdFile {
 public:
  MemfdFile(const char* name, const uint8_t* data, size_t size) : fd_(memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    std::snprintf(path_, sizeof(path_), "/proc/self/fd/%d", fd_);
  }
  ~MemfdFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemfdFile(const MemfdFile&) = delete;
  MemfdFile& operator=(const MemfdFile&) = delete;

  bool Ok() const { return fd_ >= 0; }
  char* Path() { return path_; }

 private:
  int fd_;
  char path_[64] = {};
};
