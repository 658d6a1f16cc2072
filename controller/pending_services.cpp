// Stand-ins for what the controller calls of pieces that are not built
// yet, grouped by the piece that builds them. Each says so, answers its
// failure value and changes nothing; the piece that builds one deletes its
// line here. Those called per key, per player state change or per main-loop
// pass say so once.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "controller/gui_controller.h"
#include "controller/pending_services.h"

namespace {

std::mutex g_callsMutex;
std::map<std::string, unsigned> g_calls;

// Counts the call; answers the count.
unsigned Count(const char* name) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return ++g_calls[name];
}

RMstatus NotBuilt(const char* name) {
  Count(name);
  std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

RMstatus NotBuiltOnce(const char* name) {
  if (Count(name) == 1) std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

}  // namespace

unsigned StandInCalls(const char* name) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  const auto it = g_calls.find(name);
  return it == g_calls.end() ? 0 : it->second;
}

void ForgetStandIns() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls.clear();
}

// Play list and playback control.

// Playing-media information, seeking, chapters and the disc menus' media
// sequence (WMV-HD).
RMstatus RMkelvaroGui::DisplayWMVHDTimeSearch(RMuint32) { return NotBuilt("DisplayWMVHDTimeSearch"); }

// The resume-position store (p_Handle_Resume runs on every time update).
RMstatus RMkelvaroGui::p_Handle_Resume() { return NotBuiltOnce("p_Handle_Resume"); }
RMstatus RMkelvaroGui::p_load_video_record() { return NotBuilt("p_load_video_record"); }
RMstatus RMkelvaroGui::p_keep_video_record() { return NotBuilt("p_keep_video_record"); }
RMstatus RMkelvaroGui::p_SetResumeTime(RMuint32) { return NotBuilt("p_SetResumeTime"); }

// Picture controls and zoom.
RMstatus RMkelvaroGui::ZoomVideo(RMuint8) { return NotBuilt("ZoomVideo"); }
RMstatus RMkelvaroGui::PanVideo(RMuint32) { return NotBuilt("PanVideo"); }

// The photo slide show.
RMstatus RMkelvaroGui::p_sd_show_info() { return NotBuilt("p_sd_show_info"); }
RMstatus RMkelvaroGui::p_sd_pause_slideshow() { return NotBuilt("p_sd_pause_slideshow"); }
RMstatus RMkelvaroGui::p_sd_restart_slideshow() { return NotBuilt("p_sd_restart_slideshow"); }
RMstatus RMkelvaroGui::p_sd_stop_slideshow() { return NotBuilt("p_sd_stop_slideshow"); }

// Background music.
RMstatus RMkelvaroGui::p_StopBGMusic(RMuint8) { return NotBuilt("p_StopBGMusic"); }
RMstatus RMkelvaroGui::p_StartBGMusicCurrentDir() { return NotBuilt("p_StartBGMusicCurrentDir"); }
RMstatus RMkelvaroGui::p_StartBGMusic(const char*) { return NotBuilt("p_StartBGMusic"); }

// The front panel.
RMstatus RMkelvaroGui::fipShowHMS(RMuint32, RMuint32, RMuint32) { return NotBuiltOnce("fipShowHMS"); }
RMstatus RMkelvaroGui::fipClear() { return NotBuilt("fipClear"); }
RMstatus RMkelvaroGui::fipShowSymbol(RMuint32, RMuint8) { return NotBuilt("fipShowSymbol"); }

// The cache manager.
RMstatus RMkelvaroGui::cache_init() { return NotBuilt("cache_init"); }

// The hidden service popup's items.
void RMkelvaroGui::p_secret_function(const char*) { NotBuilt("p_secret_function"); }

// The on-screen keyboard.
RMstatus RMkelvaroGui::p_HandleKeyboard(RMremoteKey) { return NotBuilt("p_HandleKeyboard"); }
RMstatus RMkelvaroGui::p_OpenKeyboard() { return NotBuilt("p_OpenKeyboard"); }
RMstatus RMkelvaroGui::p_CloseKeyboard() { return NotBuilt("p_CloseKeyboard"); }

// Outputs: TV type, standard and output, resolutions, HDMI audio.
RMstatus RMkelvaroGui::SetTVType(RMuint32) { return NotBuilt("SetTVType"); }
RMstatus RMkelvaroGui::SetTVStandard(RMuint32, RMuint8, RMuint8) { return NotBuilt("SetTVStandard"); }
RMstatus RMkelvaroGui::SetTVOut(RMuint32) { return NotBuilt("SetTVOut"); }
RMstatus RMkelvaroGui::ApplyVideoOutChange() { return NotBuilt("ApplyVideoOutChange"); }
RMstatus RMkelvaroGui::p_RestorePreviousResolution() { return NotBuilt("p_RestorePreviousResolution"); }
RMstatus RMkelvaroGui::p_SetMode(RMuint32, RMuint32, RMuint32) { return NotBuilt("p_SetMode"); }
RMstatus RMkelvaroGui::p_ConfirmResolutionChange(const char*, RMuint32) { return NotBuilt("p_ConfirmResolutionChange"); }
RMstatus RMkelvaroGui::p_SaveNewResolution() { return NotBuilt("p_SaveNewResolution"); }
RMstatus RMkelvaroGui::HandleComponentResize() { return NotBuilt("HandleComponentResize"); }
RMstatus RMkelvaroGui::p_SetHDMIAudio(const char*) { return NotBuilt("p_SetHDMIAudio"); }

// Parental control, system information and the six-key code check (every
// arrow key).
RMstatus RMkelvaroGui::VerifyPasswordChange() { return NotBuilt("VerifyPasswordChange"); }
RMstatus RMkelvaroGui::VerifyPassword() { return NotBuilt("VerifyPassword"); }
RMstatus RMkelvaroGui::GetParentalLevelPassword(RMuint32) { return NotBuilt("GetParentalLevelPassword"); }
RMstatus RMkelvaroGui::p_show_system_info(RMuint32, const char*) { return NotBuilt("p_show_system_info"); }
RMstatus RMkelvaroGui::CheckForSecretCode(RMremoteKey) { return NotBuiltOnce("CheckForSecretCode"); }

// Message boxes, the progress popup and the system upgrade.
RMstatus RMkelvaroGui::p_SystemUpgrade() { return NotBuilt("p_SystemUpgrade"); }
RMstatus RMkelvaroGui::p_ShowMessage_progress(int, int, RMuint8) { return NotBuilt("p_ShowMessage_progress"); }
RMstatus RMkelvaroGui::p_HideMessage_progress() { return NotBuilt("p_HideMessage_progress"); }

// The language switch.
RMstatus RMkelvaroGui::p_SetLanguage(const char*) { return NotBuilt("p_SetLanguage"); }

// Network setup dialogs.
RMstatus RMkelvaroGui::p_VerifyIP() { return NotBuilt("p_VerifyIP"); }
RMstatus RMkelvaroGui::p_VerifyDHCP() { return NotBuilt("p_VerifyDHCP"); }
RMstatus RMkelvaroGui::p_ClearIPField() { return NotBuilt("p_ClearIPField"); }
RMstatus RMkelvaroGui::p_VerifyHostname() { return NotBuilt("p_VerifyHostname"); }
RMstatus RMkelvaroGui::p_SetPreferNet(const char*) { return NotBuilt("p_SetPreferNet"); }
RMstatus RMkelvaroGui::GetIpToken() { return NotBuilt("GetIpToken"); }
RMstatus RMkelvaroGui::ProcessIpToken() { return NotBuilt("ProcessIpToken"); }

// Wireless setup.
RMstatus RMkelvaroGui::p_wireless_scan_quick(char*) { return NotBuilt("p_wireless_scan_quick"); }
RMstatus RMkelvaroGui::p_QuickListPopupReturn(const char*) { return NotBuilt("p_QuickListPopupReturn"); }
RMstatus RMkelvaroGui::p_QuickSetWirelessSecurity(RMuint32) { return NotBuilt("p_QuickSetWirelessSecurity"); }
RMstatus RMkelvaroGui::p_QuickVerifyWirelessIP(int) { return NotBuilt("p_QuickVerifyWirelessIP"); }
RMstatus RMkelvaroGui::p_QuickWirelessPage(RMuint8) { return NotBuilt("p_QuickWirelessPage"); }

// Samba share lists and users.
RMstatus RMkelvaroGui::p_VerifySambaIP() { return NotBuilt("p_VerifySambaIP"); }
RMstatus RMkelvaroGui::p_VerifySambaDN() { return NotBuilt("p_VerifySambaDN"); }

// DVB scan and watch.
RMstatus RMkelvaroGui::HideWatchDVBTable() { return NotBuilt("HideWatchDVBTable"); }
RMstatus RMkelvaroGui::dvb_HandleKeyboard(RMremoteKey) { return NotBuilt("dvb_HandleKeyboard"); }
RMstatus RMkelvaroGui::CleanupScanDVB() { return NotBuilt("CleanupScanDVB"); }
RMstatus RMkelvaroGui::WatchDVB(RMuint32, const char*) { return NotBuilt("WatchDVB"); }
RMstatus RMkelvaroGui::ScanDVB(RMint32) { return NotBuilt("ScanDVB"); }
RMstatus RMkelvaroGui::ScanDVB(const char*) { return NotBuilt("ScanDVB"); }

// BitTorrent downloads.
RMstatus RMkelvaroGui::p_show_BT_setup() { return NotBuilt("p_show_BT_setup"); }
RMstatus RMkelvaroGui::p_update_BT_setup() { return NotBuilt("p_update_BT_setup"); }
RMstatus RMkelvaroGui::p_apply_BT_setup() { return NotBuilt("p_apply_BT_setup"); }

// The video site.
RMstatus RMkelvaroGui::p_ytInit(const char*) { return NotBuilt("p_ytInit"); }
RMstatus RMkelvaroGui::p_ytHandleKeyboard(RMremoteKey) { return NotBuilt("p_ytHandleKeyboard"); }
RMstatus RMkelvaroGui::p_ytFilterCommand(RMremoteKey*) { return NotBuilt("p_ytFilterCommand"); }
RMstatus RMkelvaroGui::p_ytHandle_GOUP() { return NotBuilt("p_ytHandle_GOUP"); }
RMstatus RMkelvaroGui::p_ytHandle_stop_jobs() { return NotBuilt("p_ytHandle_stop_jobs"); }
RMstatus RMkelvaroGui::p_ytActivateListItem() { return NotBuilt("p_ytActivateListItem"); }
RMstatus RMkelvaroGui::p_ytInstantMenu(RMuint8) { return NotBuilt("p_ytInstantMenu"); }
RMstatus RMkelvaroGui::p_ytSetFileAttribute(RMuint32) { return NotBuilt("p_ytSetFileAttribute"); }
RMstatus RMkelvaroGui::p_yt_callup_keyboard_callback() { return NotBuilt("p_yt_callup_keyboard_callback"); }
RMbool RMkelvaroGui::p_yt_if_selected_file() {
  NotBuilt("p_yt_if_selected_file");
  return 0;
}
