// What the download and share tests share: standard output kept in a file
// that can be read while other threads still print, a bounded wait, and a
// command as the navigation hands it over.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "controller/gui_controller.h"

namespace servicetest {

class StdoutLog {
 public:
  explicit StdoutLog(const std::string& path) : path_(path) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~StdoutLog() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  std::string Text() const {
    std::fflush(stdout);
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
  std::size_t Count(const std::string& text) const {
    const std::string all = Text();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

// Waits up to `seconds` for `done`; answers its last value.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline RMstatus Command(RMkelvaroGui& gui, RMuint32 id, RMuint32 link, const char* value = nullptr) {
  std::string text = value ? value : "";
  typeCommandInfo info{id, link, link != 0, value ? &text[0] : nullptr};
  return gui.CommandHandler(&info);
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace servicetest
