// detect_vs_ffprobe: the player's detection against
// `ffprobe -show_format -show_streams` on every media fixture, in one run:
// in-process (median of 20 runs, printed for reference) and as a process
// like ffprobe's, `rmfdetect -q FILE` (median of 9 runs, alternating with
// ffprobe's 9, the one that goes first swapping every round). The goal is
// whole process against whole process: the worst file's ratio at least 10.
// Files either program fails on are listed as skipped.
//
//   detect_vs_ffprobe [media-dir]   (default: made by make_media.sh)
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "player/detection.h"
#include "player/run_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProcessRounds = 9;
// ffprobe's time over rmfdetect's, on the worst file.
constexpr double kGoal = 10.0;

double DetectOnceMs(const std::string& path, std::FILE* sink) {
  rfp_run_blocks run(path.c_str());
  mono_info& app = run.app;
  rfp_detect_options options{};
  rfp_application application = 0;
  rfp_stream_info info{};
  p_rfp_detect_set_log(sink);
  auto start = Clock::now();
  p_rfp_detect(&app, &options, &application, &info);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One run of a program on the file, in ms; -1 when it failed.
double ProcessOnceMs(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 30000;
  auto start = Clock::now();
  kv::RunResult r = kv::Run(argv, o);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return r.status.Ok() ? ms : -1;
}

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name[0] != '.' && name.find(".part") == std::string::npos) files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : KV_BENCH_MEDIA_DIR;
  if (argc <= 1) {
    kv::RunOptions o;
    o.timeoutMs = 300000;
    if (!kv::Run({"sh", KV_MAKE_MEDIA, dir}, o).status.Ok()) {
      std::fprintf(stderr, "detect_vs_ffprobe: make_media.sh failed\n");
      return 2;
    }
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<std::string> files = Files(dir);
  if (files.empty() || !sink) {
    std::fprintf(stderr, "detect_vs_ffprobe: no media in %s\n", dir.c_str());
    return 2;
  }
  double minimum = 1e9, processMinimum = 1e9;
  std::string worst;
  std::vector<std::string> skipped;
  int oursFailedFiles = 0;  // a file rmfdetect fails is a failure, not a skip
  std::printf("%-24s %12s %14s %12s %8s %8s\n", "fixture", "detect ms", "rmfdetect ms", "ffprobe ms", "inproc",
              "process");
  for (const std::string& path : files) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<double> ours, process, peer;
    for (int i = 0; i < 20; i++) ours.push_back(DetectOnceMs(path, sink));
    bool oursFailed = false, peerFailed = false;
    auto runOurs = [&] {
      double ms = ProcessOnceMs({KV_RMFDETECT, "-q", path});
      oursFailed = oursFailed || ms < 0;
      return ms;
    };
    auto runPeer = [&] {
      double ms = ProcessOnceMs({"ffprobe", "-show_format", "-show_streams", path});
      peerFailed = peerFailed || ms < 0;
      return ms;
    };
    kv_bench::Alternating(kProcessRounds, runOurs, runPeer, &process, &peer);
    const double a = kv_bench::MedianOf(ours), p = kv_bench::MedianOf(process), b = kv_bench::MedianOf(peer);
    if (oursFailed || peerFailed) {
      std::printf("%-24s %12.3f %14s %12s %8s %8s\n", name.c_str(), a, oursFailed ? "failed" : "-",
                  peerFailed ? "failed" : "-", "-", "-");
      skipped.push_back(name + (peerFailed ? " (ffprobe failed)" : " (rmfdetect failed)"));
      if (oursFailed) ++oursFailedFiles;
      continue;
    }
    const double ratio = b / std::max(a, 1e-3), processRatio = b / std::max(p, 1e-3);
    minimum = std::min(minimum, ratio);
    if (processRatio < processMinimum) {
      processMinimum = processRatio;
      worst = name;
    }
    std::printf("%-24s %12.3f %14.3f %12.3f %8.1f %8.1f\n", name.c_str(), a, p, b, ratio, processRatio);
  }
  std::fclose(sink);
  std::printf("in-process minimum ratio (reference only): %.1f\n", minimum);
  std::printf("skipped: %zu file(s)%s\n", skipped.size(), skipped.empty() ? "" : ":");
  for (const std::string& s : skipped) std::printf("  %s\n", s.c_str());
  if (worst.empty()) {
    std::fprintf(stderr, "detect_vs_ffprobe: no file both programs read\n");
    return 2;
  }
  kv_bench::Goals goals;
  if (oursFailedFiles) goals.Failed("rmfdetect", "it failed on a file (see skipped)");
  std::string what = "worst file (" + worst + "): ffprobe / rmfdetect, whole process, medians";
  goals.AtLeast(what.c_str(), processMinimum, kGoal);
  return goals.ExitCode();
}
