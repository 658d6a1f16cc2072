// dvbsub_mkstream: writes a DVB subtitle transport stream through
// libavcodec's dvbsub encoder and libavformat's MPEG-TS muxer. Each display
// set holds 1-3 regions of text-like bitmaps in 4, 16 or 256 colours, one
// object per region, a 30 s time-out; some sets clear the screen.
//
//   dvbsub_mkstream OUT.ts [--colours 4|16|256] [--sets N] [--regions 1-3]
//                   [--display WxH] [--clear-every K] [--seed S]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Generates a subtitle stream of random text-like bitmaps and muxes it into an MPEG-TS file. main
// opens the encoder and the muxer, then for each display set fills rectangles through Draw and
// Palette, encodes them into one reused buffer and writes the result as a packet. The random
// choices come from a single Rng seeded from the options, so the order of calls to it is part of
// the output: an added or moved call changes what follows for the same seed.
struct Options {
  std::string out;
  int colours = 16;
  int sets = 8;
  int regions = 2;
  int displayWidth = 0;  // 0: no display definition
  int displayHeight = 0;
  int clearEvery = 4;
  unsigned seed = 1;
};

// An xorshift generator: a state of 0 would stay 0, so s has to start non-zero.
struct Rng {
  std::uint32_t s;
  std::uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Both ends are included: Range(6, 14) takes Next() modulo 9 and adds 6. hi must not be less
  // than lo, as hi = lo - 1 would divide by zero.
  int Range(int lo, int hi) { return lo + (int)(Next() % (std::uint32_t)(hi - lo + 1)); }
};

int Usage() {
  std::fprintf(stderr,
               "usage: dvbsub_mkstream OUT.ts [--colours 4|16|256] [--sets N] [--regions 1-3]\n"
               "                       [--display WxH] [--clear-every K] [--seed S]\n");
  return 1;
}

bool Parse(int argc, char** argv, Options* o) {
  if (argc < 2) return false;
  o->out = argv[1];
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    // atoi answers 0 for text without digits. The final check refuses that for colours, sets and
    // regions, while for --clear-every it means that no set clears the screen.
    if (a == "--colours") o->colours = std::atoi(v);
    else if (a == "--sets") o->sets = std::atoi(v);
    else if (a == "--regions") o->regions = std::atoi(v);
    else if (a == "--clear-every") o->clearEvery = std::atoi(v);
    else if (a == "--seed") o->seed = (unsigned)std::strtoul(v, nullptr, 10);
    else if (a == "--display") {
      if (std::sscanf(v, "%dx%d", &o->displayWidth, &o->displayHeight) != 2) return false;
    } else {
      return false;
    }
  }
  return (o->colours == 4 || o->colours == 16 || o->colours == 256) && o->sets > 0 && o->sets <= 100000 &&
         o->regions >= 1 && o->regions <= 3;
}

// Palette: entry 0 transparent, then shades from the text colour to its
// outline, some half transparent.
void Palette(int colours, Rng& rng, std::uint32_t* pal) {
  pal[0] = 0;
  for (int i = 1; i < colours; i++) {
    // Every fifth entry is half transparent: 5, 10 and 15 in a palette of 16.
    std::uint32_t a = (i % 5 == 0) ? 0x80 : 0xFF;
    // Separate initialisers run in order, so red, green and blue take their numbers in a fixed
    // sequence; as operands of one expression their order would not be fixed.
    std::uint32_t r = (std::uint32_t)rng.Range(0, 255), g = (std::uint32_t)rng.Range(0, 255),
                  b = (std::uint32_t)rng.Range(0, 255);
    pal[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

// Glyph-like blocks: strokes of a main colour with a border of other codes.
void Draw(std::uint8_t* px, int w, int h, int colours, Rng& rng) {
  std::memset(px, 0, (size_t)w * h);
  int x = 4;
  // A glyph starts only while more than 12 pixels remain, yet it can be 14 wide, so the inner loop
  // still has to stop at w.
  while (x + 12 < w) {
    int gw = rng.Range(6, 14);
    // The ranges need a height such as the 20 to 48 that main passes: h = 20 gives top 2 to 6 and
    // bottom 13 to 18, so top < bottom holds.
    int top = rng.Range(2, h / 3), bottom = rng.Range(h * 2 / 3, h - 2);
    int main = rng.Range(1, colours - 1), edge = rng.Range(1, colours - 1);
    for (int yy = top; yy < bottom; yy++) {
      for (int xx = x; xx < x + gw && xx < w; xx++) {
        // A stroke covers the left three columns, the top two and last two rows, and diagonal
        // stripes. The border is the column and row just inside the left and top strokes, and
        // shows only where no stroke covers it.
        bool stroke = (xx - x < 3) || (yy - top < 2) || ((xx + yy) % 7 < 2) || (bottom - yy < 3);
        bool border = (xx - x == 3) || (yy - top == 2);
        if (stroke) px[yy * w + xx] = (std::uint8_t)main;
        else if (border) px[yy * w + xx] = (std::uint8_t)edge;
        else if (colours > 4 && (xx * 31 + yy * 17) % 11 == 0) px[yy * w + xx] = (std::uint8_t)rng.Range(1, colours - 1);
      }
    }
    x += gw + rng.Range(2, 8);
    if (rng.Range(0, 9) == 0) x += 10;  // word gap
  }
}

int Fail(const char* what, int err) {
  char text[128];
  av_strerror(err, text, sizeof(text));
  std::fprintf(stderr, "dvbsub_mkstream: %s: %s\n", what, text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) return Usage();
  // The + 1 gives seed 0 a state of 1, since the generator cannot leave 0.
  Rng rng{o.seed * 2654435761u + 1};
  int dw = o.displayWidth ? o.displayWidth : 720, dh = o.displayHeight ? o.displayHeight : 576;

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVB_SUBTITLE);
  if (!codec) return Fail("no dvbsub encoder", AVERROR_ENCODER_NOT_FOUND);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = dw;
  enc->height = dh;
  enc->time_base = AVRational{1, 90000};
  int err = avcodec_open2(enc, codec, nullptr);
  if (err < 0) return Fail("open encoder", err);

  AVFormatContext* oc = nullptr;
  err = avformat_alloc_output_context2(&oc, nullptr, "mpegts", o.out.c_str());
  if (err < 0) return Fail("output", err);
  AVStream* st = avformat_new_stream(oc, nullptr);
  st->time_base = AVRational{1, 90000};
  err = avcodec_parameters_from_context(st->codecpar, enc);
  if (err < 0) return Fail("stream parameters", err);
  err = avio_open(&oc->pb, o.out.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) return Fail("open output", err);
  err = avformat_write_header(oc, nullptr);
  if (err < 0) return Fail("header", err);

  std::vector<std::uint8_t> buf(1 << 20);
  for (int set = 0; set < o.sets; set++) {
    // With K = 4 the remainder is 3 at sets 3, 7 and 11, so those are sent without rectangles.
    bool clear = o.clearEvery > 0 && set % o.clearEvery == o.clearEvery - 1;
    int count = clear ? 0 : rng.Range(1, o.regions);
    AVSubtitle sub = {};
    sub.format = 0;
    sub.start_display_time = 0;
    sub.end_display_time = 30000;
    sub.num_rects = (unsigned)count;
    // The spare element keeps the vector non-empty, so data() is a real pointer even for a
    // clearing set with count 0.
    std::vector<AVSubtitleRect*> rects((size_t)count + 1, nullptr);
    sub.rects = rects.data();
    int y = dh - 20;
    // Regions are stacked from the bottom up, last index first, so that index order runs from top
    // to bottom. On 576 lines y starts at 556, and a height of 40 with a gap of 10 puts the first
    // one at 506.
    for (int r = count - 1; r >= 0; r--) {
      AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
      rect->type = SUBTITLE_BITMAP;
      // On a 720 wide display this gives 120 to 540, odd values rounded down. Staying below dw
      // keeps the range for x valid.
      rect->w = rng.Range(dw / 6, dw * 3 / 4) & ~1;
      rect->h = rng.Range(20, 48) & ~1;
      y -= rect->h + rng.Range(4, 16);
      if (y < 0) y = 0;
      rect->x = rng.Range(0, dw - rect->w);
      rect->y = y;
      rect->nb_colors = o.colours;
      rect->linesize[0] = rect->w;
      rect->data[0] = static_cast<std::uint8_t*>(av_malloc((size_t)rect->w * rect->h));
      // There is room for 256 entries of 4 bytes whatever the colour count; entries that Palette
      // does not fill stay 0.
      rect->data[1] = static_cast<std::uint8_t*>(av_mallocz(256 * 4));
      Draw(rect->data[0], rect->w, rect->h, o.colours, rng);
      Palette(o.colours, rng, reinterpret_cast<std::uint32_t*>(rect->data[1]));
      rects[(size_t)r] = rect;
    }
    int size = avcodec_encode_subtitle(enc, buf.data(), (int)buf.size(), &sub);
    // Freed piece by piece because the pointer array belongs to the vector, and avsubtitle_free
    // would free that array too. This comes before the size test so that a failed encode releases
    // them as well.
    for (int r = 0; r < count; r++) {
      av_free(rects[(size_t)r]->data[0]);
      av_free(rects[(size_t)r]->data[1]);
      av_free(rects[(size_t)r]);
    }
    if (size < 0) return Fail("encode", size);
    AVPacket* pkt = av_packet_alloc();
    av_new_packet(pkt, size);
    std::memcpy(pkt->data, buf.data(), (size_t)size);
    // Sets start at 1 s and follow every 2 s: set 3 gets 90000 + 540000 = 630000 ticks, or 7 s.
    // The cast makes the product 64-bit, as high set numbers exceed 32 bits.
    std::int64_t pts90 = 90000 + (std::int64_t)set * 2 * 90000;
    // avformat_write_header may change the stream's time base, so the ticks are converted to the
    // one now in st.
    pkt->pts = pkt->dts = av_rescale_q(pts90, AVRational{1, 90000}, st->time_base);
    pkt->duration = av_rescale_q(30 * 90000, AVRational{1, 90000}, st->time_base);
    pkt->stream_index = st->index;
    err = av_interleaved_write_frame(oc, pkt);
    av_packet_free(&pkt);
    if (err < 0) return Fail("write", err);
  }
  // The trailer still writes through oc->pb, so it has to come before the file is closed.
  av_write_trailer(oc);
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  avcodec_free_context(&enc);
  return 0;
}
