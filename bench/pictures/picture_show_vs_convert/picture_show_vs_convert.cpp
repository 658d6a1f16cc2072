// picture_show_vs_convert (no arguments): a 12-megapixel (4000x3000) JPEG
// made by ImageMagick, shown on the 1280x720 screen by picture_show, against
//   convert SRC -resize 1280x720 -background black -gravity center -extent 1280x720 OUT.png
// and libvips (vips thumbnail, then vips gravity to the same letterboxed
// screen). Whole process against whole process, the sides alternating each
// round; the medians give the ratios convert / ours and vips / ours, both
// held to >= 1.0 (a missing vips is said and left out).
//
// Work on each side: picture_show decodes the whole 4000x3000 picture
// (RMOpenBitmapFile keeps the picture's own size for picture memory), so
// convert gets no reduced-size hint (-define jpeg:size) either; vips
// thumbnail shrinks on load (it decodes at a quarter), the most it is given.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;
// Debian's ImageMagick, not a wrapper earlier on PATH.
constexpr const char* kConvert = "/usr/bin/convert";

// Milliseconds of one run; a negative value when it failed.
double Timed(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  const auto start = Clock::now();
  const bool ok = kv::Run(argv, o).status.Ok();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return ok ? ms : -1;
}

bool Make(const std::string& dir, std::string* src) {
  *src = dir + "/big.jpg";
  return kv::Run({kConvert, "-seed", "7", "-size", "400x300", "plasma:", "-resize", "4000x3000!", "-quality", "90",
                  *src})
      .status.Ok();
}

}  // namespace

int main() {
  // Device paths: this benchmark works on host paths.
  ::unsetenv("DEVICE_ROOT");
  char pattern[] = "/tmp/kv-bench-pictures-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = pattern, out = dir + "/out.png";
  std::string src;
  if (!Make(dir, &src)) {
    std::fprintf(stderr, "picture_show_vs_convert: cannot make the 12-megapixel fixture with convert\n");
    return 1;
  }
  const std::vector<std::string> ours{KV_PICTURE_SHOW, src, out};
  const std::vector<std::string> convert{kConvert, src, "-resize", "1280x720", "-background", "black",
                                         "-gravity", "center", "-extent", "1280x720", out};
  const std::string thumb = dir + "/thumb.v";
  const std::vector<std::string> vips{"sh", "-c", "vips thumbnail \"$1\" \"$2\" 1280 --height 720 && "
                                      "vips gravity \"$2\" \"$3\" centre 1280 720 --extend black",
                                      "vips", src, thumb, out};
  std::vector<double> a, b, c, d;
  kv_bench::Alternating(kRounds, [&] { return Timed(ours); }, [&] { return Timed(convert); }, &a, &b);
  kv_bench::Alternating(kRounds, [&] { return Timed(ours); }, [&] { return Timed(vips); }, &d, &c);
  std::string rm = dir;
  kv::Run({"rm", "-rf", "--", rm});
  for (const std::vector<double>* runs : {&a, &b, &d}) {
    if (std::any_of(runs->begin(), runs->end(), [](double v) { return v < 0; })) {
      std::fprintf(stderr, "picture_show_vs_convert: %s failed\n", runs == &b ? "convert" : "picture_show");
      return 1;
    }
  }
  const bool withVips = std::none_of(c.begin(), c.end(), [](double v) { return v < 0; });
  // Each ratio against the rounds of ours that alternated with that peer.
  const double oursMs = kv_bench::MedianOf(a), convertMs = kv_bench::MedianOf(b);
  const double oursByVipsMs = kv_bench::MedianOf(d), vipsMs = kv_bench::MedianOf(c);
  std::printf("picture_show %.1f ms, convert %.1f ms; picture_show %.1f ms, vips %.1f ms (medians of %d alternated "
              "rounds, 4000x3000 JPEG)\n",
              oursMs, convertMs, oursByVipsMs, vipsMs, kRounds);
  kv_bench::Goals goals;
  goals.AtLeast("convert / picture_show", convertMs / oursMs, 1.0);
  if (withVips) {
    goals.AtLeast("vips / picture_show", vipsMs / oursByVipsMs, 1.0);
  } else {
    std::printf("vips failed or is not installed: no vips figure\n");
  }
  return goals.ExitCode();
}
