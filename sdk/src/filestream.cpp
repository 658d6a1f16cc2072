// Option-block defaults and the opening of a run's file.
#include "detector_internal.h"
#include "rmfilestream.h"
#include "sim/sim_core.h"

extern "C" {

void init_playback_options(playback_options* options) {
  if (!options) return;
  options->duration_ms = 0;
  options->audio_enabled = 1;
  options->jpeg_through_video = 0;
  options->loop = 0;
  options->start_seconds = 0;
}

void init_video_options(video_options* options) {
  if (!options) return;
  options->codec = 0;
  options->codec_profile = 0;
  options->picture_codec = 0;
  options->jpeg_sampling = 255;
  options->jpeg_orientation = 1;
  options->jpeg_height = 0;
  options->jpeg_width = 0;
  options->jpeg_scaling = -2;
  options->start_time_ms = 0;
  options->display_enable = 0;
  options->display_mode = 0;
}

void init_audio_options2(audio_options* blocks, RMuint32 count) {
  if (!blocks) return;
  for (RMuint32 i = 0; i < count; i++) {
    audio_options& a = blocks[i];
    a = audio_options{};
    a.sample_rate = 48000;
    a.pcm_bits = 16;
    a.channel_mask = 32;
    a.channel_code = 2;
  }
}

RMfile open_stream(const RMascii* path, RMuint32 flags, RMfile* slot) {
  if (slot) *slot = nullptr;
  if (!path || flags != 0 || kv_detect::FailOpenStream() || sim_should_fail("open_stream", nullptr)) {
    sim_trace("open_stream", "\"status\":%d", RM_ERROR);
    return nullptr;
  }
  RMfile file = RMOpenFile(path, RM_FILE_OPEN_READ);
  if (file) kv_detect::CountStreamOpened();
  if (slot) *slot = file;
  if (sim_trace_active()) {
    char escaped[512];
    sim_trace("open_stream", "\"path\":\"%s\",\"status\":%d", sim_json_escape(path, escaped, sizeof(escaped)),
              file ? RM_OK : RM_ERROR);
  }
  return file;
}

}  // extern "C"
