// Option-block defaults and the opening of a run's file: a device path, or
// a media server's "http://" URL.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bitmap_internal.h"
#include "detector_internal.h"
#include "rmbitmap.h"
#include "rmfilestream.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace {

// A media server's item, fetched whole within the bitmap reader's bounds
// into an unnamed file that reads and seeks as a local one.
RMfile OpenUrl(const RMascii* url) {
  std::vector<std::uint8_t> data;
  const char* why = "";
  if (!sdk::HttpGet(url, RM_BITMAP_URL_MAX_BYTES, RM_BITMAP_URL_TIMEOUT_MS, &data, &why)) return nullptr;
  // The file lives in memory without a path and goes away with its last descriptor; MFD_CLOEXEC
  // keeps it from programs started by exec.
  const int fd = ::memfd_create("open_stream", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted call
  // is repeated; another error or a write of 0 bytes gives up and closes the descriptor. An empty
  // body yields an empty file.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return nullptr;
    }
    done += std::size_t(n);
  }
  // The writes left the offset at the end; without the rewind a reader would start there and find
  // no data.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return nullptr;
  }
  return sdk::FileOverDescriptor(fd);
}

}  // namespace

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
    // Zeroes the whole block first, so the fields not set below start at 0.
    a = audio_options{};
    a.sample_rate = 48000;
    a.pcm_bits = 16;
    a.channel_mask = 32;
    a.channel_code = 2;
  }
}

RMfile open_stream(const RMascii* path, RMuint32 flags, RMfile* slot) {
  // Cleared before the checks, so a refused call cannot leave an old handle in the slot.
  if (slot) *slot = nullptr;
  // Flags other than 0 are refused. The tests run left to right, so sim_should_fail is asked only
  // when the earlier ones let the call through.
  if (!path || flags != 0 || kv_detect::FailOpenStream() || sim_should_fail("open_stream", nullptr)) {
    sim_trace("open_stream", "\"status\":%d", RM_ERROR);
    return nullptr;
  }
  RMfile file = std::strncmp(path, "http://", 7) == 0 ? OpenUrl(path) : RMOpenFile(path, RM_FILE_OPEN_READ);
  if (file) kv_detect::CountStreamOpened();
  if (slot) *slot = file;
  // The path is escaped only while tracing is active.
  if (sim_trace_active()) {
    char escaped[512];
    sim_trace("open_stream", "\"path\":\"%s\",\"status\":%d", sim_json_escape(path, escaped, sizeof(escaped)),
              file ? RM_OK : RM_ERROR);
  }
  return file;
}

}  // extern "C"
