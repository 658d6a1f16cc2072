// osd_page_draw: a full 1280 x 720 page (a fill, a background JPEG, 10 PNGs,
// 50 strings) drawn cold once, then 200 times warm; as fractions of the
// 16.7 ms frame, the cold draw at most 1 and the warm median at most 0.25.
// Then the PNG snapshot of that page against ImageMagick's convert encoding
// the same raw RGBA, alternating which goes first (ratio of medians at most
// 1). convert also makes the pictures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "gfxlib.h"
#include "sim/sim_gfx.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The goals below are fractions of this 16.67 ms: about 4.17 ms for a warm draw and the whole
// frame for the cold one.
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kWarmGoal = 0.25;     // of a frame
constexpr double kColdGoal = 1.0;      // of a frame
constexpr double kSnapshotGoal = 1.0;  // ours / convert

bool Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions o;
  o.timeoutMs = 120000;
  return kv::Run(argv, o).status.Ok();
}

// The bitmaps and strings hold raw pointers into names, texts and font, so once built a Page must
// stay where it is, and its names and texts must not change.
struct Page {
  std::vector<std::string> names;
  std::vector<tagRMBitmapObject> bitmaps;
  std::vector<std::string> texts;
  std::vector<tagRMStringObject> strings;
  char background[64] = "/background.jpg";
  char font[32] = "KelvaroOSD118x23";
};

void Build(Page* p, const std::string& dir) {
  p->names.reserve(10);
  for (int i = 0; i < 10; ++i) {
    p->names.push_back("/icon" + std::to_string(i) + ".png");
    std::vector<RMuint32> px(96 * 96);
    // The top byte is alpha, from 0x60 for icon 0 to 0xF0 for icon 9, so every icon is
    // translucent. The product wraps at 32 bits and the shift leaves 24, so the colour never
    // reaches alpha: pixel 1 of icon 0 is 0x609E3779.
    for (unsigned k = 0; k < px.size(); ++k) px[k] = (0x60u + 0x10u * unsigned(i)) << 24 | (k * 2654435761u >> 8);
    // The picture is written under dir, while the bitmap keeps only the name with its leading
    // slash; main sets DEVICE_ROOT to the same dir.
    sim_png_write((dir + p->names.back()).c_str(), px.data(), 96, 96);
  }
  for (int i = 0; i < 10; ++i) {
    tagRMBitmapObject b{};
    // Pointers are taken only once all names are in place: a reallocation would move short
    // strings, whose characters can lie inside the string object itself.
    b.file = &p->names[std::size_t(i)][0];
    // A step of 115 keeps the 96-pixel icons apart, and the last one, at 1095, ends at 1191 of
    // 1280.
    b.x = RMuint16(60 + 115 * i);
    b.y = 80;
    b.visible = 1;
    b.zIndex = RMuint8(i % 3);
    p->bitmaps.push_back(b);
  }
  p->texts.reserve(50);
  for (int i = 0; i < 50; ++i) p->texts.push_back("Menu entry number " + std::to_string(i) + " - Film title");
  for (int i = 0; i < 50; ++i) {
    tagRMStringObject s{};
    // Two columns of 25 rows: string 30 lands at x 660, y 300. The last row starts at 680 and ends
    // at 700, still inside the 720 lines.
    s.x = RMuint16(60 + (i / 25) * 600);
    s.y = RMuint16(200 + (i % 25) * 20);
    s.width = 560;
    s.height = 20;
    s.text = &p->texts[std::size_t(i)][0];
    s.fontfile = p->font;
    s.visible = 1;
    s.foregroundcolor = 0xffffffff;
    s.transparentbackground = 1;
    p->strings.push_back(s);
  }
}

// Goes from back to front: the opaque fill, the background with the icons, then the text. The
// pointer list is rebuilt on each call, so its small cost is part of every timed draw.
void Draw(Page& p) {
  gfxDrawRect(nullptr, 0, 0, 1280, 720, 0xff000000);
  tagRMPageBackground bg{p.background, 0, 0, 0, 1};
  std::vector<tagRMBitmapObject*> bitmaps;
  for (auto& b : p.bitmaps) bitmaps.push_back(&b);
  gfxDrawPageWithBitmaps(nullptr, &bg, bitmaps.data(), RMuint32(bitmaps.size()), nullptr, 0);
  for (auto& s : p.strings) gfxDrawString(nullptr, 0, 0, &s);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kvbench-osd-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  ::setenv("DEVICE_ROOT", dir.c_str(), 1);
  if (!Convert({"-size", "1280x720", "plasma:fractal", "-seed", "7", "-quality", "85", dir + "/background.jpg"})) {
    std::fprintf(stderr, "osd_page_draw: convert is needed (imagemagick)\n");
    return 1;
  }
  RMuint32 surface = 0;
  // The surface comes first because gfxSetOSDParams needs its handle; the chain stops at the first
  // step that fails.
  if (sim_surface_create(1280, 720, &surface) != RM_OK || gfxInit(nullptr) != RM_OK ||
      gfxSetOSDParams(nullptr, surface, 1280, 720) != RM_OK)
    return 1;
  Page page;
  Build(&page, dir);

  auto t0 = Clock::now();
  // This has to be the first Draw in the process, or the cold figure would measure a page already
  // drawn.
  Draw(page);
  const double cold = Ms(Clock::now() - t0);
  std::vector<double> warm;
  for (int i = 0; i < 200; ++i) {
    t0 = Clock::now();
    Draw(page);
    warm.push_back(Ms(Clock::now() - t0));
  }
  const double median = kv_bench::MedianOf(warm);
  kv_bench::Goals goals;
  std::printf("osd_page_draw: cold first draw %.2f ms, warm median %.2f ms over 200 draws\n", cold, median);
  goals.AtMost("cold draw / 16.7 ms frame", cold / kFrameMs, kColdGoal);
  goals.AtMost("warm draw / 16.7 ms frame, median", median / kFrameMs, kWarmGoal);

  // The snapshot writer against convert on the same pixels.
  std::vector<RMuint32> px(1280 * 720);
  // The surface still holds the last warm draw, so convert gets the same page that the snapshot
  // encodes.
  sim_surface_read(surface, px.data(), RMuint32(px.size()));
  std::vector<unsigned char> rgba(px.size() * 4);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Turns each ARGB word into the bytes R, G, B, A that convert's rgba: input expects:
    // 0x80112233 becomes 11 22 33 80.
    rgba[i * 4] = (unsigned char)(px[i] >> 16);
    rgba[i * 4 + 1] = (unsigned char)(px[i] >> 8);
    rgba[i * 4 + 2] = (unsigned char)px[i];
    rgba[i * 4 + 3] = (unsigned char)(px[i] >> 24);
  }
  const std::string raw = dir + "/page.rgba";
  if (std::FILE* f = std::fopen(raw.c_str(), "wb")) {
    std::fwrite(rgba.data(), 1, rgba.size(), f);
    std::fclose(f);
  }
  std::vector<double> ours, theirs;
  auto snapshot = [&] {
    auto t = Clock::now();
    const bool ok = sim_gfx_snapshot((dir + "/ours.png").c_str()) == RM_OK;
    // A failed snapshot reports kFailedRound instead of its time, so a quick failure is not
    // recorded as a fast round.
    return ok ? Ms(Clock::now() - t) : kv_bench::kFailedRound;
  };
  auto convert = [&] {
    auto t = Clock::now();
    // Raw pixels carry no header, so the size and depth must be given and match the buffer above.
    // The time includes starting the process and reading the file.
    const bool ok = Convert({"-size", "1280x720", "-depth", "8", "rgba:" + raw, dir + "/theirs.png"});
    return ok ? Ms(Clock::now() - t) : kv_bench::kFailedRound;
  };
  kv_bench::Alternating(7, snapshot, convert, &ours, &theirs);
  const double ratio = kv_bench::MedianOf(ours) / kv_bench::MedianOf(theirs);
  std::printf("osd_page_draw: snapshot %.2f ms, convert %.2f ms (medians)\n", kv_bench::MedianOf(ours),
              kv_bench::MedianOf(theirs));
  goals.AtMost("snapshot / convert, medians", ratio, kSnapshotGoal);
  // The library is shut down before the surface it was set to draw on is destroyed.
  gfxUnInit(nullptr);
  sim_surface_destroy(surface);
  std::error_code ec;
  // The error_code form does not throw on a failed removal, so the exit status still comes from
  // the goals.
  std::filesystem::remove_all(dir, ec);
  return goals.ExitCode();
}
