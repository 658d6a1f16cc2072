// An OSD surface made the current drawing target for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfxlib.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

namespace gfxtest {

class Osd : public testing::Test {
 protected:
  void SetUp() override { Make(1280, 720, 1280, 720); }
  void TearDown() override {
    gfxUnInit(nullptr);
    sim_surface_destroy(surface);
    sim_fail_set(nullptr);
  }
  // A surface of sw x sh shown as w x h.
  void Make(unsigned sw, unsigned sh, unsigned w, unsigned h) {
    ASSERT_EQ(sim_surface_create(sw, sh, &surface), RM_OK);
    ASSERT_EQ(gfxInit(nullptr), RM_OK);
    ASSERT_EQ(gfxSetOSDParams(nullptr, surface, RMuint16(w), RMuint16(h)), RM_OK);
  }
  std::uint32_t Px(unsigned x, unsigned y) const { return sim_surface_pixel(surface, x, y); }
  std::vector<std::uint32_t> All() const {
    RMuint32 w = 0, h = 0;
    sim_surface_size(surface, &w, &h);
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    sim_surface_read(surface, px.data(), RMuint32(px.size()));
    return px;
  }
  RMuint32 surface = 0;
};

// A picture file of solid colour (with optional per-pixel function) written
// as PNG through the library's own writer.
template <class Fn>
inline void WritePng(const std::string& path, unsigned w, unsigned h, Fn colourAt) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<RMuint32> px(std::size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) px[std::size_t(y) * w + x] = colourAt(x, y);
  ASSERT_EQ(sim_png_write(path.c_str(), px.data(), w, h), RM_OK);
}

inline void WriteSolidPng(const std::string& path, unsigned w, unsigned h, RMuint32 argb) {
  WritePng(path, w, h, [argb](unsigned, unsigned) { return argb; });
}

}  // namespace gfxtest
