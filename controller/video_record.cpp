// The resume store: six slots of a path and its played seconds, taken in
// turn for new paths. The play list asks it before a video opens. Loading
// the store at start, keeping the position on STOP and writing the file
// come with the resume-position store; until then the flush only counts.
#include <cstdio>
#include <cstring>

#include "controller/gui_controller.h"

namespace {
constexpr RMuint32 kFlushEvery = 31;
constexpr RMuint32 kSelectVideo = 161;
constexpr RMuint32 kNoSlot = 9999;
}  // namespace

RMuint32 RMkelvaroGui::p_hit_video_record(const char* path) const {
  if (!path) return kNoSlot;
  for (RMuint32 slot = 0; slot < kVideoRecordSlots; ++slot) {
    if (std::strcmp(p_video_record.path[slot], path) == 0) return slot;
  }
  return kNoSlot;
}

// The stored seconds of a video, offered once: the slot's time goes to 0.
RMuint32 RMkelvaroGui::p_get_video_record_time(const char* path) {
  if (m_mainSelectType != kSelectVideo || !path || !path[0]) return 0;
  const RMuint32 slot = p_hit_video_record(path);
  if (slot == kNoSlot) return 0;
  const RMuint32 seconds = p_video_record.seconds[slot];
  std::printf("p_get_video_record_time(%s) hit, time=%d\n", path, int(seconds));
  p_video_record.seconds[slot] = 0;
  return seconds;
}

// A path that does not fit a slot is not stored: a cut one would name
// another file.
RMstatus RMkelvaroGui::p_save_video_record(const char* path, RMuint32 seconds) {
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

RMstatus RMkelvaroGui::p_flush_video_record() {
  if (++videoRecordCalls < kFlushEvery) return RM_OK;
  videoRecordCalls = 0;
  return RM_OK;
}
