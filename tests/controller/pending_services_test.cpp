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

const StandIn kStandIns[] = {
    // Play list and playback control.
    // Playing-media information, seeking, chapters, disc menus.
    {"DisplayWMVHDTimeSearch", [](G& g) { return g.DisplayWMVHDTimeSearch(0x800); }},
    // The periodic update's visual events answer 6: the main loop goes on.
    // The front panel.
    {"fipShowHMS", [](G& g) { return g.fipShowHMS(1, 2, 3); }, true},
    {"fipClear", [](G& g) { return g.fipClear(); }},
    {"fipShowSymbol", [](G& g) { return g.fipShowSymbol(1, 1); }},
    // The on-screen keyboard.
    {"p_HandleKeyboard", [](G& g) { return g.p_HandleKeyboard(g_key); }},
    {"p_OpenKeyboard", [](G& g) { return g.p_OpenKeyboard(); }},
    {"p_CloseKeyboard", [](G& g) { return g.p_CloseKeyboard(); }},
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
    {"p_HandleAutoSamba", [](G& g) { return g.p_HandleAutoSamba(); }},
    {"update_userid_table", [](G& g) { return g.update_userid_table(); }},
    // BitTorrent downloads.
    {"BT_stop_entry", [](G& g) { return g.BT_stop_entry(4); }},
    {"p_show_BT_setup", [](G& g) { return g.p_show_BT_setup(); }},
    {"BT_stop_all", [](G& g) { return g.BT_stop_all(0); }},
    {"BT_auto_start_all", [](G& g) { return g.BT_auto_start_all(); }},
    {"p_update_BT_setup", [](G& g) { return g.p_update_BT_setup(); }},
    {"p_apply_BT_setup", [](G& g) { return g.p_apply_BT_setup(); }},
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
