// Pictures the decoder cannot take are converted by the firmware's
// converter into a JPEG that fits the frame; their size comes from the
// frame-buffer viewer. Both run as argument vectors, bounded in time; a
// stop ends the converter runs of this program.
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/pictures_part.h"
#include "controller/picture_tools.h"
#include "gui/gui_navigation.h"

namespace {

constexpr const char* kConverter = "/opt/imagemagick/bin/convert";
constexpr const char* kViewer = "/usr/local/bin/fbv";
constexpr const char* kPlaybackTarget = "/tmp/pic_transcode.jpg";
// The command text the device's shell took: at most 1024 characters.
constexpr std::size_t kMaxCommandText = 1024;
// The viewer's size is on its third line; lines up to 254 characters.
constexpr std::size_t kViewerLines = 3, kViewerLineLength = 254;
constexpr std::int64_t kDefaultTimeoutMs = 60000;
constexpr std::int64_t kStopGraceMs = 500;
constexpr std::int64_t kPollMs = 20;

// In ms; 32 bits (no 64-bit atomics on the device).
std::atomic<std::int32_t> g_timeoutMs{std::int32_t(kDefaultTimeoutMs)};
std::atomic<unsigned> g_stopGeneration{0};
std::mutex g_jobsLock;
std::set<pid_t> g_jobs;

// A media server's picture is fetched by the converter itself.
bool SourcePresent(const char* source) {
  if (std::strncmp(source, "http://", 7) == 0) return true;
  struct stat st {};
  return ::stat(kv::DevicePath(source).c_str(), &st) == 0;
}

std::size_t CommandLength(const std::vector<std::string>& argv) {
  std::size_t length = 0;
  for (const std::string& a : argv) length += a.size() + 1;
  return length;
}

// Runs the converter; false when it failed, ran too long or was stopped.
bool RunConverter(const std::vector<std::string>& argv) {
  const unsigned generation = g_stopGeneration.load();
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  const pid_t pid = kv::Start(argv, o);
  if (pid < 0) return false;
  {
    std::lock_guard<std::mutex> g(g_jobsLock);
    g_jobs.insert(pid);
  }
  const std::uint64_t deadline = kv::MonotonicMillis() + std::uint64_t(g_timeoutMs.load());
  kv::ExitStatus status;
  for (;;) {
    status = kv::Wait(pid, kPollMs);
    if (status.kind != kv::ExitStatus::Kind::TimedOut) break;
    if (g_stopGeneration.load() != generation || kv::MonotonicMillis() >= deadline) {
      std::printf("t_PicSoftTranscode(): converter ended (%s)\n",
                  g_stopGeneration.load() != generation ? "stopped" : "timed out");
      kv::Stop(pid, kStopGraceMs);
      status = kv::ExitStatus{};
      break;
    }
  }
  std::lock_guard<std::mutex> g(g_jobsLock);
  g_jobs.erase(pid);
  return status.Ok();
}

}  // namespace

namespace pictures {

void SetConversionTimeoutMs(std::int64_t ms) {
  g_timeoutMs = std::int32_t(ms > 0 && ms <= INT32_MAX ? ms : kDefaultTimeoutMs);
}
std::int64_t ConversionTimeoutMs() { return g_timeoutMs.load(); }

void StopConversions() { ++g_stopGeneration; }

std::size_t ConversionsRunning() {
  std::lock_guard<std::mutex> g(g_jobsLock);
  return g_jobs.size();
}

}  // namespace pictures

RMstatus PicturesPart::t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) {
  if (!source || !target || !SourcePresent(source)) return RM_ERROR;
  // A name the converter would read as an option is never passed.
  if (kv::LooksLikeOption(source) || kv::LooksLikeOption(target)) return RM_ERROR;
  char geometry[32];
  std::snprintf(geometry, sizeof geometry, "%lux%lu", static_cast<unsigned long>(width),
                static_cast<unsigned long>(height));
  // A video gives its first frame.
  std::string input = source;
  if (RMkelvaroGuiNavigation::GetFileType(source, GUI_FILE_ANY) == GUI_FILE_VIDEO) input += "[0]";
  const std::vector<std::string> argv = {kConverter, input, "-sampling-factor", "2x1", "-type", "TrueColor",
                                         "-resize", geometry, target};
  if (CommandLength(argv) > kMaxCommandText) return RM_ERROR;
  return RunConverter(argv) ? RM_OK : RM_ERROR;
}

RMstatus PicturesPart::t_PicSoftTranscode(const char* path) {
  if (!path) return RM_ERROR;
  int width = 0, height = 0, targetWidth = 0, targetHeight = 0;
  t_detect_resolution_of_picture(path, &width, &height);
  pictures::PlaybackTarget(width, height, &targetWidth, &targetHeight);
  std::printf("t_PicSoftTranscode(%s) %dx%d -> %dx%d\n", path, width, height, targetWidth, targetHeight);
  return t_PicSoftTranscode(path, kPlaybackTarget, RMuint32(targetWidth), RMuint32(targetHeight));
}

RMstatus PicturesPart::t_detect_resolution_of_picture(const char* path, int* width, int* height) {
  if (!path || kv::LooksLikeOption(path)) return RM_OK;
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLines = kViewerLines;
  o.captureLimit = kViewerLineLength;
  o.stderrPath = "/dev/null";
  o.timeoutMs = pictures::ConversionTimeoutMs();
  const kv::RunResult r = kv::Run({kViewer, path}, o);
  if (r.lines.size() == kViewerLines) pictures::ParseViewerSize(r.lines[2].c_str(), width, height);
  return RM_OK;
}

RMstatus PicturesPart::GetAudioStreamInfoText(const RMdvdAudioStream* stream, char* out, std::size_t capacity) {
  static const char* const kCodecs[] = {"Dolby Digital", "MPEG", "PCM", "PCM", "PCM",
                                        "RPCM", "DTS", "SDDS", "MPEG-2", "MLP"};
  if (!out || capacity == 0) return RM_ERROR;
  if (!stream) {
    out[0] = '\0';
    return RM_ERROR;
  }
  const char* codec = stream->codec < sizeof kCodecs / sizeof kCodecs[0] ? kCodecs[stream->codec] : "Unknown";
  const unsigned channels = unsigned(stream->channelsLess) + 1u;
  if (!stream->hasLanguage) {
    std::snprintf(out, capacity, "%s %uCh", codec, channels);
  } else {
    const char first = char(std::toupper((stream->language >> 8) & 0xff));
    const char second = char(std::toupper(stream->language & 0xff));
    std::snprintf(out, capacity, "%c%c, %s %uCh", first, second, codec, channels);
  }
  return RM_OK;
}
