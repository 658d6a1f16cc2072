// The resume store: six slots of a path and its played seconds, taken in
// turn for new paths. It is read at start, kept on STOP, asked before a
// video opens and written back by the periodic update when it changed. The
// file is replaced in one step (temp, sync, rename): after a kill or a
// power cut it holds the whole old or the whole new table.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/playback_part.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "controller/resume_file.h"
#include "controller/resume_file_store.h"
#include "controller/user_files.h"
#include "gui/gui_navigation.h"

namespace {

constexpr RMuint32 kFlushEvery = 31;
constexpr RMuint32 kNoSlot = 9999;
constexpr std::uint64_t kResumeWaitMicros = 5000000;

static_assert(PlaybackPart::kVideoRecordSlots == kVideoRecordFileSlots, "slot counts agree");

}  // namespace

RMuint32 PlaybackPart::p_hit_video_record(const char* path) const {
  if (!path || !path[0]) return kNoSlot;
  for (RMuint32 slot = 0; slot < kVideoRecordSlots; ++slot) {
    if (std::strcmp(p_video_record.path[slot], path) == 0) return slot;
  }
  return kNoSlot;
}

// The stored seconds of a video, offered once: the slot's time goes to 0,
// and the table is written again so the offer does not come back after a
// restart.
RMuint32 PlaybackPart::p_get_video_record_time(const char* path) {
  if (m_mainSelectType != kSelectVideo || !path || !path[0]) return 0;
  const RMuint32 slot = p_hit_video_record(path);
  if (slot == kNoSlot) return 0;
  const RMuint32 seconds = p_video_record.seconds[slot];
  std::printf("p_get_video_record_time(%s) hit, time=%d\n", path, int(seconds));
  if (seconds != 0) p_video_record.dirty = 1;
  p_video_record.seconds[slot] = 0;
  return seconds;
}

// A path that does not fit a slot is not stored: a cut one would name
// another file.
RMstatus PlaybackPart::p_save_video_record(const char* path, RMuint32 seconds) {
  if (!path || !path[0] || std::strlen(path) >= sizeof p_video_record.path[0]) return RM_ERROR;
  RMuint32 slot = p_hit_video_record(path);
  if (slot == kNoSlot) {
    slot = p_video_record.next_index < kVideoRecordSlots ? p_video_record.next_index : 0;
    std::snprintf(p_video_record.path[slot], sizeof p_video_record.path[slot], "%s", path);
    p_video_record.next_index = slot + 1 < kVideoRecordSlots ? slot + 1 : 0;
  }
  p_video_record.seconds[slot] = seconds;
  p_video_record.dirty = 1;
  return RM_OK;
}

RMstatus PlaybackPart::p_load_video_record() {
  p_video_record = VideoRecord{};
  std::string bytes;
  if (!LoadVideoRecordFile(&bytes)) return RM_ERROR;
  const VideoRecordTable table = ParseVideoRecord(bytes);
  for (RMuint32 slot = 0; slot < kVideoRecordSlots; ++slot) {
    std::snprintf(p_video_record.path[slot], sizeof p_video_record.path[slot], "%s", table.paths[slot].c_str());
    p_video_record.seconds[slot] = table.seconds[slot];
    std::printf("p_load_video_record(%d)=(%s)(%d)\n", int(slot), p_video_record.path[slot],
                int(p_video_record.seconds[slot]));
  }
  p_video_record.next_index = table.next_index;
  std::printf("p_load_video_record() p_video_record.next_index(%d)\n", int(p_video_record.next_index));
  return RM_OK;
}

// On STOP, before the player stops: the playing video's path and played
// seconds.
RMstatus PlaybackPart::p_keep_video_record() {
  if (m_mainSelectType != kSelectVideo) return RM_ERROR;
  char path[sizeof p_video_record.path[0]] = {};
  if (m_playerMode == KELVARO_MODE_FILES) {
    if (!playList.entries || playList.position >= playList.count) {
      std::printf("p_keep_video_playing_time() 1 numItems %d!!\n", int(playList.count));
      return RM_ERROR;
    }
    if (GetPlayingFilePath(path, sizeof path) != RM_OK) return RM_ERROR;
  } else if (m_playerMode == KELVARO_MODE_YOUTUBE) {
    // A site clip is kept by its page URL, the key its replay asks with.
    if (!m_pnav || !m_pnav->YtVideo().pageUrl[0]) return RM_ERROR;
    std::snprintf(path, sizeof path, "%s", m_pnav->YtVideo().pageUrl);
  } else if (!m_pnav || m_pnav->p_GetActivateFileListItem(path, sizeof path) != RM_OK) {
    return RM_ERROR;
  }
  RMuint32 total = 0, played = 0;
  if (p_GetVideoTimeInfo(&total, &played) != RM_OK) return RM_ERROR;
  if (played > total) {
    const RMint32 calibrated = m_pnav ? m_pnav->p_Calibrate_ts_time3(total, played) : -1;
    if (calibrated < 0) {
      std::printf("p_keep_video_playing_time() 2 pass_time(%d)>total_time(%d)!!!!!!\n", int(played), int(total));
      return RM_ERROR;
    }
    played = RMuint32(calibrated);
  }
  if (played == 0) {
    std::printf("p_keep_video_playing_time() 2 (pass_time==0)!!\n");
    return RM_ERROR;
  }
  std::printf("p_keep_video_playing_time() filename=(%s),total=%d,pass=%d\n", path, int(total), int(played));
  return p_save_video_record(path, played);
}

// Every 31st periodic update writes the table when it changed; a failed
// write keeps it changed for the next 31st.
RMstatus PlaybackPart::p_flush_video_record() {
  if (++videoRecordCalls < kFlushEvery) return RM_OK;
  videoRecordCalls = 0;
  if (!p_video_record.dirty) return RM_OK;
  VideoRecordTable table;
  for (RMuint32 slot = 0; slot < kVideoRecordSlots; ++slot) {
    table.paths[slot] = p_video_record.path[slot];
    table.seconds[slot] = p_video_record.seconds[slot];
    std::printf("p_flush_video_record(%d) (%s,%d)\n", int(slot), p_video_record.path[slot],
                int(p_video_record.seconds[slot]));
  }
  table.next_index = p_video_record.next_index;
  if (!StoreVideoRecordFile(FormatVideoRecord(table))) return RM_ERROR;
  p_video_record.dirty = 0;
  kv::Run({kUserSaveScript});
  return RM_OK;
}

// On each time update: once the asked video runs, jump to its position.
RMstatus PlaybackPart::p_Handle_Resume() {
  if (m_mainSelectType != kSelectVideo || !wait_for_user_resume) return RM_OK;
  const bool files = m_playerMode == KELVARO_MODE_FILES;
  if (files) {
    p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
    if (m_pnav) m_pnav->p_GenericEvent(kMessageResuming);
    kv::SleepNominalMicros(kResumeWaitMicros);
  }
  wait_for_user_resume = 0;
  std::printf("p_Handle_Resume() wait for resume(%s)(%d)\n", resumePath, int(resumeTime));
  p_File_jump(0, RMint32(resumeTime));
  if (files) p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return RM_OK;
}

RMstatus PlaybackPart::p_SetResumeTime(RMuint32 seconds) {
  resumeTime = seconds;
  return RM_OK;
}
