// rmfdetect: runs the file player's detection on each file argument and
// prints one tab-separated line per file:
//   path, detector result, container, application, video codec, audio codec,
//   duration (ms), JPEG width, height, sampling, orientation, start time
//   (ms), picture kind, stream-type code, special-video answer, status
// Detection's own trace goes to standard error (-q silences it). Exits 1
// when a file could not be read, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "player/detection.h"
#include "player/run_blocks.h"

namespace {

const char* VideoText(RMuint32 format) {
  static const char* const kText[16] = {"-",    "mpeg2", "mpeg4", "mpeg4", "h264", "WMV",  "vc1", "divx3",
                                        "-",    "xvid",  "-",     "jpeg",  "bmp",  "tiff", "gif", "png"};
  return format < 16 ? kText[format] : "-";
}

const char* AudioText(RMuint32 type) {
  switch (type) {
    case 1: case 2: case 9: case 10: case 11: case 12: return "mpeg1";
    case 3: return "ac3";
    case 4: return "pcm";
    case 5: return "dts";
    case 6: return "dvda";
    case 13: return "wma";
    case 17: return "aac_adif";
    case 18: return "aac_adts";
    case 19: return "wmats";
    case 20: return "aac_latm";
    default: return "-";
  }
}

// The detector's own answer for the file (0 when it cannot be read).
RMuint32 RawResult(const char* path) {
  RMfile file = RMOpenFile(path, RM_FILE_OPEN_READ);
  if (!file) return 0;
  RMuint32 result = 0;
  RMFDetector detector = RMFDetectorCreate();
  if (detector) {
    if (RMFDetectOnOpenFile(detector, path, file, &result) != RM_OK) result = 0;
    RMFDetectorDestruct(detector);
  }
  RMCloseFile(file);
  return result;
}

// Standard error to /dev/null while detection runs (-q).
class QuietStderr {
 public:
  explicit QuietStderr(bool on) {
    if (!on) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Detects one file and prints its line; false when it cannot be read.
bool DetectOne(const char* path, bool quiet) {
  rfp_run_blocks run(path);
  mono_info& app = run.app;
  rfp_detect_options options{};
  rfp_application application = RFP_APP_NONE;
  rfp_stream_info info{};
  RMuint32 raw = 0;
  RMuint32 special = 0;
  RMstatus status;
  {
    QuietStderr quietness(quiet);
    raw = RawResult(path);
    status = p_rfp_detect(&app, &options, &application, &info);
    special = p_detect_special_video(path);
  }
  if (raw == 0) {
    std::printf("%s\t-\tunreadable\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t%d\n", path, static_cast<int>(status));
    return false;
  }
  const bool jpeg = info.stream_type == RM_STREAM_ELEMENTARY && info.format == RM_FORMAT_JPEG;
  std::printf("%s\t%u\t%s\t%u\t%s\t%s\t%llu\t", path, static_cast<unsigned>(raw), RMFDetectResultName(raw),
              static_cast<unsigned>(status == RM_OK ? application : 0), VideoText(info.format),
              AudioText(info.audio_type), static_cast<unsigned long long>(run.play.duration_ms));
  if (jpeg)
    std::printf("%u\t%u\t%u\t%u", static_cast<unsigned>(run.video.jpeg_width),
                static_cast<unsigned>(run.video.jpeg_height), static_cast<unsigned>(run.video.jpeg_sampling),
                static_cast<unsigned>(run.video.jpeg_orientation));
  else
    std::printf("-\t-\t-\t-");
  std::printf("\t%llu\t%u\t%u\t%u\t%d\n", static_cast<unsigned long long>(run.video.start_time_ms),
              static_cast<unsigned>(app.picture_kind), static_cast<unsigned>(info.stream_type),
              static_cast<unsigned>(special), static_cast<int>(status));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1]; first++) {
    if (std::strcmp(argv[first], "--") == 0) {
      first++;
      break;
    }
    if (std::strcmp(argv[first], "-q") == 0) {
      quiet = true;
      continue;
    }
    std::fprintf(stderr, "usage: rmfdetect [-q] file...\n");
    return 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: rmfdetect [-q] file...\n");
    return 2;
  }
  bool allRead = true;
  for (int i = first; i < argc; i++) {
    if (!DetectOne(argv[i], quiet)) allRead = false;
    std::fflush(stdout);
  }
  return allRead ? 0 : 1;
}
