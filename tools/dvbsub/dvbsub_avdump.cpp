// dvbsub_avdump: decodes the DVB subtitle stream of a file with libavcodec's
// dvbsub decoder and prints one line per rectangle, in the format of
// dvbsub_dump (the keys both can give):
//   start=<ms> end=<ms> x= y= w= h= bpp= form=argb pix=<fnv64> clut=i:AARRGGBB,...
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace {

// Decodes the DVB subtitle stream of one file and prints a line of text per rectangle. main picks
// the stream, sends its packets to the decoder and hands the rectangles of each decoded subtitle
// to Print, which hashes the pixels with Fnv64 and lists the palette entries in use. The hash
// covers w bytes of each row and skips the padding up to linesize, so equal pictures give equal
// values whatever their stride.
std::uint64_t Fnv64(const std::uint8_t* data, int w, int h, int linesize) {
  std::uint64_t v = 1469598103934665603ull;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      v ^= data[y * linesize + x];
      v *= 1099511628211ull;
    }
  }
  return v;
}

// Picks the smallest depth whose codes cover the palette: 4 colours give 2 bits, 5 to 16 give 4,
// and 17 or more give 8.
int Bits(int colours) { return colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

void Print(const AVSubtitleRect* r, std::int64_t startMs, std::int64_t endMs) {
  std::printf("start=%" PRId64 " end=%" PRId64 " x=%d y=%d w=%d h=%d bpp=%d form=argb pix=%016" PRIx64 " clut=",
              startMs, endMs, r->x, r->y, r->w, r->h, Bits(r->nb_colors),
              Fnv64(r->data[0], r->w, r->h, r->linesize[0]));
  // The set drops duplicates and sorts, so each code is listed once, in ascending order.
  std::set<int> used;
  for (int y = 0; y < r->h; y++)
    for (int x = 0; x < r->w; x++) used.insert(r->data[0][y * r->linesize[0] + x]);
  const std::uint32_t* pal = reinterpret_cast<const std::uint32_t*>(r->data[1]);
  bool first = true;
  for (int code : used) {
    // A code at or above nb_colors prints as 00000000 and the palette is not read for it.
    std::printf("%s%d:%08x", first ? "" : ",", code, code < r->nb_colors ? pal[code] : 0u);
    first = false;
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dvbsub_avdump FILE\n");
    return 1;
  }
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, argv[1], nullptr, nullptr) < 0 || avformat_find_stream_info(fc, nullptr) < 0) {
    std::fprintf(stderr, "dvbsub_avdump: cannot read %s\n", argv[1]);
    return 2;
  }
  int index = av_find_best_stream(fc, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  if (index < 0 || fc->streams[index]->codecpar->codec_id != AV_CODEC_ID_DVB_SUBTITLE) {
    std::fprintf(stderr, "dvbsub_avdump: no DVB subtitle stream in %s\n", argv[1]);
    return 2;
  }
  AVStream* st = fc->streams[index];
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVB_SUBTITLE);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, st->codecpar);
  dec->pkt_timebase = st->time_base;
  if (avcodec_open2(dec, codec, nullptr) < 0) return 2;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fc, pkt) >= 0) {
    if (pkt->stream_index == index) {
      AVSubtitle sub = {};
      int got = 0;
      std::int64_t pts90 = av_rescale_q(pkt->pts, st->time_base, AVRational{1, 90000});
      if (avcodec_decode_subtitle2(dec, &sub, &got, pkt) >= 0 && got) {
        // Display times are milliseconds relative to the packet's pts, and 90 ticks make one: pts
        // 180000 with an end time of 30000 ends at 32000.
        std::int64_t startMs = pts90 / 90 + sub.start_display_time;
        for (unsigned i = 0; i < sub.num_rects; i++)
          Print(sub.rects[i], startMs, pts90 / 90 + sub.end_display_time);
        avsubtitle_free(&sub);
      }
    }
    // Each packet read holds a reference, so it is dropped for packets of other streams too.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fc);
  return 0;
}
