// The first-line capture fed a program's output in arbitrary chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/process_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = data[0];
  const std::size_t chunk = data[1] % 17 + 1;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const std::size_t n = size - 2;
  kv::FirstLineCapture cap(limit);
  for (std::size_t at = 0; at < n; at += chunk) {
    cap.Feed(text + at, chunk < n - at ? chunk : n - at);
  }
  const std::string& line = cap.Line();
  if (line.size() > limit) std::abort();
  if (line.find('\n') != std::string::npos) std::abort();
  // The kept text is the start of the input.
  if (line.compare(0, line.size(), text, line.size()) != 0) std::abort();
  if (cap.Complete() && (line.size() >= n || text[line.size()] != '\n')) std::abort();
  return 0;
}
