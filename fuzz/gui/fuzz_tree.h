// A device tree for a fuzz run: DEVICE_ROOT and the working directory set
// once, inputs written to files in it. The reader's own messages go to
// /dev/null; sanitizer and fuzzer reports still reach the real stderr
// (they write to the descriptor, not to the stdio stream).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzztree {

inline const std::string& Root() {
  static const std::string root = [] {
    char tmpl[] = "/tmp/kvfuzz-XXXXXX";
    std::string r = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    ::setenv("DEVICE_ROOT", r.c_str(), 1);
    ::mkdir((r + "/root").c_str(), 0755);
    ::mkdir((r + "/root/gui").c_str(), 0755);
    ::mkdir((r + "/etc").c_str(), 0755);
    ::mkdir((r + "/etc/kelvaro_locale").c_str(), 0755);
    if (::chdir((r + "/root").c_str()) != 0) std::abort();
    return r;
  }();
  return root;
}

inline void WriteFile(const std::string& hostPath, const unsigned char* data, size_t size) {
  if (std::FILE* f = std::fopen(hostPath.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Silences the stdio streams for the code under test.
struct Quiet {
  Quiet() {
    static std::FILE* devnull = std::fopen("/dev/null", "w");
    savedOut = stdout;
    savedErr = stderr;
    if (devnull) stdout = stderr = devnull;
  }
  ~Quiet() {
    stdout = savedOut;
    stderr = savedErr;
  }
  std::FILE* savedOut;
  std::FILE* savedErr;
};

}  // namespace fuzztree
