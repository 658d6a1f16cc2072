// The subtitle OSD: alternating pictures, the clear, a blend that does not
// fit, a failed set-up that answers its failure, the close that lets the
// graphics scaler go.
#include <gtest/gtest.h>

#include <vector>

#include "picture_chip.h"
#include "player/file_player.h"
#include "player/subtitle_osd.h"

namespace {

class SubtitleOsd : public picturetest::PictureChip {
 protected:
  void SetUp() override {
    PictureChip::SetUp();
    app_params.rua = rua;
    app_params.dcc = dcc;
    osd_subt = osd_subt_record{};
  }
  void TearDown() override {
    RMCloseSPU();
    app_params.rua = app_params.dcc = nullptr;
    PictureChip::TearDown();
  }
  static RMuint8 First(RMuint32 picture) { return static_cast<RMuint8*>(osd_subt.pictures[picture].mapped)[0]; }
};

TEST_F(SubtitleOsd, BlendsAlternateTheClearRunsOnceAndTheCloseLetsScalerTenGo) {
  ASSERT_EQ(RMInitSPU(4, 2), RM_OK);
  ASSERT_NE(osd_subt.source, nullptr);
  EXPECT_EQ(sim_dcc_scaler_source(10), osd_subt.source);
  EXPECT_EQ(First(0), 0x80);
  EXPECT_EQ(First(1), 0x90);
  // Planes A, B, C, D of 8 bytes: pixel {C, A, B, 16 x D capped}.
  std::vector<RMuint8> planes(32);
  for (int i = 0; i < 8; ++i) planes[i] = 1, planes[8 + i] = 2, planes[16 + i] = 3, planes[24 + i] = 20;
  ASSERT_EQ(RMBlendSPU(planes.data()), RM_OK);
  const RMuint8 want[4] = {3, 1, 2, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<RMuint8*>(osd_subt.pictures[0].mapped)[i], want[i]);
  EXPECT_TRUE(osd_subt.pictures[0].inUse);
  ASSERT_EQ(RMBlendSPU(planes.data()), RM_OK);
  EXPECT_TRUE(osd_subt.pictures[1].inUse);
  EXPECT_FALSE(osd_subt.pictures[0].inUse);
  ASSERT_EQ(RMBlendSPU(planes.data()), RM_OK);
  EXPECT_TRUE(osd_subt.pictures[0].inUse);
  ASSERT_EQ(RMClearSPU(), RM_OK);
  EXPECT_EQ(First(0), 0);
  EXPECT_FALSE(osd_subt.pictures[0].inUse || osd_subt.pictures[1].inUse);
  static_cast<RMuint8*>(osd_subt.pictures[0].mapped)[0] = 7;
  EXPECT_EQ(RMClearSPU(), RM_OK);  // cleared already: nothing happens
  EXPECT_EQ(First(0), 7);
  // Planes larger than the pictures hold are refused.
  osd_subt.width = 400;
  EXPECT_EQ(RMBlendSPU(planes.data()), RM_ERROR);
  osd_subt.width = 4;
  ASSERT_EQ(RMCloseSPU(), RM_OK);
  EXPECT_EQ(sim_dcc_scaler_source(10), nullptr);
  EXPECT_EQ(RMBlendSPU(planes.data()), RM_ERROR);
  EXPECT_EQ(RMClearSPU(), RM_ERROR);
  ExpectNothingHeld("closed");
}

TEST_F(SubtitleOsd, AFailedSetUpAnswersItsFailureAndLeavesNothingOpen) {
  for (const char* fail : {"DCCOpenMultiplePictureOSDVideoSource", "DCCGetOSDPictureInfo", "RUASetProperty:10.6036",
                           "DCCSetSurfaceSource"}) {
    sim_fail_set(fail);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RMInitSPU(16, 8), RM_ERROR) << fail;
    testing::internal::GetCapturedStderr();
    sim_fail_set("");
    EXPECT_EQ(osd_subt.source, nullptr) << fail;
    EXPECT_EQ(sim_dcc_scaler_source(10), nullptr) << fail;
    ExpectNothingHeld(fail);
  }
  ASSERT_EQ(RMInitSPU(16, 8), RM_OK);
  ASSERT_EQ(RMInitSPU(8, 8), RM_OK);  // an open one is closed first
  EXPECT_EQ(osd_subt.width, 8u);
}

}  // namespace
