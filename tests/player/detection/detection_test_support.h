// Running the player's detection in-process on a file, with its standard
// error captured, and the SDK's live counters.
#pragma once

#include <string>
#include <vector>

#include "player/detection.h"

namespace dettest {

struct Run {
  RMstatus status = 0;
  rfp_application application = 0xFFFFFFFFu;
  rfp_stream_info info{};
  playback_options play{};
  video_options video{};
  audio_options audio[2]{};
  demux_options demux{};
  mono_info app{};
  std::string err;  // what detection printed on standard error
};

// p_rfp_detect on `path` with freshly initialised blocks. `setup` may
// change the run record before detection.
Run Detect(const std::string& path, void (*setup)(mono_info*) = nullptr);
// The detector's result for the file (0 when it cannot be read).
RMuint32 RawResult(const std::string& path);

// Live SDK objects: detectors, demultiplexers, ASF demultiplexers, files.
struct Live {
  RMuint32 detectors, demuxes, asf, files;
};
Live LiveNow();
// Empty when nothing is alive, else a description.
std::string Leaks();

// Media made by make_media.sh, hand-made fixtures, scratch files.
std::string MediaDir();
std::string HandmadeDir();
std::string ScratchDir();  // a fresh folder per test program
std::string WriteScratch(const std::string& name, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadAll(const std::string& path);

}  // namespace dettest
