// The resume store's write (temp file, write, fsync, close, rename, fsync
// of the folder) against a plain truncate-and-write of the same thirteen
// lines with the same fsync, in the same folder on the same disk: 41
// alternating rounds, medians, project / plain must stay within 2.0. The
// same pair without any fsync is printed for information. What the cost
// buys: after a kill or a power cut at any moment the file holds the whole
// old or the whole new table, where the plain write can leave it empty or
// cut.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/device_path.h"
#include "controller/resume_file.h"
#include "controller/resume_file_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 41;
constexpr double kGoal = 2.0;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string Table(std::uint32_t mark) {
  VideoRecordTable t;
  for (std::size_t s = 0; s < kVideoRecordFileSlots; ++s) {
    t.paths[s] = "/USB/Movies/a fairly long folder name/clip " + std::to_string(mark) + "-" + std::to_string(s) + ".mkv";
    t.seconds[s] = mark + std::uint32_t(s);
  }
  return FormatVideoRecord(t);
}

bool Plain(const std::string& path, const std::string& bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && (!sync || ::fsync(fd) == 0);
  return ::close(fd) == 0 && ok;
}

// The project's steps without fsync (information only).
bool RenamedNoSync(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new";
  return Plain(temp, bytes, false) && ::rename(temp.c_str(), path.c_str()) == 0;
}

void Fail(const char* what) {
  std::printf("resume_save: %s failed\n", what);
  std::exit(1);
}

}  // namespace

int main() {
  char tmpl[] = "/var/tmp/kv-resume-save-XXXXXX";
  if (!::mkdtemp(tmpl)) Fail("mkdtemp");
  const std::string tree = tmpl;
  ::setenv("DEVICE_ROOT", tree.c_str(), 1);
  std::filesystem::create_directories(tree + "/etc");
  const std::string ours = kv::DevicePath("/etc/video_record");
  const std::string plain = tree + "/etc/video_record.plain";
  std::uint32_t mark = 0;
  std::vector<double> project, peer, projectNoSync, peerNoSync;
  kv_bench::Alternating(
      kRounds,
      [&] {
        const std::string bytes = Table(++mark);
        const auto t0 = Clock::now();
        if (!StoreVideoRecordFile(bytes)) Fail("the project's write");
        return MsSince(t0);
      },
      [&] {
        const std::string bytes = Table(++mark);
        const auto t0 = Clock::now();
        if (!Plain(plain, bytes, true)) Fail("the plain write");
        return MsSince(t0);
      },
      &project, &peer);
  kv_bench::Alternating(
      kRounds,
      [&] {
        const std::string bytes = Table(++mark);
        const auto t0 = Clock::now();
        if (!RenamedNoSync(ours, bytes)) Fail("temp and rename");
        return MsSince(t0);
      },
      [&] {
        const std::string bytes = Table(++mark);
        const auto t0 = Clock::now();
        if (!Plain(plain, bytes, false)) Fail("the plain write");
        return MsSince(t0);
      },
      &projectNoSync, &peerNoSync);
  std::filesystem::remove_all(tree);
  const double a = kv_bench::MedianOf(project), b = kv_bench::MedianOf(peer);
  std::printf("project (temp, write, fsync, rename, fsync of the folder): median %.3f ms\n", a);
  std::printf("plain (truncate, write, fsync): median %.3f ms\n", b);
  std::printf("without fsync (information): temp and rename %.3f ms, plain %.3f ms\n",
              kv_bench::MedianOf(projectNoSync), kv_bench::MedianOf(peerNoSync));
  std::printf("what it buys: after a kill or a power cut at any moment the file is the whole old or the whole new "
              "table; the plain write can leave it empty or cut\n");
  const double ratio = b > 0 ? a / b : kv_bench::kFailedRound;
  std::printf("ratio %.3f\n", ratio);
  kv_bench::Goals goals;
  goals.AtMost("project / plain", ratio, kGoal);
  return goals.ExitCode();
}
