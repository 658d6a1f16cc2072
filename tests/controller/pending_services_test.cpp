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
      {"ZoomVideo", [](G& g) { return g.ZoomVideo(0); }},
      {"SetTVType", [](G& g) { return g.SetTVType(132); }},
      {"SetTVStandard", [](G& g) { return g.SetTVStandard(134, 0, 0); }},
      {"SetTVOut", [](G& g) { return g.SetTVOut(260); }},
      {"ApplyVideoOutChange", [](G& g) { return g.ApplyVideoOutChange(); }},
      {"p_RestorePreviousResolution", [](G& g) { return g.p_RestorePreviousResolution(); }},
      {"p_Handle_Resume", [](G& g) { return g.p_Handle_Resume(); }},
      {"p_load_video_record", [](G& g) { return g.p_load_video_record(); }},
      {"cache_init", [](G& g) { return g.cache_init(); }},
      {"p_StopBGMusic", [](G& g) { return g.p_StopBGMusic(0); }},
      {"HideWatchDVBTable", [](G& g) { return g.HideWatchDVBTable(); }},
      {"p_ytInit", [](G& g) { return g.p_ytInit("3"); }},
      // NEXT/PREVIOUS in a media sequence, WMV-HD repeat.
      {"PlayMediaChapterFromList", [](G& g) { return g.PlayMediaChapterFromList(0x80000, 1); }},
      {"HandleWMVHDRepeat", [](G& g) { return g.HandleWMVHDRepeat(1); }},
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

// The services the notifications and the command table call.
TEST(PendingServices, LaterPiecesSayNotBuiltAndFail) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  using G = RMkelvaroGui;
  typeKelvaroFileInfo info{1, 2};
  char text[8] = "x";
  const std::pair<const char*, std::function<RMstatus(G&)>> cases[] = {
      {"CheckWMVHDRepeat", [](G& g) { return g.CheckWMVHDRepeat(); }},
      {"CheckWMVHDChapterRepeat", [](G& g) { return g.CheckWMVHDChapterRepeat(); }},
      {"UpdateWMVHDInfo", [](G& g) { return g.UpdateWMVHDInfo(); }},
      {"UpdateFileInfo", [&info](G& g) { return g.UpdateFileInfo(info); }},
      {"InitPlayingMedia", [](G& g) { return g.InitPlayingMedia(0x80000); }},
      {"p_ytHandle_stop_jobs", [](G& g) { return g.p_ytHandle_stop_jobs(); }},
      {"fipShowHMS", [](G& g) { return g.fipShowHMS(1, 2, 3); }},
      {"fipClear", [](G& g) { return g.fipClear(); }},
      {"fipShowSymbol", [](G& g) { return g.fipShowSymbol(1, 1); }},
      {"DisplayDvdInfo", [](G& g) { return g.DisplayDvdInfo(0x800); }},
      {"DisplayWMVHDTimeSearch", [](G& g) { return g.DisplayWMVHDTimeSearch(0x800); }},
      {"VerifyPasswordChange", [](G& g) { return g.VerifyPasswordChange(); }},
      {"p_SetMode", [](G& g) { return g.p_SetMode(133, 286, 0); }},
      {"p_ConfirmResolutionChange", [](G& g) { return g.p_ConfirmResolutionChange("P", 0); }},
      {"p_SaveNewResolution", [](G& g) { return g.p_SaveNewResolution(); }},
      {"p_SetHDMIAudio", [](G& g) { return g.p_SetHDMIAudio("1"); }},
      {"p_SetLanguage", [](G& g) { return g.p_SetLanguage("DE"); }},
      {"p_show_system_info", [](G& g) { return g.p_show_system_info(176, nullptr); }},
      {"p_wireless_scan_quick", [&text](G& g) { return g.p_wireless_scan_quick(text); }},
      {"WatchDVB", [](G& g) { return g.WatchDVB(800, "1"); }},
      {"ScanDVB", [](G& g) { return g.ScanDVB(8); }},
      {"BT_stop_all", [](G& g) { return g.BT_stop_all(0); }},
      {"p_StartBGMusic", [](G& g) { return g.p_StartBGMusic("/USB/"); }},
      {"p_ytSetFileAttribute", [](G& g) { return g.p_ytSetFileAttribute(951); }},
      {"p_ShowMessage_progress", [](G& g) { return g.p_ShowMessage_progress(1000, 79, 0); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(call(gui), RM_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(name) + ": not built yet\n");
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
    EXPECT_EQ(gui.Settings().tvStandard, 0u);
    EXPECT_EQ(gui.mediaSequence.active, 0);
    EXPECT_EQ(gui.playList.active, 0);
    EXPECT_EQ(ctx.modeChanged, 0);
  }
}

}  // namespace
