// Zoom and pan: windows of the decoder's 4096-unit square.
#include <gtest/gtest.h>

#include "setup_fixture.h"

namespace {

using setuptest::SetupTest;

// The first three ZoomVideo(1) calls each narrow the window by 1024 units and the fourth returns
// to the full square, so one loop covers the whole cycle.
TEST_F(SetupTest, ZoomStepsAndPans) {
  decoder_->outputsAnswer = RM_OK;
  auto last = [&] { return decoder_->scaleCalls.back(); };
  const RMuint16 sizes[] = {3072, 2048, 1024, 4096};
  // A fresh window is centred: (4096 - 3072) / 2 = 512, then 1024 and 1536, and 0 for the full
  // square.
  const RMuint16 positions[] = {512, 1024, 1536, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(G().ZoomVideo(1), RM_OK);
    EXPECT_EQ(last().module, 6u);
    EXPECT_EQ(last().width, sizes[i]);
    EXPECT_EQ(last().height, sizes[i]);
    EXPECT_EQ(last().x, positions[i]);
    EXPECT_EQ(last().y, positions[i]);
  }
  EXPECT_EQ(G().zoomActive, 0);
  EXPECT_EQ(G().PanVideo(2), RM_ERROR);  // not zoomed
  // Level 1: right reaches position 2 (1024 + 3072 = 4096), not 3.
  EXPECT_EQ(G().ZoomVideo(1), RM_OK);
  EXPECT_EQ(G().PanVideo(2), RM_OK);
  EXPECT_EQ(G().ZoomX(), 2);
  EXPECT_EQ(last().x, 1024);
  // The count of decoder calls is kept to show that a pan past the edge is refused before a window
  // is sent.
  const std::size_t calls = decoder_->scaleCalls.size();
  EXPECT_EQ(G().PanVideo(2), RM_ERROR);
  EXPECT_EQ(decoder_->scaleCalls.size(), calls);
  EXPECT_EQ(G().ZoomX(), 2);
  // Left and up stop at 0.
  for (int i = 0; i < 3; ++i) G().PanVideo(0);
  // From position 2 two steps reach 0, and the third has nowhere to go.
  EXPECT_EQ(G().ZoomX(), 0);
  EXPECT_EQ(G().PanVideo(1), RM_OK);
  EXPECT_EQ(G().ZoomY(), 0);
  EXPECT_EQ(G().PanVideo(3), RM_OK);
  EXPECT_EQ(G().ZoomY(), 1);
  // Forbidden: no deeper zoom; a refused window keeps the state.
  G().zoomForbidden = 1;
  EXPECT_EQ(G().ZoomVideo(1), RM_ERROR);
  EXPECT_EQ(G().ZoomLevel(), 1);
  G().zoomForbidden = 0;
  // Now the decoder refuses the window, and the level must stay at 1.
  decoder_->outputsAnswer = RM_ERROR;
  EXPECT_EQ(G().ZoomVideo(1), RM_ERROR);
  EXPECT_EQ(G().ZoomLevel(), 1);
  decoder_->outputsAnswer = RM_OK;
  EXPECT_EQ(G().ResetZoom(), RM_OK);
  EXPECT_EQ(G().ZoomLevel(), 0);
  EXPECT_EQ(last().width, 4096);
  ctx_.decoder = nullptr;
  EXPECT_EQ(G().ZoomVideo(1), RM_ERROR);
  EXPECT_EQ(G().PanVideo(2), RM_ERROR);
  ctx_.decoder = decoder_.get();
}

}  // namespace
