// Stand-ins for what the controller calls of pieces that are not built
// yet. Each says so, answers its failure value and changes nothing; the
// piece that builds one deletes its lines here.
#include <cstdio>

#include "controller/gui_controller.h"

namespace {

RMstatus NotBuilt(const char* name) {
  std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

}  // namespace

// Volume and picture settings.
RMstatus RMkelvaroGui::ZoomVideo(RMuint8) { return NotBuilt("ZoomVideo"); }

// Outputs and parental level.
RMstatus RMkelvaroGui::SetTVType(RMuint32) { return NotBuilt("SetTVType"); }
RMstatus RMkelvaroGui::SetTVStandard(RMuint32, RMuint8, RMuint8) { return NotBuilt("SetTVStandard"); }
RMstatus RMkelvaroGui::SetTVOut(RMuint32) { return NotBuilt("SetTVOut"); }
RMstatus RMkelvaroGui::ApplyVideoOutChange() { return NotBuilt("ApplyVideoOutChange"); }
RMstatus RMkelvaroGui::p_RestorePreviousResolution() { return NotBuilt("p_RestorePreviousResolution"); }

// Play list, media information and browsing.
RMstatus RMkelvaroGui::p_Handle_Resume() { return NotBuilt("p_Handle_Resume"); }
RMstatus RMkelvaroGui::p_load_video_record() { return NotBuilt("p_load_video_record"); }
RMstatus RMkelvaroGui::cache_init() { return NotBuilt("cache_init"); }
RMstatus RMkelvaroGui::p_StopBGMusic(RMuint8) { return NotBuilt("p_StopBGMusic"); }

// DVB and the video site.
RMstatus RMkelvaroGui::HideWatchDVBTable() { return NotBuilt("HideWatchDVBTable"); }
RMstatus RMkelvaroGui::p_ytInit(const char*) { return NotBuilt("p_ytInit"); }

// The navigation's popups, media information, setup labels and scrolling.

// Key path and key handlers: the keyboard, DVB and video-site key handling,
// the worker slide show, seeking, the resume store, zoom, repeat, the file
// list's activation and the six-key code check.
RMstatus RMkelvaroGui::dvb_HandleKeyboard(RMremoteKey) { return NotBuilt("dvb_HandleKeyboard"); }
RMstatus RMkelvaroGui::p_HandleKeyboard(RMremoteKey) { return NotBuilt("p_HandleKeyboard"); }
RMstatus RMkelvaroGui::p_ytHandleKeyboard(RMremoteKey) { return NotBuilt("p_ytHandleKeyboard"); }
RMstatus RMkelvaroGui::p_ytFilterCommand(RMremoteKey*) { return NotBuilt("p_ytFilterCommand"); }
RMstatus RMkelvaroGui::p_ytHandle_GOUP() { return NotBuilt("p_ytHandle_GOUP"); }
RMstatus RMkelvaroGui::p_sd_show_info() { return NotBuilt("p_sd_show_info"); }
RMstatus RMkelvaroGui::p_sd_pause_slideshow() { return NotBuilt("p_sd_pause_slideshow"); }
RMstatus RMkelvaroGui::p_sd_restart_slideshow() { return NotBuilt("p_sd_restart_slideshow"); }
RMstatus RMkelvaroGui::p_sd_stop_slideshow() { return NotBuilt("p_sd_stop_slideshow"); }
RMstatus RMkelvaroGui::p_File_jump(RMuint8, RMint32) { return NotBuilt("p_File_jump"); }
RMstatus RMkelvaroGui::p_keep_video_record() { return NotBuilt("p_keep_video_record"); }
RMstatus RMkelvaroGui::CheckForSecretCode(RMremoteKey) { return NotBuilt("CheckForSecretCode"); }
RMstatus RMkelvaroGui::PanVideo(RMuint32) { return NotBuilt("PanVideo"); }
RMstatus RMkelvaroGui::p_DisplayPhotoFileInfo(RMuint32) { return NotBuilt("p_DisplayPhotoFileInfo"); }

// NEXT/PREVIOUS in a media sequence, repeat on a WMV-HD disc menu and the
// re-read of the current folder after a sort change.
RMstatus RMkelvaroGui::PlayMediaChapterFromList(RMuint32, RMuint8) { return NotBuilt("PlayMediaChapterFromList"); }
RMstatus RMkelvaroGui::HandleWMVHDRepeat(RMuint8) { return NotBuilt("HandleWMVHDRepeat"); }
// ---- Called by the notifications and the command table ----
// Disc menus (WMV-HD), play list, media information, video site.
RMstatus RMkelvaroGui::CheckWMVHDRepeat() { return NotBuilt("CheckWMVHDRepeat"); }
RMstatus RMkelvaroGui::CheckWMVHDChapterRepeat() { return NotBuilt("CheckWMVHDChapterRepeat"); }
RMstatus RMkelvaroGui::UpdateWMVHDInfo() { return NotBuilt("UpdateWMVHDInfo"); }
RMstatus RMkelvaroGui::UpdateFileInfo(const typeKelvaroFileInfo&) { return NotBuilt("UpdateFileInfo"); }
RMstatus RMkelvaroGui::InitPlayingMedia(RMuint32) { return NotBuilt("InitPlayingMedia"); }
RMstatus RMkelvaroGui::p_ytHandle_stop_jobs() { return NotBuilt("p_ytHandle_stop_jobs"); }
RMstatus RMkelvaroGui::DisplayDvdInfo(RMuint32) { return NotBuilt("DisplayDvdInfo"); }
RMstatus RMkelvaroGui::DisplayVcdInfo(RMuint32) { return NotBuilt("DisplayVcdInfo"); }
RMstatus RMkelvaroGui::DisplayCddaInfo(RMuint32) { return NotBuilt("DisplayCddaInfo"); }
RMstatus RMkelvaroGui::DisplayWMVHDTimeSearch(RMuint32) { return NotBuilt("DisplayWMVHDTimeSearch"); }
RMstatus RMkelvaroGui::DisplayWMVHDInfo(RMuint32) { return NotBuilt("DisplayWMVHDInfo"); }
RMstatus RMkelvaroGui::WMVHDSearch() { return NotBuilt("WMVHDSearch"); }
RMstatus RMkelvaroGui::p_SetResumeTime(RMuint32) { return NotBuilt("p_SetResumeTime"); }
RMstatus RMkelvaroGui::p_ytActivateListItem() { return NotBuilt("p_ytActivateListItem"); }
RMstatus RMkelvaroGui::p_ytInstantMenu(RMuint8) { return NotBuilt("p_ytInstantMenu"); }
RMstatus RMkelvaroGui::p_ytSetFileAttribute(RMuint32) { return NotBuilt("p_ytSetFileAttribute"); }
// Front panel.
RMstatus RMkelvaroGui::fipShowHMS(RMuint32, RMuint32, RMuint32) { return NotBuilt("fipShowHMS"); }
RMstatus RMkelvaroGui::fipClear() { return NotBuilt("fipClear"); }
RMstatus RMkelvaroGui::fipShowSymbol(RMuint32, RMuint8) { return NotBuilt("fipShowSymbol"); }
// Outputs, parental control, system information and upgrade.
RMstatus RMkelvaroGui::VerifyPasswordChange() { return NotBuilt("VerifyPasswordChange"); }
RMstatus RMkelvaroGui::VerifyPassword() { return NotBuilt("VerifyPassword"); }
RMstatus RMkelvaroGui::GetParentalLevelPassword(RMuint32) { return NotBuilt("GetParentalLevelPassword"); }
RMstatus RMkelvaroGui::p_SetMode(RMuint32, RMuint32, RMuint32) { return NotBuilt("p_SetMode"); }
RMstatus RMkelvaroGui::p_ConfirmResolutionChange(const char*, RMuint32) { return NotBuilt("p_ConfirmResolutionChange"); }
RMstatus RMkelvaroGui::p_SaveNewResolution() { return NotBuilt("p_SaveNewResolution"); }
RMstatus RMkelvaroGui::HandleComponentResize() { return NotBuilt("HandleComponentResize"); }
RMstatus RMkelvaroGui::p_SetHDMIAudio(const char*) { return NotBuilt("p_SetHDMIAudio"); }
RMstatus RMkelvaroGui::p_show_system_info(RMuint32, const char*) { return NotBuilt("p_show_system_info"); }
RMstatus RMkelvaroGui::p_SystemUpgrade() { return NotBuilt("p_SystemUpgrade"); }
RMstatus RMkelvaroGui::p_OpenKeyboard() { return NotBuilt("p_OpenKeyboard"); }
RMstatus RMkelvaroGui::p_CloseKeyboard() { return NotBuilt("p_CloseKeyboard"); }
RMstatus RMkelvaroGui::p_SetLanguage(const char*) { return NotBuilt("p_SetLanguage"); }
// Network dialogs, wireless set-up and Samba.
RMstatus RMkelvaroGui::p_VerifyIP() { return NotBuilt("p_VerifyIP"); }
RMstatus RMkelvaroGui::p_VerifyDHCP() { return NotBuilt("p_VerifyDHCP"); }
RMstatus RMkelvaroGui::p_ClearIPField() { return NotBuilt("p_ClearIPField"); }
RMstatus RMkelvaroGui::p_VerifySambaIP() { return NotBuilt("p_VerifySambaIP"); }
RMstatus RMkelvaroGui::p_VerifySambaDN() { return NotBuilt("p_VerifySambaDN"); }
RMstatus RMkelvaroGui::p_VerifyHostname() { return NotBuilt("p_VerifyHostname"); }
RMstatus RMkelvaroGui::p_SetPreferNet(const char*) { return NotBuilt("p_SetPreferNet"); }
RMstatus RMkelvaroGui::p_HandleAutoSamba() { return NotBuilt("p_HandleAutoSamba"); }
RMstatus RMkelvaroGui::update_userid_table() { return NotBuilt("update_userid_table"); }
RMstatus RMkelvaroGui::p_wireless_scan_quick(char*) { return NotBuilt("p_wireless_scan_quick"); }
RMstatus RMkelvaroGui::p_QuickListPopupReturn(const char*) { return NotBuilt("p_QuickListPopupReturn"); }
RMstatus RMkelvaroGui::p_QuickSetWirelessSecurity(RMuint32) { return NotBuilt("p_QuickSetWirelessSecurity"); }
RMstatus RMkelvaroGui::p_QuickVerifyWirelessIP(int) { return NotBuilt("p_QuickVerifyWirelessIP"); }
RMstatus RMkelvaroGui::p_QuickWirelessPage(RMuint8) { return NotBuilt("p_QuickWirelessPage"); }
RMstatus RMkelvaroGui::GetIpToken() { return NotBuilt("GetIpToken"); }
RMstatus RMkelvaroGui::ProcessIpToken() { return NotBuilt("ProcessIpToken"); }
RMstatus RMkelvaroGui::p_ShowMessage_progress(int, int, RMuint8) { return NotBuilt("p_ShowMessage_progress"); }
RMstatus RMkelvaroGui::p_HideMessage_progress() { return NotBuilt("p_HideMessage_progress"); }
// DVB, downloads, background music and slide shows.
RMstatus RMkelvaroGui::CleanupScanDVB() { return NotBuilt("CleanupScanDVB"); }
RMstatus RMkelvaroGui::WatchDVB(RMuint32, const char*) { return NotBuilt("WatchDVB"); }
RMstatus RMkelvaroGui::ScanDVB(RMint32) { return NotBuilt("ScanDVB"); }
RMstatus RMkelvaroGui::ScanDVB(const char*) { return NotBuilt("ScanDVB"); }
RMstatus RMkelvaroGui::BT_stop_entry(RMint32) { return NotBuilt("BT_stop_entry"); }
RMstatus RMkelvaroGui::p_show_BT_setup() { return NotBuilt("p_show_BT_setup"); }
RMstatus RMkelvaroGui::BT_stop_all(RMuint8) { return NotBuilt("BT_stop_all"); }
RMstatus RMkelvaroGui::BT_auto_start_all() { return NotBuilt("BT_auto_start_all"); }
RMstatus RMkelvaroGui::p_update_BT_setup() { return NotBuilt("p_update_BT_setup"); }
RMstatus RMkelvaroGui::p_apply_BT_setup() { return NotBuilt("p_apply_BT_setup"); }
RMstatus RMkelvaroGui::p_StartBGMusicCurrentDir() { return NotBuilt("p_StartBGMusicCurrentDir"); }
RMstatus RMkelvaroGui::p_StartBGMusic(const char*) { return NotBuilt("p_StartBGMusic"); }
// ---- end of the notifications' and commands' stand-ins ----
