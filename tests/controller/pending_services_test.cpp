// The stand-ins of pieces not built yet say so, answer their failure value
// and change nothing of the controller.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller/gui_controller.h"

namespace {

TEST(PendingServices, EachSaysNotBuiltAndFails) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  using G = RMkelvaroGui;
  const std::pair<const char*, std::function<RMstatus(G&)>> cases[] = {
      {"InitRandomNumberGeneration", [](G& g) { g.InitRandomNumberGeneration(); return RM_ERROR; }},
      {"ZoomVideo", [](G& g) { return g.ZoomVideo(0); }},
      {"SetTVType", [](G& g) { return g.SetTVType(132); }},
      {"SetTVStandard", [](G& g) { return g.SetTVStandard(134, 0, 0); }},
      {"SetParentalLevel", [](G& g) { return g.SetParentalLevel(8); }},
      {"SetTVOut", [](G& g) { return g.SetTVOut(260); }},
      {"ApplyVideoOutChange", [](G& g) { return g.ApplyVideoOutChange(); }},
      {"p_RestorePreviousResolution", [](G& g) { return g.p_RestorePreviousResolution(); }},
      {"StopAVFile", [](G& g) { return g.StopAVFile(); }},
      {"StopFiles", [](G& g) { return g.StopFiles(1); }},
      {"PlayFiles", [](G& g) { return g.PlayFiles(nullptr, 0); }},
      {"PlayNextFile", [](G& g) { return g.PlayNextFile(0); }},
      {"PlayNextMediaFile", [](G& g) { return g.PlayNextMediaFile(0); }},
      {"ClearIsoPlayList", [](G& g) { return g.ClearIsoPlayList(); }},
      {"p_Handle_Resume", [](G& g) { return g.p_Handle_Resume(); }},
      {"p_load_video_record", [](G& g) { return g.p_load_video_record(); }},
      {"cache_init", [](G& g) { return g.cache_init(); }},
      {"p_StopBGMusic", [](G& g) { return g.p_StopBGMusic(0); }},
      {"HideWatchDVBTable", [](G& g) { return g.HideWatchDVBTable(); }},
      {"p_ytInit", [](G& g) { return g.p_ytInit("3"); }},
      {"RemoveEventBitmap", [](G& g) { return g.RemoveEventBitmap(); }},
      {"RemoveTimedPopup", [](G& g) { return g.RemoveTimedPopup(); }},
      {"ShowScheduledPopup", [](G& g) { return g.ShowScheduledPopup(); }},
      {"p_scroll_filename_running", [](G& g) { return g.p_scroll_filename_running(); }},
      {"p_yt_scroll_filename_running", [](G& g) { return g.p_yt_scroll_filename_running(); }},
      {"ShowMessage", [](G& g) { return g.ShowMessage(0x10000, 4, 0); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    gui.SetJpegDecodeSetting(145);
    testing::internal::CaptureStdout();
    EXPECT_EQ(call(gui), RM_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(name) + ": not built yet\n");
    // Nothing of the controller changed.
    EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
    EXPECT_EQ(gui.Settings().jpegDecode, 145u);
    EXPECT_EQ(ctx.modeChanged, 0);
    EXPECT_EQ(gui.Navigation(), nullptr);
  }
}

}  // namespace
