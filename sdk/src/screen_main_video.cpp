// The main video's picture: the JPEG a picture run sent to the video
// decoder (or the SDK's picture application showed), decoded once for the
// composed screen.
#include <cstdlib>
#include <mutex>

#include "bitmap_internal.h"
#include "gfx_internal.h"
#include "screen_scale.h"
#include "screen_watch.h"

namespace sdk {

namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;

struct MainVideo {
  std::mutex lock;
  std::string path;
  bool decoded = false;
  screen::Image image;
};

MainVideo& M() {
  static MainVideo m;
  return m;
}

}  // namespace

void SetMainVideoPicture(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(M().lock);
    M().path = path;
    M().decoded = false;
    M().image = screen::Image{};
  }
  gfx::NoteLayerChange();
}

namespace {

// Decodes the picture once; false when there is none or it does not decode.
bool DecodedLocked(MainVideo& m) {
  if (m.path.empty()) return false;
  if (!m.decoded) {
    m.decoded = true;
    std::vector<std::uint8_t> data;
    const char* why = "";
    std::uint32_t* px = nullptr;
    if (ReadPictureBytes(m.path.c_str(), kMaxFileBytes, &data, &why) &&
        gfx::DecodeAny(data.data(), data.size(), &px, &m.image.width, &m.image.height, &why) == RM_OK) {
      m.image.px.assign(px, px + std::size_t(m.image.width) * m.image.height);
    }
    std::free(px);
  }
  return !m.image.px.empty();
}

}  // namespace

bool MainVideoPicture(screen::Image* out) {
  std::lock_guard<std::mutex> lock(M().lock);
  if (!DecodedLocked(M())) return false;
  *out = M().image;
  return true;
}

bool MainVideoShown() {
  std::lock_guard<std::mutex> lock(M().lock);
  return DecodedLocked(M());
}

}  // namespace sdk
