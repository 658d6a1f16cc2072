// The playing item's name, size and times as the media information popup
// reads them. Until the play list and the browse pool exist, the item is
// the one recorded with SetPlayingFile.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "controller/gui_controller.h"

namespace {

// Elapsed times from this many seconds on (four days) are not believed.
constexpr RMuint32 kMaxPlayTime = 345601;

// "%.1f KB", "MB" or "GB" of a size in bytes.
void SizeText(RMuint64 bytes, char* out, std::size_t capacity) {
  double value = double(bytes) / 1024.0;
  const char* unit = "KB";
  if (value > 1024.0) {
    value /= 1024.0;
    unit = "MB";
    if (value > 1024.0) {
      value /= 1024.0;
      unit = "GB";
    }
  }
  std::snprintf(out, capacity, "%.1f %s", value, unit);
}

}  // namespace

void RMkelvaroGui::SetPlayingFile(const char* path) {
  std::snprintf(m_playingFile, sizeof m_playingFile, "%s", path ? path : "");
}

RMstatus RMkelvaroGui::GetPlayingFilePath(char* out, std::size_t capacity) {
  if (!out || capacity == 0) return RM_ERROR;
  out[0] = '\0';
  if (!m_playingFile[0] || std::strlen(m_playingFile) >= capacity) return RM_ERROR;
  std::snprintf(out, capacity, "%s", m_playingFile);
  return RM_OK;
}

RMstatus RMkelvaroGui::p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) {
  if (!name || !size || nameSize == 0 || sizeSize == 0) return RM_ERROR;
  name[0] = size[0] = '\0';
  if (!m_playingFile[0]) {
    std::printf("p_GetVideoFileInfo() 1 numItems %d!!\n", 0);
    return RM_ERROR;
  }
  const char* slash = std::strrchr(m_playingFile, '/');
  std::snprintf(name, nameSize, "%s", slash ? slash + 1 : m_playingFile);
  if (!name[0]) {
    std::printf("p_GetVideoFileInfo() 2 file name=(%s)!!\n", name);
    return RM_ERROR;
  }
  // A media server's item has no file here; its size comes with the pool.
  struct stat st {};
  if (m_playingFile[0] == '/' && stat(kv::DevicePath(m_playingFile).c_str(), &st) == 0 && S_ISREG(st.st_mode))
    SizeText(RMuint64(st.st_size), size, sizeSize);
  else
    std::snprintf(size, sizeSize, "N/A");
  return RM_OK;
}

RMstatus RMkelvaroGui::p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) {
  if (!total || !elapsed) return RM_ERROR;
  *total = *elapsed = 0;
  const RMuint32 played = fileInfo.playTime;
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
