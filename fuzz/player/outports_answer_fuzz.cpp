// The output script's answer: at most 255 characters of one line, split
// into at most 20 words and parsed; the loop must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/video_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] { return std::freopen("/dev/null", "w", stdout) != nullptr; }();
  (void)quiet;
  char line[256];
  std::size_t n = 0;
  for (; n < size && n < 255 && data[n] != '\n' && data[n] != '\0'; ++n) line[n] = static_cast<char>(data[n]);
  line[n] = '\0';
  char* argv[kOutportsMaxArgs];
  const int argc = p_split_outports_answer(line, argv);
  if (argc < 1 || argc > kOutportsMaxArgs) std::abort();
  rmdisplay_video_opt video;
  rmdisplay_audio_opt audio;
  rmdisplay_init_video(&video);
  rmdisplay_init_audio(&audio);
  p_parse_outports_options(argc, argv, &video, &audio);
  if (video.lastOutput >= RMDISPLAY_OUT_COUNT) std::abort();
  return 0;
}
