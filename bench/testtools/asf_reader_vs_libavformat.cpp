// The test tools' ASF reading (header walk, whole packets read into a
// 64 KiB buffer and cut into payloads) against libavformat's ASF demuxer
// (avformat_open_input and an av_read_frame loop) on the same generated
// 60 s files: a WMA 2 file and a WMV2 file marked WMV3. The side that goes
// first swaps every round; the median of each is printed with the ratio of
// their times (the same work: the whole file).
extern "C" {
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "rmcore.h"
#include "testtools/asf_packet.h"
#include "testtools/asf_reader.h"

namespace {

// An odd count makes each median the figure of one real round; an even one would average the
// middle two.
constexpr int kRounds = 9;
constexpr RMuint32 kBuffer = 65536;

// The two sides fill this with different units: Ours counts ASF data packets and the payloads cut
// from them, Theirs counts the AVPackets the demuxer hands out and leaves payloads at 0. The
// packet figures printed side by side are therefore not comparable; only the times are.
struct Count {
  unsigned long long packets = 0;
  unsigned long long payloads = 0;
};

// The packet loop starts reading where WalkAsfHeader leaves the file position. False means that
// the file did not open, its header was refused or a packet could not be cut.
bool Ours(const std::string& path, testtools::AsfKind kind, Count* c) {
  RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  if (!f) return false;
  testtools::AsfInfo info{};
  bool ok = WalkAsfHeader(f, kind, &info);
  // Static, so the allocation falls into the warm-up call and no timed round pays for it.
  static std::vector<RMuint8> buffer(kBuffer);
  const RMuint32 size = info.packetSize;
  while (ok) {
    RMuint32 got = 0, n = 0;
    // Fills the buffer with as many whole packets as fit, so none straddles two blocks: with
    // 3200-byte packets 65536 / 3200 = 20, a block of 64000 bytes. A read may deliver less than
    // was asked, hence the inner loop.
    while (got < kBuffer / size * size &&
           RMReadFile(f, buffer.data() + got, kBuffer / size * size - got, &n) == RM_OK)
      got += n;
    // A tail shorter than a packet is left out: with 7000 bytes and 3200-byte packets, those at 0
    // and 3200 are cut and the last 600 bytes ignored.
    for (RMuint32 at = 0; at + size <= got; at += size) {
      testtools::AsfPayload payloads[testtools::kAsfMaxPayloads];
      RMuint32 count = 0;
      if (CutAsfPacket(buffer.data() + at, size, payloads, &count) != testtools::AsfCut::kOk) {
        ok = false;
        break;
      }
      ++c->packets;
      c->payloads += count;
    }
    // A block that was not filled is the last one. When the data ends exactly on a block boundary,
    // one more pass gets 0 bytes and stops here.
    if (got < kBuffer / size * size) break;
  }
  RMCloseFile(f);
  return ok;
}

// Only a failed open answers false; any negative result of av_read_frame ends the loop. A failed
// avformat_open_input frees the context itself, so the early return has nothing to release.
bool Theirs(const std::string& path, Count* c) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(ctx, pkt) >= 0) {
    ++c->packets;
    // The packet is reused for every frame, so its data reference must be dropped before the next
    // read.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return true;
}

bool Make(const std::string& dir) {
  const std::vector<std::vector<std::string>> runs = {
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=duration=60", "-ac", "2", "-c:a",
       "wmav2", "-b:a", "128k", dir + "/a.wma"},
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
       "-t", "60", "-c:v", "wmv2", "-b:v", "1M", "-f", "asf", dir + "/v.wmv"}};
  for (const auto& argv : runs) {
    if (!kv::Run(argv).status.Ok()) return false;
  }
  std::ifstream in(dir + "/v.wmv", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string data = bytes.str();
  // Only the first occurrence is replaced, and by a tag of equal length, so every size and offset
  // in the file stays valid.
  const std::size_t at = data.find("WMV2");
  if (at == std::string::npos) return false;
  data.replace(at, 4, "WMV3");
  // The temporary stream is flushed and closed at the end of this statement, before anything reads
  // the file.
  std::ofstream(dir + "/v3.wmv", std::ios::binary) << data;
  return true;
}

// libavformat's time over ours, on the worst of the files.
constexpr double kGoal = 1.0;

}  // namespace

int main() {
  // mkdtemp writes the final name into this array and returns a pointer to it, so it must be
  // writable and outlive dir.
  char dirTemplate[] = "/tmp/asf_bench.XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir || !Make(dir)) {
    std::fprintf(stderr, "cannot make the files with ffmpeg\n");
    return 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  struct File {
    const char* name;
    std::string path;
    testtools::AsfKind kind;
  };
  const File files[] = {{"wmav2 60 s", std::string(dir) + "/a.wma", testtools::AsfKind::kAudio},
                        {"WMV3 60 s", std::string(dir) + "/v3.wmv", testtools::AsfKind::kVideo}};
  double worst = 1e9;
  for (const File& f : files) {
    std::vector<double> ours, theirs;
    Count oc, tc;
    // The timing lambdas can return only a duration, so a refusal is noted here and judged once
    // Alternating has run all its rounds.
    bool failed = false;
    auto timeOurs = [&] {
      // Reset on each run, so the counts printed describe one pass and not the sum of the warm-up
      // and all rounds.
      oc = Count{};
      const std::uint64_t t0 = kv::MonotonicMicros();
      if (!Ours(f.path, f.kind, &oc)) failed = true;
      return static_cast<double>(kv::MonotonicMicros() - t0);
    };
    auto timeTheirs = [&] {
      tc = Count{};
      const std::uint64_t t0 = kv::MonotonicMicros();
      if (!Theirs(f.path, &tc)) failed = true;
      return static_cast<double>(kv::MonotonicMicros() - t0);
    };
    kv_bench::Alternating(kRounds, timeOurs, timeTheirs, &ours, &theirs);
    if (failed) {
      std::fprintf(stderr, "%s: refused by the test tools' reader or by libavformat\n", f.name);
      return 1;
    }
    const double o = kv_bench::MedianOf(ours), t = kv_bench::MedianOf(theirs);
    // Above 1 the test tools are faster: 30 ms against their 20 ms gives 1.5. The smallest ratio
    // of the files is what the goal judges.
    const double ratio = t / o;
    worst = std::min(worst, ratio);
    std::printf("%s: test tools %llu packets (%llu payloads) %.0f packets/s; libavformat %llu packets %.0f packets/s; "
                 "ratio (libavformat time / test tools time) %.2f\n",
                 f.name, oc.packets, oc.payloads, oc.packets / (o / 1e6), tc.packets, tc.packets / (t / 1e6), ratio);
  }
  kv_bench::Goals goals;
  goals.AtLeast("worst file: libavformat time / test tools time, medians", worst, kGoal);
  std::string files0 = std::string(dir);
  // rmdir removes only an empty directory, so the three files made go first.
  for (const char* n : {"/a.wma", "/v.wmv", "/v3.wmv"}) std::remove((files0 + n).c_str());
  rmdir(dir);
  return goals.ExitCode();
}
