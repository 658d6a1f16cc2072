// Output set-up: runs the output script, turns its one-line answer into
// display options, applies them and (re)starts the HDMI update thread.
#include "base/video_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "rmcore.h"
#include "rua.h"

namespace {

constexpr const char* kScript = "/upgrade/get_outports_cmdline.sh";
constexpr std::size_t kAnswerMax = 255;
constexpr std::uint64_t kScriptLimitUs = 10000000;  // 10 s, nominal
constexpr RMuint64 kUpdatePeriodUs = 50000;

// The display library's blocks of this set-up (not the file player's).
rmdisplay_hdmi_context dh_info;
rmdisplay_video_opt video_opt;
rmdisplay_audio_opt audio_opt;
typeHdmiUpdateContext l_context;
// Read by the thread while it runs, cleared by the set-up.
std::atomic<bool> run_hdmi{true};
RMthread hdmi_thread = nullptr;
// The display's chip instance of the running set-up.
RUA* display_rua = nullptr;

void* local_hdmi_update_loop(void* arg) {
  const typeHdmiUpdateContext* c = static_cast<const typeHdmiUpdateContext*>(arg);
  do {
    rmdisplay_update(c->pRUA, c->dhInfo, c->videoOpt, c->audioOpt);
    RMMicroSecondSleep(kUpdatePeriodUs);
    if (c->dhInfo->changeFlags[0]) std::memset(c->dhInfo->changeFlags, 0, sizeof c->dhInfo->changeFlags);
  } while (run_hdmi.load());
  return nullptr;
}

void StopThread() {
  if (!hdmi_thread) return;
  run_hdmi.store(false);
  RMWaitForThreadToFinish(hdmi_thread);
  hdmi_thread = nullptr;
}

void ReleaseDisplay() {
  if (display_rua) {
    RUADestroyInstance(display_rua);
    display_rua = nullptr;
  }
}

// The script's first line (at most 255 characters, the rest drained), or
// false when the script did not run to its end within the limit.
bool RunScript(int standard, int activeOutput, int resolution, std::string* answer) {
  const std::string mapped = kv::DevicePath(kScript);
  struct stat st {};
  if (stat(mapped.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(mapped.c_str(), X_OK) != 0) return false;
  std::vector<std::string> argv{kScript};
  if (standard != 0 || activeOutput != 0 || resolution != 0) {
    argv.push_back(std::to_string(standard));
    argv.push_back(std::to_string(activeOutput));
    argv.push_back(std::to_string(resolution));
  }
  kv::RunOptions options;
  options.captureFirstLine = true;
  options.captureLimit = kAnswerMax;
  options.timeoutMs = static_cast<std::int64_t>(kv::ScaledMicros(kScriptLimitUs) / 1000);
  if (options.timeoutMs < 1) options.timeoutMs = 1;
  options.killGraceMs = 200;
  kv::RunResult result = kv::Run(argv, options);
  using Kind = kv::ExitStatus::Kind;
  if (result.status.kind == Kind::NotStarted || result.status.kind == Kind::TimedOut) return false;
  if (result.status.kind == Kind::Exited && result.status.code == 127 && result.firstLine.empty()) return false;
  // The line end is dropped when there is one; nothing else.
  *answer = result.firstLine;
  return true;
}

}  // namespace

int p_split_outports_answer(char* line, char* argv[kOutportsMaxArgs]) {
  int argc = 0;
  char* word = line;
  argv[argc++] = word;
  for (char* p = line; *p && argc < kOutportsMaxArgs; ++p) {
    if (*p == ' ') {
      *p = '\0';
      argv[argc++] = p + 1;
    }
  }
  // Words beyond the last kept one are dropped: end the last kept word.
  if (argc == kOutportsMaxArgs) {
    char* last = argv[argc - 1];
    char* space = std::strchr(last, ' ');
    if (space) *space = '\0';
  }
  return argc;
}

void p_parse_outports_options(int argc, char** argv, rmdisplay_video_opt* video, rmdisplay_audio_opt* audio) {
  int i = 0;
  while (i < argc) {
    const int before = i;
    RMstatus status = rmdisplay_parse_video(argc, argv, &i, video);
    if (status == RM_PENDING) status = rmdisplay_parse_audio(argc, argv, &i, audio);
    // A word nobody took, or a parser that did not move on, is stepped over;
    // a parser that refused the word (a bad value) says so.
    if (i <= before || i > argc) {
      if (status == RM_PENDING || status == RM_OK) {
        printf("Unknown argument: [%s]\n", argv[before]);
      } else {
        printf("Refused argument: [%s] (%s)\n", argv[before], RMstatusToString(status));
      }
      i = before + 1;
    }
  }
}

int init_video_command_std(int standard, int activeOutput, int resolution) {
  printf("init_video_command() called: standard=%d actvid=%d resol=%d\n", standard, activeOutput, resolution);
  std::string answer;
  if (!RunScript(standard, activeOutput, resolution, &answer)) return 1;
  printf("get_outports_cmdline returned [%s]\n", answer.c_str());
  char line[kAnswerMax + 1];
  std::snprintf(line, sizeof line, "%s", answer.c_str());
  char* argv[kOutportsMaxArgs];
  const int argc = p_split_outports_answer(line, argv);

  // The old thread reads the blocks: it stops before they change, and its
  // display instance goes with it.
  StopThread();
  ReleaseDisplay();
  hdmi_clear_context(&dh_info, 0);
  rmdisplay_init_video(&video_opt);
  rmdisplay_init_audio(&audio_opt);
  audio_opt.sampleRate = 48000;
  p_parse_outports_options(argc, argv, &video_opt, &audio_opt);

  if (RUACreateInstance(&display_rua, 0) != RM_OK) {
    display_rua = nullptr;
    return -1;
  }
  l_context = {display_rua, &dh_info, &video_opt, &audio_opt};
  if (rmdisplay_apply_options(display_rua, &dh_info, &video_opt, &audio_opt) != RM_OK) {
    ReleaseDisplay();
    return -1;
  }
  run_hdmi.store(true);
  hdmi_thread = RMCreateThreadWithPriority("HDMIUpdateThread", local_hdmi_update_loop, &l_context, 0, 0);
  if (!hdmi_thread) {
    run_hdmi.store(false);
    fprintf(stderr, "Failed to start HDMI thread!\n");
  }
  return 0;
}

void uninit_video_command() {
  StopThread();
  ReleaseDisplay();
}

bool video_output_thread_running() { return hdmi_thread != nullptr; }
