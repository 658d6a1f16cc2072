// A chip instance and DCC for the picture tests, with the checks that
// nothing a picture took is still held.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dcc.h"
#include "rmbitmap.h"
#include "rua.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"

namespace picturetest {

class PictureChip : public testing::Test {
 protected:
  void SetUp() override {
    sim_fail_set("");
    sim_rua_reset();
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    ASSERT_EQ(DCCOpen(rua, &dcc), RM_OK);
  }
  void TearDown() override {
    sim_fail_set("");
    if (dcc) DCCClose(dcc);
    if (rua) RUADestroyInstance(rua);
  }
  // Bitmaps, picture memory, locks, maps and OSD sources all given back.
  void ExpectNothingHeld(const std::string& what) {
    RMuint32 blocks = 0;
    RMuint64 bytes = 0;
    sim_dcc_picture_memory_live(&blocks, &bytes);
    EXPECT_EQ(blocks, 0u) << what;
    EXPECT_EQ(bytes, 0u) << what;
    EXPECT_EQ(sim_dcc_pictures_live(), 0u) << what;
    EXPECT_EQ(sim_bitmap_open_count(), 0u) << what;
    EXPECT_EQ(sim_rua_locked_ranges(), 0u) << what;
    EXPECT_EQ(sim_rua_mapped_ranges(), 0u) << what;
    EXPECT_EQ(sim_dcc_osd_sources(), 0u) << what;
  }
  struct RUA* rua = nullptr;
  struct DCC* dcc = nullptr;
};

}  // namespace picturetest
