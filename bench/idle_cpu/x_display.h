// An X server of the benchmark's own (Xvfb), for kelvaro's screen window.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvbench {

class XDisplay {
 public:
  // Starts Xvfb on a free display; Name() is empty when it did not come up
  // (the reason is printed).
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  // ":N" once clients can connect.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace kvbench
