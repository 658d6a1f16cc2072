// The stand-ins of pieces not built yet say so, answer their failure value
// and change nothing of the controller; those on a per-key, per-state or
// per-pass path say so once. One row per stand-in: the piece that builds
// one deletes its row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/gui_controller.h"
#include "controller/pending_services.h"

namespace {

using G = RMkelvaroGui;

struct StandIn {
  const char* name;
  std::function<RMstatus(G&)> call;
  bool once = false;
};

const std::vector<StandIn> kStandIns = {
    // Play list and playback control.
    // The periodic update's visual events answer 6: the main loop goes on.
    // Samba.
    // The video site.
};

TEST(PendingServices, EachSaysNotBuiltFailsAndChangesNothing) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  for (const StandIn& s : kStandIns) {
    SCOPED_TRACE(s.name);
    ForgetStandIns();
    gui.SetJpegDecodeSetting(145);
    const std::string line = std::string(s.name) + ": not built yet\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.call(gui), RM_ERROR);
    EXPECT_EQ(s.call(gui), RM_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.once ? line : line + line);
    EXPECT_EQ(StandInCalls(s.name), 2u);
    // Nothing of the controller changed.
    EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
    EXPECT_EQ(gui.Settings().jpegDecode, 145u);
    EXPECT_EQ(gui.Settings().tvStandard, 0u);
    EXPECT_EQ(gui.mediaSequence.active, 0);
    EXPECT_EQ(gui.playList.active, 0);
    EXPECT_EQ(ctx.modeChanged, 0);
    EXPECT_EQ(gui.Navigation(), nullptr);
  }
}

}  // namespace
