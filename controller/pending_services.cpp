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
void RMkelvaroGui::InitRandomNumberGeneration() { NotBuilt("InitRandomNumberGeneration"); }
RMstatus RMkelvaroGui::ZoomVideo(RMuint8) { return NotBuilt("ZoomVideo"); }

// Outputs and parental level.
RMstatus RMkelvaroGui::SetTVType(RMuint32) { return NotBuilt("SetTVType"); }
RMstatus RMkelvaroGui::SetTVStandard(RMuint32, RMuint8, RMuint8) { return NotBuilt("SetTVStandard"); }
RMstatus RMkelvaroGui::SetParentalLevel(RMuint8) { return NotBuilt("SetParentalLevel"); }
RMstatus RMkelvaroGui::SetTVOut(RMuint32) { return NotBuilt("SetTVOut"); }
RMstatus RMkelvaroGui::ApplyVideoOutChange() { return NotBuilt("ApplyVideoOutChange"); }
RMstatus RMkelvaroGui::p_RestorePreviousResolution() { return NotBuilt("p_RestorePreviousResolution"); }

// Play list, media information and browsing.
RMstatus RMkelvaroGui::StopAVFile() { return NotBuilt("StopAVFile"); }
RMstatus RMkelvaroGui::StopFiles(RMuint8) { return NotBuilt("StopFiles"); }
RMstatus RMkelvaroGui::PlayFiles(const char*, RMuint32) { return NotBuilt("PlayFiles"); }
RMstatus RMkelvaroGui::PlayNextFile(RMuint8) { return NotBuilt("PlayNextFile"); }
RMstatus RMkelvaroGui::PlayNextMediaFile(RMuint8) { return NotBuilt("PlayNextMediaFile"); }
RMstatus RMkelvaroGui::ClearIsoPlayList() { return NotBuilt("ClearIsoPlayList"); }
RMstatus RMkelvaroGui::p_Handle_Resume() { return NotBuilt("p_Handle_Resume"); }
RMstatus RMkelvaroGui::p_load_video_record() { return NotBuilt("p_load_video_record"); }
RMstatus RMkelvaroGui::cache_init() { return NotBuilt("cache_init"); }
RMstatus RMkelvaroGui::p_StopBGMusic(RMuint8) { return NotBuilt("p_StopBGMusic"); }

// DVB and the video site.
RMstatus RMkelvaroGui::HideWatchDVBTable() { return NotBuilt("HideWatchDVBTable"); }
RMstatus RMkelvaroGui::p_ytInit(const char*) { return NotBuilt("p_ytInit"); }

// The navigation's popups, media information, setup labels and scrolling.
RMstatus RMkelvaroGui::RemoveEventBitmap() { return NotBuilt("RemoveEventBitmap"); }
RMstatus RMkelvaroGui::RemoveTimedPopup() { return NotBuilt("RemoveTimedPopup"); }
RMstatus RMkelvaroGui::ShowScheduledPopup() { return NotBuilt("ShowScheduledPopup"); }
RMstatus RMkelvaroGui::p_scroll_filename_running() { return NotBuilt("p_scroll_filename_running"); }
RMstatus RMkelvaroGui::p_yt_scroll_filename_running() { return NotBuilt("p_yt_scroll_filename_running"); }
RMstatus RMkelvaroGui::ShowMessage(RMuint32, RMguiTimerType, RMuint8) { return NotBuilt("ShowMessage"); }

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
RMstatus RMkelvaroGui::HandleRepeat(RMuint8) { return NotBuilt("HandleRepeat"); }
RMstatus RMkelvaroGui::PlaySelectedFile(RMuint32) { return NotBuilt("PlaySelectedFile"); }
RMstatus RMkelvaroGui::PlayMediaFiles(RMuint32, RMuint32) { return NotBuilt("PlayMediaFiles"); }
RMstatus RMkelvaroGui::PlayMediaChapter(RMuint32) { return NotBuilt("PlayMediaChapter"); }
RMstatus RMkelvaroGui::p_DisplayPhotoFileInfo(RMuint32) { return NotBuilt("p_DisplayPhotoFileInfo"); }
