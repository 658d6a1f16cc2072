// One input = one file, detected as the playback thread does.
#include <cstdio>
#include <cstdlib>

#include "memfd_file.h"
#include "player/detection.h"

namespace {

std::FILE* Sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemfdFile input("detect", data, size);
  if (!input.Ok()) return 0;
  char* path = input.Path();
  playback_options play{};
  video_options video{};
  audio_options audio[2]{};
  demux_options demux{};
  mono_info app{};
  init_playback_options(&play);
  init_video_options(&video);
  init_audio_options2(audio, 2);
  play.path = path;
  app.play_opt = &play;
  app.video_opt = &video;
  app.audio_opt = audio;
  app.demux_opt = &demux;
  rfp_detect_options options{};
  rfp_application application = 0;
  rfp_stream_info info{};
  p_rfp_detect_set_log(Sink());
  p_rfp_detect(&app, &options, &application, &info);
  return 0;
}
