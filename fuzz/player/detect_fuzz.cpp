// One input = one file, detected as the playback thread does.
#include <cstdio>
#include <cstdlib>

#include "memfd_file.h"
#include "player/detection.h"
#include "player/run_blocks.h"

namespace {

// Opened once and kept for the whole process, so that repeated inputs do not use up descriptors.
std::FILE* Sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemfdFile input("detect", data, size);
  if (!input.Ok()) return 0;
  char* path = input.Path();
  rfp_run_blocks run(path);
  // A reference into run, not a copy: detection works on the blocks that run ties together, so run
  // must outlive the call.
  mono_info& app = run.app;
  rfp_detect_options options{};
  rfp_application application = 0;
  rfp_stream_info info{};
  p_rfp_detect_set_log(Sink());
  p_rfp_detect(&app, &options, &application, &info);
  return 0;
}
