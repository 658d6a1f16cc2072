// The command line: NUL-separated words, parsed with the folder check.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"kelvaro"};
  std::string cur;
  // A zero byte ends a word, so "a", 0, "b" gives kelvaro, a, b; empty input still gives one empty
  // word.
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  words.push_back(cur);
  std::vector<char*> argv;
  // These pointers lead into the strings, so words must not change from here on.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  FILE* saved = stdout;
  stdout = fopen("/dev/null", "w");
  KelvaroOptions options;
  OptionsResult r = ParseOptions(static_cast<int>(words.size()), argv.data(), &options);
  fclose(stdout);
  stdout = saved;
  if (r == OptionsResult::Ok) {
    // Accepted options must name a media device, and one that is not a device path must fit
    // kMaxFolderPath.
    if (!options.mediaDevice) __builtin_trap();
    std::string folder = options.mediaDevice;
    if (!IsDevicePath(options.mediaDevice) && folder.size() > kMaxFolderPath) __builtin_trap();
  }
  return 0;
}
