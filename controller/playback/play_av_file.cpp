// Opening a video or music file in the current player, with the offer to
// resume a video from its stored position; and the video filter script.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "controller/playback_part.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/file_player.h"

namespace {

constexpr const char* kVideoDetectScript = "/upgrade/video_detect.sh";
constexpr const char* kVideoDetectResult = "/tmp/.video_detect_result";
constexpr int kVideoDetectLineLimit = 1280;

}  // namespace

RMstatus PlaybackPart::PlayAVFile(const char* path) {
  const OpenOutcome outcome = OpenAVFile(path);
  if (outcome.status == RM_OK || !outcome.openFailed) return outcome.status;
  if (mediaSequence.active) return PlayNextMediaFile(0);
  if (playList.active) return PlayNextFile(0);
  return outcome.status;
}

// The instant menu's pending repeat choice, applied once. The list was
// built before it, as for one chosen file: under repeat ALL it plays on, as
// a list built under ALL does.
void PlaybackPart::ApplyInstantMenuRepeat() {
  if (!instantMenuRepeat) return;
  p_HandleRepeatForInstantMenu();
  instantMenuRepeat = 0;
  if (repeatMode == kRepeatAll) playList.singleFile = 0;
}

// The first call for a video with a stored position asks (and answers 9);
// the popup's answer calls again with a null path and plays the asked one.
bool PlaybackPart::OfferResume(const char** path) {
  if (!wait_for_user_resume && repeatMode == kRepeatOff && *path) {
    const RMuint32 seconds = p_get_video_record_time(*path);
    if (seconds == 0) {
      std::printf("PlayAVFile() pass! restart 2\n");
      return false;
    }
    resumeTime = seconds;
    std::snprintf(resumePath, sizeof resumePath, "%s", *path);
    std::printf("PlayAVFile() wait for resume(%s)(%s)(%d)\n", *path, resumePath, int(resumeTime));
    wait_for_user_resume = 1;
    if (m_pnav) ShowPopup(m_pnav->FixedPopup(FIXED_REPLAY_POPUP), 1);
    return true;
  }
  if (!wait_for_user_resume) return false;
  std::printf("PlayAVFile() wait_for_user_resume=TRUE\n");
  *path = resumePath;
  if (resumeTime == 0) {
    std::printf("PlayAVFile() restart\n");
    wait_for_user_resume = 0;
  } else {
    std::printf("PlayAVFile() resume(%s)(%d)\n", resumePath, int(resumeTime));
    if (m_pnav) m_pnav->p_GenericEvent(kMessageResuming);
  }
  return false;
}

PlaybackPart::OpenOutcome PlaybackPart::OpenAVFile(const char* path) {
  p_StopBGMusic(0);
  const bool music = m_mainSelectType == kSelectMusic;
  if (music) {
    ApplyInstantMenuRepeat();
    playList.singleFile = 0;
  } else if (m_mainSelectType == kSelectVideo) {
    ApplyInstantMenuRepeat();
    if (OfferResume(&path)) return {RM_ERROR, false};
  }
  if (!path || !path[0]) return {RM_ERROR, false};
  if (m_pnav) m_pnav->p_DoSelect_file(path, music ? 1 : 0);
  std::printf("PlayAVFile(repeat=%d) \n", int(repeatMode));
  // Without a player nothing of the list can play: it counts as a failed
  // open, so the list does not stay active with the OSD hidden.
  RMmediaPlayerIface* player = m_context->player;
  if (!player) return {RM_ERROR, true};
  p_media_type = m_mainSelectType == kSelectVideo ? kMediaTypeVideo : kMediaTypeMusic;
  p_HandlePrePlay_job();
  char openPath[sizeof resumePath];
  std::snprintf(openPath, sizeof openPath, "%s", path);
  if (player->Open(openPath) == RM_OK) return {RM_OK, false};
  std::printf(">>>>open %s failed\n", openPath);
  p_HandlePrePlay_ok();
  return {RM_ERROR, true};
}

// 1 when the detection script's first two lines both start with '1'. No
// key or command asks it.
RMuint8 PlaybackPart::p_AV_filter(const char* path) {
  if (m_playerMode == KELVARO_MODE_FILES || !path) return 1;
  if (kv::LooksLikeOption(path)) return 0;
  kv::RunOptions options;
  options.stdoutPath = "/dev/null";
  options.stderrPath = "/dev/null";
  kv::Run({kVideoDetectScript, path}, options);
  const std::string result = kv::DevicePath(kVideoDetectResult);
  std::FILE* f = std::fopen(result.c_str(), "r");
  if (!f) {
    std::printf("p_AV_filter() open %s failed!\n", kVideoDetectResult);
    return 0;
  }
  char first[kVideoDetectLineLimit] = {}, second[kVideoDetectLineLimit] = {};
  const bool read = std::fgets(first, sizeof first, f) && std::fgets(second, sizeof second, f);
  std::fclose(f);
  if (!read) return 0;
  std::printf("p_AV_filter() read 1 (%s)\n", first);
  std::printf("p_AV_filter() read 2 (%s)\n", second);
  return first[0] == '1' && second[0] == '1' ? 1 : 0;
}

