// The playing item's name, size and times as the media information popup
// reads them: the play list's current entry in the navigation's pool.
#include <cstdio>
#include <cstring>

#include "controller/playback_part.h"
#include "gui/gui_navigation.h"

namespace {

// Elapsed times from this many seconds on (four days) are not believed.
constexpr RMuint32 kMaxPlayTime = 345601;

}  // namespace

RMstatus PlaybackPart::GetPlayingFilePath(char* out, std::size_t capacity) {
  if (!out || capacity == 0) return RM_ERROR;
  out[0] = '\0';
  // The position is checked against the count before PlayListCurrentIndex is asked for the entry;
  // out is already an empty string by then.
  if (!m_pnav || !playList.entries || playList.position >= playList.count) return RM_ERROR;
  return m_pnav->GetFilePath(PlayListCurrentIndex(), out, capacity);
}

RMstatus PlaybackPart::p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) {
  if (!name || !size || nameSize == 0 || sizeSize == 0) return RM_ERROR;
  name[0] = size[0] = '\0';
  if (!m_pnav || !playList.entries || playList.position >= playList.count) {
    std::printf("p_GetVideoFileInfo() 1 numItems %d!!\n", int(playList.count));
    return RM_ERROR;
  }
  const RMuint32 entry = PlayListCurrentIndex();
  if (GetFileNameFromPath(entry, name, nameSize) != RM_OK) {
    std::printf("p_GetVideoFileInfo() 2 file name=(%s)!!\n", name);
    // Whatever the lookup left in name is cleared once the message has printed it, so a failure
    // hands back two empty strings.
    name[0] = '\0';
    return RM_ERROR;
  }
  const RMstatus sized = m_playerMode == KELVARO_MODE_FILES ? m_pnav->p_UPnP_GetFileSize(entry, size, sizeSize)
                                                            : m_pnav->GetFileSize(entry, size, sizeSize);
  // The size is optional: a failed lookup blanks it, and the name alone still makes the call
  // succeed.
  if (sized != RM_OK) size[0] = '\0';
  return RM_OK;
}

// Pairs the play time held in fileInfo with a total asked from the player. Both outputs are set
// together after the query succeeds, so a failure leaves both at zero. The two are not compared
// here: p_keep_video_record deals with a play time beyond the total itself.
RMstatus PlaybackPart::p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) {
  if (!total || !elapsed) return RM_ERROR;
  *total = *elapsed = 0;
  const RMuint32 played = fileInfo.playTime;
  // The limit itself is refused: 345600 passes, 345601 does not.
  if (played >= kMaxPlayTime) {
    std::printf("p_GetVideoTimeInfo() get a invalid passtime=%d!!!!!!!\n", int(played));
    return RM_ERROR;
  }
  RMmediaPlayerIface* player = m_context->player;
  RMuint32 length = 0;
  if (!player || player->GetInfo(KELVARO_MESSAGE_TOTAL_TIME, &length) != RM_OK) return RM_ERROR;
  *total = length;
  *elapsed = played;
  return RM_OK;
}
