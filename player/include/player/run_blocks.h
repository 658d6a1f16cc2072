// The option blocks of one sample-player run, owned together.
#pragma once

#include "rmfilestream.h"

// A run record with option blocks of its own, filled with the defaults and
// wired together, for runs and detections outside the file player (tools,
// tests, fuzzers). `path` must outlive it.
struct rfp_run_blocks {
  playback_options play{};
  video_options video{};
  audio_options audio[2]{};
  demux_options demux{};
  mono_info app{};

  explicit rfp_run_blocks(const RMascii* path) {
    init_playback_options(&play);
    init_video_options(&video);
    init_audio_options2(audio, 2);
    play.path = path;
    app.play_opt = &play;
    app.video_opt = &video;
    app.audio_opt = audio;
    app.demux_opt = &demux;
  }
  rfp_run_blocks(const rfp_run_blocks&) = delete;
  rfp_run_blocks& operator=(const rfp_run_blocks&) = delete;
};
