/*
 * Runs the player's detection inside the test process and hands back what it returned, what it
 * printed and what it left open. Detect prepares fresh option blocks, ties them to one run record
 * and brackets the call with a redirected standard error, while RawResult asks the detector alone,
 * so a test can tell the two layers apart. LiveNow and Leaks read process-wide counters, so they
 * describe everything alive at that moment, not one run. The scratch folder is made on first use
 * and removed when the process exits.
 */
#include "detection_test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/sim_core.h"
#include "sim/sim_detector.h"
#include "sim/sim_vdemux.h"

namespace dettest {

namespace {

// Standard error into a temporary file for the lifetime of the object.
class CaptureStderr {
 public:
  CaptureStderr() {
    // Text still buffered from before goes to the real standard error first, or it would land in
    // the captured output.
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(STDERR_FILENO);
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  // Puts the descriptor back before reading the file. Both members are cleared on the way, so the
  // destructor's second call does nothing.
  std::string Finish() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::string text;
    if (file_) {
      std::rewind(file_);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), file_)) > 0) text.append(buf, n);
      std::fclose(file_);
      file_ = nullptr;
    }
    return text;
  }
  ~CaptureStderr() { Finish(); }
  CaptureStderr(const CaptureStderr&) = delete;
  CaptureStderr& operator=(const CaptureStderr&) = delete;

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

Run Detect(const std::string& path, void (*setup)(mono_info*)) {
  Run r;
  init_playback_options(&r.play);
  init_video_options(&r.video);
  init_audio_options2(r.audio, 2);
  r.play.path = path.c_str();
  r.app.play_opt = &r.play;
  r.app.video_opt = &r.video;
  r.app.audio_opt = r.audio;
  r.app.demux_opt = &r.demux;
  if (setup) setup(&r.app);
  rfp_detect_options options{};
  CaptureStderr capture;
  r.status = p_rfp_detect(&r.app, &options, &r.application, &r.info);
  r.err = capture.Finish();
  // The pointer borrowed the caller's string, often a temporary that is gone by the time the test
  // looks at the result.
  r.play.path = nullptr;
  return r;
}

RMuint32 RawResult(const std::string& path) {
  RMfile file = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  if (!file) return 0;
  RMuint32 result = 0;
  RMFDetector d = RMFDetectorCreate();
  if (d) {
    // A failed call may not leave its own value behind: 0 is the one answer for failure.
    if (RMFDetectOnOpenFile(d, path.c_str(), file, &result) != RM_OK) result = 0;
    RMFDetectorDestruct(d);
  }
  RMCloseFile(file);
  return result;
}

Live LiveNow() {
  SimVdemuxCounters v{};
  sim_vdemux_counters(&v);
  return Live{sim_detector_live(), v.created - v.deleted, sim_asf_demux_live(), sim_core_open_files()};
}

std::string Leaks() {
  Live l = LiveNow();
  if (!l.detectors && !l.demuxes && !l.asf && !l.files) return "";
  char text[160];
  std::snprintf(text, sizeof(text), "live: %u detector(s), %u demux(es), %u ASF demux(es), %u file(s)",
                (unsigned)l.detectors, (unsigned)l.demuxes, (unsigned)l.asf, (unsigned)l.files);
  return text;
}

std::string MediaDir() { return KV_DETECT_MEDIA_DIR; }
std::string HandmadeDir() { return KV_DETECT_HANDMADE_DIR; }

std::string ScratchDir() {
  static std::string dir;
  if (dir.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvdetect-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp overwrites the X's in place, hence the writable, zero-terminated copy of the
    // pattern.
    if (mkdtemp(buf.data())) dir = buf.data();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return dir;
}

std::string WriteScratch(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dettest
