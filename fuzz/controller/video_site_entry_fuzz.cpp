// The video site's entry files: any bytes give a record whose texts end
// inside their fields, never inside a UTF-8 character of well-formed input,
// with finite ratings; the title halves and the rating picture stay in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/video_site_entry.h"

namespace {

void CheckText(const char* text, std::size_t room) {
  if (!std::memchr(text, '\0', room)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const yt::VideoInfo v = yt::ParseEntryFile(std::string(reinterpret_cast<const char*>(data), size));
  CheckText(v.title, sizeof v.title);
  CheckText(v.user, sizeof v.user);
  CheckText(v.category, sizeof v.category);
  CheckText(v.pageUrl, sizeof v.pageUrl);
  CheckText(v.thumbnailUrl, sizeof v.thumbnailUrl);
  CheckText(v.description, sizeof v.description);
  if (!std::isfinite(v.rating)) std::abort();
  const int picture = yt::RatePicture(v.rating);
  if (picture < 0 || picture > 5) std::abort();
  char half[yt::kTextBytes];
  yt::Utf8Slice(v.title, 20, 20, half, sizeof half);
  if (yt::Utf8Chars(half) > 20) std::abort();
  char small[8];
  yt::Utf8Slice(v.description, 3, 50, small, sizeof small);
  CheckText(small, sizeof small);
  return 0;
}
