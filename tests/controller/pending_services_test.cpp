// The stand-ins of pieces not built yet say so, answer their failure value
// and change nothing of the controller; those on a per-key, per-state or
// per-pass path say so once. One row per stand-in: the piece that builds
// one deletes its row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller/gui_controller.h"
#include "controller/pending_services.h"

namespace {

using G = RMkelvaroGui;

struct StandIn {
  const char* name;
  std::function<RMstatus(G&)> call;
  bool once = false;
};

char g_text[8] = "x";
RMremoteKey g_key = RM_HW_UP;

// A stand-in without an answer of its own answers this.
RMstatus Void(const std::function<void()>& call, RMstatus answer = RM_ERROR) {
  call();
  return answer;
}

const StandIn kStandIns[] = {
    // Play list and playback control.
    // Playing-media information, seeking, chapters, disc menus.
    {"DisplayWMVHDTimeSearch", [](G& g) { return g.DisplayWMVHDTimeSearch(0x800); }},
    // The resume-position store.
    {"p_Handle_Resume", [](G& g) { return g.p_Handle_Resume(); }, true},
    {"p_load_video_record", [](G& g) { return g.p_load_video_record(); }},
    {"p_keep_video_record", [](G& g) { return g.p_keep_video_record(); }},
    {"p_SetResumeTime", [](G& g) { return g.p_SetResumeTime(5); }},
    // Picture controls and zoom.
    {"ZoomVideo", [](G& g) { return g.ZoomVideo(0); }},
    {"PanVideo", [](G& g) { return g.PanVideo(0); }},
    // The photo slide show.
    {"p_sd_show_info", [](G& g) { return g.p_sd_show_info(); }},
    {"p_sd_pause_slideshow", [](G& g) { return g.p_sd_pause_slideshow(); }},
    {"p_sd_restart_slideshow", [](G& g) { return g.p_sd_restart_slideshow(); }},
    {"p_sd_stop_slideshow", [](G& g) { return g.p_sd_stop_slideshow(); }},
    // Background music.
    {"p_StopBGMusic", [](G& g) { return g.p_StopBGMusic(0); }},
    {"p_StartBGMusicCurrentDir", [](G& g) { return g.p_StartBGMusicCurrentDir(); }},
    {"p_StartBGMusic", [](G& g) { return g.p_StartBGMusic("/USB/"); }},
    // The periodic update's visual events answer 6: the main loop goes on.
    // The front panel.
    {"fipShowHMS", [](G& g) { return g.fipShowHMS(1, 2, 3); }, true},
    {"fipClear", [](G& g) { return g.fipClear(); }},
    {"fipShowSymbol", [](G& g) { return g.fipShowSymbol(1, 1); }},
    // The cache manager.
    {"cache_init", [](G& g) { return g.cache_init(); }},
    // The hidden service popup's items.
    {"p_secret_function", [](G& g) { return Void([&] { g.p_secret_function("3"); }); }},
    // The on-screen keyboard.
    {"p_HandleKeyboard", [](G& g) { return g.p_HandleKeyboard(g_key); }},
    {"p_OpenKeyboard", [](G& g) { return g.p_OpenKeyboard(); }},
    {"p_CloseKeyboard", [](G& g) { return g.p_CloseKeyboard(); }},
    // Outputs.
    {"SetTVType", [](G& g) { return g.SetTVType(132); }},
    {"SetTVStandard", [](G& g) { return g.SetTVStandard(134, 0, 0); }},
    {"SetTVOut", [](G& g) { return g.SetTVOut(260); }},
    {"ApplyVideoOutChange", [](G& g) { return g.ApplyVideoOutChange(); }},
    {"p_RestorePreviousResolution", [](G& g) { return g.p_RestorePreviousResolution(); }},
    {"p_SetMode", [](G& g) { return g.p_SetMode(133, 286, 0); }},
    {"p_ConfirmResolutionChange", [](G& g) { return g.p_ConfirmResolutionChange("P", 0); }},
    {"p_SaveNewResolution", [](G& g) { return g.p_SaveNewResolution(); }},
    {"HandleComponentResize", [](G& g) { return g.HandleComponentResize(); }},
    {"p_SetHDMIAudio", [](G& g) { return g.p_SetHDMIAudio("1"); }},
    // Parental control, system information, the six-key code check.
    {"VerifyPasswordChange", [](G& g) { return g.VerifyPasswordChange(); }},
    {"VerifyPassword", [](G& g) { return g.VerifyPassword(); }},
    {"GetParentalLevelPassword", [](G& g) { return g.GetParentalLevelPassword(0x400); }},
    {"p_show_system_info", [](G& g) { return g.p_show_system_info(176, nullptr); }},
    {"CheckForSecretCode", [](G& g) { return g.CheckForSecretCode(g_key); }, true},
    // Message boxes, progress popup, system upgrade.
    {"p_SystemUpgrade", [](G& g) { return g.p_SystemUpgrade(); }},
    {"p_ShowMessage_progress", [](G& g) { return g.p_ShowMessage_progress(1000, 79, 0); }},
    {"p_HideMessage_progress", [](G& g) { return g.p_HideMessage_progress(); }},
    // The language switch.
    {"p_SetLanguage", [](G& g) { return g.p_SetLanguage("DE"); }},
    // Network setup dialogs.
    {"p_VerifyIP", [](G& g) { return g.p_VerifyIP(); }},
    {"p_VerifyDHCP", [](G& g) { return g.p_VerifyDHCP(); }},
    {"p_ClearIPField", [](G& g) { return g.p_ClearIPField(); }},
    {"p_VerifyHostname", [](G& g) { return g.p_VerifyHostname(); }},
    {"p_SetPreferNet", [](G& g) { return g.p_SetPreferNet("wire"); }},
    {"GetIpToken", [](G& g) { return g.GetIpToken(); }},
    {"ProcessIpToken", [](G& g) { return g.ProcessIpToken(); }},
    // Wireless setup.
    {"p_wireless_scan_quick", [](G& g) { return g.p_wireless_scan_quick(g_text); }},
    {"p_QuickListPopupReturn", [](G& g) { return g.p_QuickListPopupReturn("net"); }},
    {"p_QuickSetWirelessSecurity", [](G& g) { return g.p_QuickSetWirelessSecurity(0); }},
    {"p_QuickVerifyWirelessIP", [](G& g) { return g.p_QuickVerifyWirelessIP(0); }},
    {"p_QuickWirelessPage", [](G& g) { return g.p_QuickWirelessPage(0); }},
    // Samba.
    {"p_VerifySambaIP", [](G& g) { return g.p_VerifySambaIP(); }},
    {"p_VerifySambaDN", [](G& g) { return g.p_VerifySambaDN(); }},
    // DVB.
    {"HideWatchDVBTable", [](G& g) { return g.HideWatchDVBTable(); }},
    {"dvb_HandleKeyboard", [](G& g) { return g.dvb_HandleKeyboard(g_key); }},
    {"CleanupScanDVB", [](G& g) { return g.CleanupScanDVB(); }},
    {"WatchDVB", [](G& g) { return g.WatchDVB(800, "1"); }},
    {"ScanDVB", [](G& g) { return g.ScanDVB(8); }},
    {"ScanDVB", [](G& g) { return g.ScanDVB("scan.conf"); }},
    // BitTorrent downloads.
    {"p_show_BT_setup", [](G& g) { return g.p_show_BT_setup(); }},
    {"p_update_BT_setup", [](G& g) { return g.p_update_BT_setup(); }},
    {"p_apply_BT_setup", [](G& g) { return g.p_apply_BT_setup(); }},
    // The video site.
    {"p_ytInit", [](G& g) { return g.p_ytInit("3"); }},
    {"p_ytHandleKeyboard", [](G& g) { return g.p_ytHandleKeyboard(g_key); }},
    {"p_ytFilterCommand", [](G& g) { return g.p_ytFilterCommand(&g_key); }},
    {"p_ytHandle_GOUP", [](G& g) { return g.p_ytHandle_GOUP(); }},
    {"p_ytHandle_stop_jobs", [](G& g) { return g.p_ytHandle_stop_jobs(); }},
    {"p_ytActivateListItem", [](G& g) { return g.p_ytActivateListItem(); }},
    {"p_ytInstantMenu", [](G& g) { return g.p_ytInstantMenu(1); }},
    {"p_ytSetFileAttribute", [](G& g) { return g.p_ytSetFileAttribute(951); }},
    {"p_yt_callup_keyboard_callback", [](G& g) { return g.p_yt_callup_keyboard_callback(); }},
    {"p_yt_if_selected_file", [](G& g) { return g.p_yt_if_selected_file() ? RM_OK : RM_ERROR; }},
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
