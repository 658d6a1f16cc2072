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
RMstatus RMkelvaroGui::SetVolume(RMuint32) { return NotBuilt("SetVolume"); }
RMstatus RMkelvaroGui::SetBrightness(RMint8) { return NotBuilt("SetBrightness"); }
RMstatus RMkelvaroGui::SetContrast(RMuint8) { return NotBuilt("SetContrast"); }
RMstatus RMkelvaroGui::SetSaturation(RMuint8) { return NotBuilt("SetSaturation"); }
RMstatus RMkelvaroGui::SetAudioOut(RMuint32) { return NotBuilt("SetAudioOut"); }
RMstatus RMkelvaroGui::SetAudioChannels(RMuint32) { return NotBuilt("SetAudioChannels"); }
void RMkelvaroGui::p_HandleSaveSetting() { NotBuilt("p_HandleSaveSetting"); }
RMstatus RMkelvaroGui::ResetNumericInput() { return NotBuilt("ResetNumericInput"); }
RMstatus RMkelvaroGui::p_Handle_GOUP() { return NotBuilt("p_Handle_GOUP"); }
RMstatus RMkelvaroGui::ResetIsoReading() { return NotBuilt("ResetIsoReading"); }
RMstatus RMkelvaroGui::HandleInfo(RMuint8) { return NotBuilt("HandleInfo"); }
RMstatus RMkelvaroGui::HandleSetup() { return NotBuilt("HandleSetup"); }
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
RMstatus RMkelvaroGui::p_UpdateMusicStatus() { return NotBuilt("p_UpdateMusicStatus"); }
RMstatus RMkelvaroGui::GetUpnpData(void*) { return NotBuilt("GetUpnpData"); }
RMstatus RMkelvaroGui::kq_GetUpnpData(void*) { return NotBuilt("kq_GetUpnpData"); }
RMstatus RMkelvaroGui::p_Handle_Resume() { return NotBuilt("p_Handle_Resume"); }
RMstatus RMkelvaroGui::p_load_video_record() { return NotBuilt("p_load_video_record"); }
RMstatus RMkelvaroGui::p_flush_video_record() { return NotBuilt("p_flush_video_record"); }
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
RMstatus RMkelvaroGui::p_ShowMediaInfoPopup(RMuint32) { return NotBuilt("p_ShowMediaInfoPopup"); }
RMstatus RMkelvaroGui::MediaInfo_reset() { return NotBuilt("MediaInfo_reset"); }
RMstatus RMkelvaroGui::kq_ResetUpnpTrace() { return NotBuilt("kq_ResetUpnpTrace"); }
RMstatus RMkelvaroGui::p_UpdateSettings() { return NotBuilt("p_UpdateSettings"); }
RMstatus RMkelvaroGui::ShowMessage(RMuint32, RMguiTimerType, RMuint8) { return NotBuilt("ShowMessage"); }
