// The video site's entry-file reader and the UTF-8 helpers of its texts.
#include "gui/video_site_entry.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/process_runner.h"

namespace yt {

const char* const kFeedFolders[kFeedCount] = {
    "/YouTube/most_viewed",     "/YouTube/top_rated",      "/YouTube/recently_featured",
    "/YouTube/watch_on_mobile", "/YouTube/most_discussed", "/YouTube/top_favorites",
    "/YouTube/most_linked",     "/YouTube/most_responded", "/YouTube/most_recent",
    "/YouTube/users",           "/YouTube/search",         "/YouTube/my_favorites"};

namespace {

// One line for each field that ParseEntryFile stores; further lines are ignored.
constexpr int kLines = 9;
constexpr int kMaxPicture = 5;

bool Continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The longest prefix of at most `max` bytes of [text, text+len) that does
// not end inside a character.
std::size_t CutAtCharacter(const char* text, std::size_t len, std::size_t max) {
  if (len <= max) return len;
  std::size_t n = max;
  for (int i = 0; i < 3 && n > 0 && Continuation(static_cast<unsigned char>(text[n])); ++i) --n;
  if (Continuation(static_cast<unsigned char>(text[n]))) n = max;  // not UTF-8: plain cut
  return n;
}

// Cuts the line to fit out and terminates it. The capacity must be at least 1, since one byte is
// kept for the terminator.
void Store(const std::string& line, char* out, std::size_t capacity) {
  const std::size_t n = CutAtCharacter(line.data(), line.size(), capacity - 1);
  std::memcpy(out, line.data(), n);
  out[n] = '\0';
}

RMuint32 Decimal(const std::string& line) {
  // Ten digits cover the 32-bit range and cannot overflow the 64-bit sum.
  if (line.empty() || line.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + std::uint64_t(c - '0');
  }
  // 4294967295 is kept; 4294967296 gives 0, like malformed input, rather than wrapping.
  return v > 0xffffffffu ? 0 : RMuint32(v);
}

float Rating(const std::string& line) {
  if (line.empty() || line.size() > 64) return 0.0f;
  const char* begin = line.c_str();
  char* end = nullptr;
  // strtod sets errno only on a range error, so an older value has to be cleared first.
  errno = 0;
  const double v = std::strtod(begin, &end);
  // The whole line must be a number: "4.5" is accepted, while "4.5 stars" gives 0.
  if (end == begin || errno != 0 || *end != '\0' || !std::isfinite(v)) return 0.0f;
  const float f = float(v);
  // A value such as 1e39 is finite as a double but too large for a float, so it is checked again
  // after the conversion.
  return std::isfinite(f) ? f : 0.0f;
}

// Line n (from 0) of the bytes: up to "\n", without a trailing "\r", cut at
// a NUL.
std::string LineAt(const std::string& bytes, std::size_t* pos) {
  if (*pos >= bytes.size()) return std::string();
  const std::size_t end = bytes.find('\n', *pos);
  const std::size_t stop = end == std::string::npos ? bytes.size() : end;
  std::string line = bytes.substr(*pos, stop - *pos);
  *pos = end == std::string::npos ? bytes.size() : end + 1;
  // The NUL cut comes before the "\r" check, so a "\r" that ends up last because of the cut is
  // removed too.
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Reads nine lines by position. LineAt gives empty strings once the bytes run out, so a short file
// yields empty texts and zero numbers.
VideoInfo ParseEntryFile(const std::string& bytes) {
  VideoInfo v;
  std::memset(&v, 0, sizeof v);
  std::size_t pos = 0;
  std::string lines[kLines];
  for (int i = 0; i < kLines; ++i) lines[i] = LineAt(bytes, &pos);
  Store(lines[0], v.title, sizeof v.title);
  Store(lines[1], v.user, sizeof v.user);
  v.duration = Decimal(lines[2]);
  v.views = Decimal(lines[3]);
  v.rating = Rating(lines[4]);
  Store(lines[5], v.category, sizeof v.category);
  Store(lines[6], v.pageUrl, sizeof v.pageUrl);
  Store(lines[7], v.thumbnailUrl, sizeof v.thumbnailUrl);
  Store(lines[8], v.description, sizeof v.description);
  return v;
}

// Returns the bytes taken by the first chars characters. It stops at the lead byte of the next
// one, so the last counted character keeps its continuation bytes: for "a", C3 A9, "b" and 2
// characters the result is 3.
std::size_t Utf8PrefixBytes(const char* text, std::size_t chars) {
  if (!text) return 0;
  std::size_t i = 0, seen = 0;
  while (text[i]) {
    if (!Continuation(static_cast<unsigned char>(text[i]))) {
      if (seen == chars) break;
      ++seen;
    }
    ++i;
  }
  return i;
}

std::size_t Utf8Chars(const char* text) {
  std::size_t n = 0;
  for (std::size_t i = 0; text && text[i]; ++i) n += Continuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
  return n;
}

// Copies count characters from character first, both measured in characters, while capacity is in
// bytes. A start past the end gives an empty text.
void Utf8Slice(const char* text, std::size_t first, std::size_t count, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = '\0';
  if (!text) return;
  const std::size_t from = Utf8PrefixBytes(text, first);
  const std::size_t to = Utf8PrefixBytes(text + from, count);
  const std::size_t n = CutAtCharacter(text + from, to, capacity - 1);
  std::memcpy(out, text + from, n);
  out[n] = '\0';
}

// Rounds a rating to picture 0 to 5: 3.4 gives 3 and 3.5 gives 4. Negative and non-finite ratings
// give 0.
int RatePicture(float rating) {
  if (!std::isfinite(rating) || rating <= 0.0f) return 0;
  if (rating >= float(kMaxPicture)) return kMaxPicture;
  const int n = int(rating + 0.5f);
  return n > kMaxPicture ? kMaxPicture : n;
}

namespace {

constexpr std::int64_t kProbeTimeoutMs = 5000;

// Asks wget for its version and accepts the timeout option only from GNU Wget. The answer, a
// failed probe included, is kept until PATH changes, since another PATH may lead to another wget.
bool WgetTakesTimeout() {
  static std::mutex lock;
  static std::string probedPath;
  static bool probed = false, takes = false;
  const char* path = std::getenv("PATH");
  // Held during the probe as well, so that concurrent callers wait for one answer instead of each
  // starting wget.
  std::lock_guard<std::mutex> guard(lock);
  if (probed && probedPath == (path ? path : "")) return takes;
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.stderrPath = "/dev/null";
  o.timeoutMs = kProbeTimeoutMs;
  const kv::RunResult r = kv::Run({"wget", "--version"}, o);
  takes = r.status.Ok() && r.firstLine.compare(0, 8, "GNU Wget") == 0;
  probed = true;
  probedPath = path ? path : "";
  return takes;
}

}  // namespace

std::vector<std::string> WgetCall(const char* timeoutSeconds, std::vector<std::string> rest) {
  std::vector<std::string> argv{"wget", "-q"};
  if (WgetTakesTimeout()) {
    // Placed ahead of the caller's arguments because those may contain "--", after which nothing
    // is read as an option.
    argv.emplace_back("-T");
    argv.emplace_back(timeoutSeconds);
  }
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

}  // namespace yt
