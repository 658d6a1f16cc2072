// remote_to_screen: kelvaro's whole key path as a process. A remote word is
// written into its FIFO, and the time runs to the end of the drawing it
// causes, read from the SDK's draw trace (SIM_TRACE: every drawing call's
// line carries the monotonic time it ended at, the clock this program
// reads). kelvaro runs on the sample tree (tools/make-demo-root) in a
// network namespace of its own (as root), on its main page with the USB
// check running; 200 keys, DOWN and UP in turn, after a few to warm up. A
// key's drawing has ended once no drawing call came for kRestUs. p50 and p99 of
// the key-to-drawn times as fractions of the 16.7 ms frame are held to 0.25
// and 1.0.
//
//   remote_to_screen [KELVARO]
//
// Exit status: 0 when both goals are met, 3 when one is missed, 2 when the
// run itself failed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/remote_keys.h"
#include "bench_goal.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "kelvaro_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 200;
constexpr int kWarmUpKeys = 6;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kP50Goal = 0.25;  // of a frame
constexpr double kP99Goal = 1.0;   // of a frame
// The trace rests this long once a key's drawing is done (the next key
// waits for it too, so that keys never overlap).
constexpr std::uint64_t kRestUs = 150000;
// A key that draws nothing for this long is a failed run.
constexpr std::uint64_t kKeyTimeoutUs = 5000000;
constexpr const char* kMainPageDrawn = "DisplayPage() pageId=0\n";
constexpr const char* kLog = "/tmp/remote_to_screen-kelvaro.log";  // device path

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Follows the trace file from where it was last read.
class TraceReader {
 public:
  explicit TraceReader(std::string path) : path_(std::move(path)) {}

  // Reads the lines added since the last call; answers whether drawing
  // calls were among them, and raises *lastDrawUs to their times.
  bool Poll(std::uint64_t* lastDrawUs) {
    if (!fd_) fd_ = kv::UniqueFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_) return false;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd_.Get(), buf, sizeof buf)) > 0) pending_.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0, end;
    bool drawn = false;
    while ((end = pending_.find('\n', start)) != std::string::npos) {
      if (Line(pending_.substr(start, end - start), lastDrawUs)) {
        drawn = true;
        ++draws;
      }
      start = end + 1;
    }
    pending_.erase(0, start);
    return drawn;
  }

 private:
  // {"call":"gfx...","t":123,...}: drawing calls are the gfx family's.
  static bool Line(const std::string& line, std::uint64_t* lastDrawUs) {
    const bool draw = line.compare(0, 12, "{\"call\":\"gfx") == 0 || line.compare(0, 14, "{\"call\":\"p_gfx") == 0;
    if (!draw || line.find("\"call\":\"gfxLoadPicture\"") != std::string::npos) return false;
    std::size_t t = line.find("\"t\":");
    if (t == std::string::npos) return false;
    std::uint64_t us = std::strtoull(line.c_str() + t + 4, nullptr, 10);
    *lastDrawUs = std::max(*lastDrawUs, us);
    return true;
  }

 public:
  // Drawing calls read so far.
  std::size_t draws = 0;

 private:

  std::string path_;
  kv::UniqueFd fd_;
  std::string pending_;
};

void SleepUs(std::uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// Waits until no drawing call has come for kRestUs; false after `timeoutUs`.
bool WaitForRest(TraceReader* trace, std::uint64_t* lastDrawUs, std::uint64_t timeoutUs) {
  const std::uint64_t end = kv::MonotonicMicros() + timeoutUs;
  std::uint64_t lastGrowth = kv::MonotonicMicros();
  while (kv::MonotonicMicros() < end) {
    if (trace->Poll(lastDrawUs)) lastGrowth = kv::MonotonicMicros();
    if (kv::MonotonicMicros() - lastGrowth >= kRestUs) return true;
    SleepUs(2000);
  }
  return false;
}

bool WriteWord(int fd, RMuint32 word) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                  static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  return write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
}

// One key: answers the milliseconds from its word to the end of its
// drawing, or -1 when nothing was drawn in time.
double OneKey(int fifo, TraceReader* trace, RMuint32 key) {
  std::uint64_t ignored = 0;
  trace->Poll(&ignored);  // what came before the key
  const std::uint64_t t0 = kv::MonotonicMicros();
  if (!WriteWord(fifo, key)) return -1;
  std::uint64_t lastDraw = 0;
  const std::uint64_t end = t0 + kKeyTimeoutUs;
  while (lastDraw == 0 && kv::MonotonicMicros() < end) {
    trace->Poll(&lastDraw);
    SleepUs(500);
  }
  if (lastDraw == 0 || !WaitForRest(trace, &lastDraw, kKeyTimeoutUs)) return -1;
  return lastDraw > t0 ? static_cast<double>(lastDraw - t0) / 1000.0 : 0.0;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

int Bench(const fs::path& root, const fs::path& kelvaro) {
  if (!kvbench::EnterTree(root)) {
    std::fprintf(stderr, "remote_to_screen: cannot enter %s\n", root.c_str());
    return 2;
  }
  kv::UniqueFd fifo = kvbench::HoldFifo((root / "tmp/remote.fifo").string());
  if (!fifo) return 2;
  const std::string tracePath = (root / "tmp/remote_to_screen.trace").string();
  setenv("SIM_TRACE", tracePath.c_str(), 1);
  kvbench::Namespace ns;
  std::vector<std::string> argv = ns.Prefix();
  for (const std::string& w : kvbench::Words(KV_EMULATOR_WORDS)) argv.push_back(w);
  argv.insert(argv.end(), {kvbench::RelativeProgram(kelvaro, root), "/media/sample", "/tmp/remote.fifo"});
  kv::RunOptions ro;
  ro.stdoutPath = kLog;
  ro.stderrToStdout = true;
  int error = 0;
  const pid_t pid = kv::Start(argv, ro, &error);
  if (pid < 0) {
    std::fprintf(stderr, "remote_to_screen: cannot start kelvaro: %s\n", std::strerror(error));
    return 2;
  }
  const std::string log = (root / "tmp/remote_to_screen-kelvaro.log").string();
  auto stop = [&](const char* why) {
    if (why) std::fprintf(stderr, "remote_to_screen: %s; kelvaro's output: %s\n", why, log.c_str());
    kv::Stop(pid, 2000);
    return 2;
  };
  const std::uint64_t deadline = kv::MonotonicMicros() + 60000000;
  while (ReadAll(log).find(kMainPageDrawn) == std::string::npos) {
    if (kv::Wait(pid, 0).kind != kv::ExitStatus::Kind::TimedOut) return stop("kelvaro ended before its main page");
    if (kv::MonotonicMicros() > deadline) return stop("no main page within 60 s");
    SleepUs(50000);
  }
  TraceReader trace(tracePath);
  std::uint64_t ignored = 0;
  if (!WaitForRest(&trace, &ignored, 30000000)) return stop("the drawing never rests");
  std::vector<double> ms, draws;
  for (int i = 0; i < kWarmUpKeys + kKeys; ++i) {
    const std::size_t before = trace.draws;
    const double t = OneKey(fifo.Get(), &trace, i % 2 ? RM_HW_UP : RM_HW_DOWN);
    if (t < 0) return stop("a key drew nothing");
    if (i >= kWarmUpKeys) {
      ms.push_back(t);
      draws.push_back(static_cast<double>(trace.draws - before));
    }
  }
  if (kv::Wait(pid, 0).kind != kv::ExitStatus::Kind::TimedOut) return stop("kelvaro ended during the keys");
  stop(nullptr);
  const double p50 = Percentile(ms, 0.50), p99 = Percentile(ms, 0.99);
  std::printf("remote_to_screen: %d keys on the main page, FIFO word to the end of the drawing: p50 %.2f ms, "
              "p99 %.2f ms, worst %.2f ms (median %.0f drawing calls per key)\n",
              kKeys, p50, p99, *std::max_element(ms.begin(), ms.end()), kv_bench::MedianOf(draws));
  kv_bench::Goals goals;
  goals.AtMost("p50 / 16.7 ms frame", p50 / kFrameMs, kP50Goal);
  goals.AtMost("p99 / 16.7 ms frame", p99 / kFrameMs, kP99Goal);
  return goals.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const fs::path kelvaro = fs::canonical(argc > 1 ? argv[1] : KV_KELVARO_PATH, ec);
  if (ec || access(kelvaro.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "remote_to_screen: no kelvaro (give its path)\n");
    return 2;
  }
  std::string root;
  int rc = 2;
  if (kvbench::MakeDemoTree(KV_MAKE_DEMO_ROOT, &root)) rc = Bench(fs::canonical(root), kelvaro);
  if (!root.empty()) fs::remove_all(root, ec);
  return rc;
}
