// dvbsub_vs_libavcodec: display sets per second of this library against
// libavcodec's dvbsub decoder on the same stream in the same run.
//
// One stream per region depth (4, 16 and 256 colours: 2-, 4- and 8-bit
// regions, 720x576, some hundred sets) comes from dvbsub_mkstream, is
// demultiplexed into memory once with libavformat, and each decoder runs
// over all its PES data fields again and again: after a warm-up, twelve
// rounds of at least 0.2 s each, the decoder that goes first swapping every
// round. The median round of each is compared, so that a load spike on the
// machine in one round does not decide the ratio; one ratio per depth. The
// callback only frees the copies it is handed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "host_memory.h"
#include "rmdvbsubs.h"
#include "rmhooks.h"
#include "rmvdemux.h"

namespace {

// libavformat hands the data field without its data identifier and
// stream id; `field` is the whole data field as the demultiplexer gives it.
struct Pes {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> field;
  std::int64_t pts;
};

using Clock = std::chrono::steady_clock;

bool Demux(const std::string& path, std::vector<Pes>* out, AVCodecParameters** params) {
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fc, nullptr);
  int index = av_find_best_stream(fc, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  if (index < 0) return false;
  *params = avcodec_parameters_alloc();
  avcodec_parameters_copy(*params, fc->streams[index]->codecpar);
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fc, pkt) >= 0) {
    if (pkt->stream_index == index) {
      Pes p{std::vector<std::uint8_t>(pkt->data, pkt->data + pkt->size), {0x20, 0x00}, pkt->pts};
      p.field.insert(p.field.end(), p.data.begin(), p.data.end());
      out->push_back(std::move(p));
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fc);
  return !out->empty();
}

double RunLibavcodec(const std::vector<Pes>& sets, const AVCodecParameters* params, double budget, std::uint64_t* done) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVB_SUBTITLE);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, params);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  auto start = Clock::now();
  double seconds = 0;
  std::uint64_t rects = 0;
  do {
    for (const Pes& p : sets) {
      pkt->data = const_cast<std::uint8_t*>(p.data.data());
      pkt->size = (int)p.data.size();
      pkt->pts = p.pts;
      AVSubtitle sub;
      int got = 0;
      if (avcodec_decode_subtitle2(dec, &sub, &got, pkt) >= 0 && got) {
        rects += sub.num_rects;
        avsubtitle_free(&sub);
      }
    }
    *done += sets.size();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < budget);
  pkt->data = nullptr;
  pkt->size = 0;
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  return rects ? seconds : -1;  // nothing decoded: the round failed
}

std::uint64_t g_records = 0;

RMstatus FreeCopies(RMDVBSubsRegion region, void*) {
  g_records++;
  if (region.codingMethod == 0) {
    RMFree(region.form.pixel.pixels);
    RMFree(region.form.pixel.clut);
  } else {
    RMFree(region.form.character.codes);
    RMFree(region.form.character.clut);
  }
  return RM_OK;
}

double RunLibrary(const std::vector<Pes>& sets, double budget, std::uint64_t* done) {
  RMDVBSubsParams params = {RM_VDEMUX_TYPE_TS188, 1, 2, 0};
  RMDVBSubsHandle h = nullptr;
  if (RMDVBSubsOpen(&params, &h) != RM_OK) std::exit(2);
  RMDVBSubsRegisterCallback(h, FreeCopies, nullptr);
  auto start = Clock::now();
  double seconds = 0;
  do {
    for (const Pes& p : sets)
      parser_spu_rmvdemux_callback(p.field.data(), (RMuint32)p.field.size(), (RMuint64)p.pts, 1, RM_VDEMUX_KIND_PRIVATE,
                                   0xBD, 0, h);
    *done += sets.size();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < budget);
  RMDVBSubsClose(h);
  return seconds;
}

// Makes the stream of `colours` and demultiplexes it; false on failure.
bool MakeStream(const std::string& sets, int colours, std::vector<Pes>* pes, AVCodecParameters** params) {
  char dir[] = "/tmp/dvbsub-bench-XXXXXX";
  if (!mkdtemp(dir)) return false;
  std::string ts = std::string(dir) + "/bench.ts";
  kv::RunResult made = kv::Run({DVBSUB_MKSTREAM, ts, "--colours", std::to_string(colours), "--sets", sets,
                                "--regions", "3", "--clear-every", "0", "--seed", "42"});
  bool ok = made.status.Ok();
  if (!ok) std::fprintf(stderr, "dvbsub_mkstream: %s\n", made.status.Describe().c_str());
  ok = ok && Demux(ts, pes, params);
  kv::Run({"rm", "-rf", "--", dir});
  return ok;
}

// Alternating rounds on one stream, the decoder that goes first swapping
// every round; answers the ratio of the medians (ours / libavcodec).
double Compare(const std::vector<Pes>& pes, const AVCodecParameters* params) {
  constexpr int kRounds = 12;
  constexpr double kRoundSeconds = 0.2;
  std::vector<double> av, ours;
  double avTotal = 0, ourTotal = 0;
  g_records = 0;
  auto runAv = [&] {
    std::uint64_t sets = 0;
    double s = RunLibavcodec(pes, params, kRoundSeconds, &sets);
    if (s <= 0) return kv_bench::kFailedRound;
    avTotal += s;
    return sets / s;
  };
  auto runOurs = [&] {
    std::uint64_t sets = 0;
    const std::uint64_t before = g_records;
    double s = RunLibrary(pes, kRoundSeconds, &sets);
    if (g_records == before) return kv_bench::kFailedRound;  // no region came out
    ourTotal += s;
    return sets / s;
  };
  kv_bench::Alternating(kRounds, runOurs, runAv, &ours, &av);
  double avRate = kv_bench::MedianOf(av), ourRate = kv_bench::MedianOf(ours);
  std::printf("  %d rounds after a warm-up, %.1f s of libavcodec, %.1f s of dvbsublib, %llu records\n", kRounds,
              avTotal, ourTotal, (unsigned long long)g_records);
  std::printf("  libavcodec: %.0f display sets/s (median)\n", avRate);
  std::printf("  dvbsublib:  %.0f display sets/s (median)\n", ourRate);
  return ourRate / avRate;
}

// Ours at least 1.2 times libavcodec's display sets per second at every depth.
constexpr double kGoal = 1.2;

}  // namespace

int main(int argc, char** argv) {
  std::string sets = argc > 1 ? argv[1] : "300";
  struct Depth {
    int colours;
    int bits;
    double ratio;
  } depths[] = {{4, 2, 0}, {16, 4, 0}, {256, 8, 0}};
  for (Depth& d : depths) {
    std::vector<Pes> pes;
    AVCodecParameters* params = nullptr;
    if (!MakeStream(sets, d.colours, &pes, &params)) return 2;
    std::size_t bytes = 0;
    for (const Pes& p : pes) bytes += p.data.size();
    std::printf("stream: %zu display sets, %zu bytes of PES data, 720x576, %d-bit regions\n", pes.size(), bytes,
                d.bits);
    d.ratio = Compare(pes, params);
    avcodec_parameters_free(&params);
  }
  kv_bench::Goals goals;
  for (const Depth& d : depths) {
    char what[64];
    std::snprintf(what, sizeof what, "%d-bit regions: ours / libavcodec sets per second", d.bits);
    goals.AtLeast(what, d.ratio, kGoal);
  }
  if (dvbsub_host::Memory().liveBlocks != 0) {
    std::fprintf(stderr, "dvbsublib: %lld blocks still allocated\n", (long long)dvbsub_host::Memory().liveBlocks);
    return 2;
  }
  return goals.ExitCode();
}
