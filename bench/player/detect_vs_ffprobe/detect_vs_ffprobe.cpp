// detect_vs_ffprobe: the player's detection against
// `ffprobe -show_format -show_streams` on every media fixture, in one run:
// in-process (median of 20 runs) and as a process like ffprobe's,
// `rmfdetect -q FILE` (median of 5 runs, alternating with ffprobe's 5).
// Prints both ratios per file and the minimum of each; exits 1 when the
// in-process minimum is below 10.
//
//   detect_vs_ffprobe [media-dir]   (default: made by make_media.sh)
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "player/detection.h"
#include "player/run_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
  std::printf("%-24s %12s %14s %12s %8s %8s\n", "fixture", "detect ms", "rmfdetect ms", "ffprobe ms", "ratio",
              "process");
  for (const std::string& path : files) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<double> ours, process, peer;
    for (int i = 0; i < 20; i++) ours.push_back(DetectOnceMs(path, sink));
    for (int i = 0; i < 5; i++) {
      peer.push_back(ProcessOnceMs({"ffprobe", "-show_format", "-show_streams", path}));
      process.push_back(ProcessOnceMs({KV_RMFDETECT, "-q", path}));
    }
    const double a = Median(ours), p = Median(process), b = Median(peer);
    if (b < 0 || p < 0) {
      std::printf("%-24s %12.3f %14s %12s %8s %8s\n", name.c_str(), a, p < 0 ? "failed" : "-",
                  b < 0 ? "failed" : "-", "-", "-");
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
  std::printf("minimum ratio: %.1f (target 10)\n", minimum);
  std::printf("worst process ratio: %.1f (%s)\n", processMinimum, worst.c_str());
  std::fclose(sink);
  return minimum >= 10 ? 0 : 1;
}
