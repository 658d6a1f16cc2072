// What the picture model's threads ask of the controller: the slide time,
// paths, picture checks and conversion, the photo information and the file
// list following the picture shown (the play list's answers are the play
// list's). Called on the picture threads: nothing here takes upnp_mutex.
#include <cstdio>

#include "controller/pictures_part.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"

namespace {

constexpr RMuint32 kMessagePictureNotShown = 30;

}  // namespace

RMuint32 PicturesPart::SlideTime() { return p_sd_slide_time.load(); }

RMstatus PicturesPart::GetFilePath(RMuint32 entry, char* out, RMuint32 capacity) {
  return m_pnav ? m_pnav->GetFilePath(entry, out, capacity) : RM_ERROR;
}

RMuint8 PicturesPart::CheckPicture(const char* path) { return p_CheckPicResolution(path) == 1 ? 1 : 0; }

// Fitted into the frame as the playback conversion does, into
// "/tmp/pic_transcode.jpg".
RMstatus PicturesPart::ConvertPicture(const char* path) { return t_PicSoftTranscode(path); }

// The generic message "The picture cannot be shown", as the slide show says it.
void PicturesPart::PictureNotShown(const char* path) {
  std::printf("PictureNotShown(%s)\n", path ? path : "(null)");
  GenericMessageLocked(kMessagePictureNotShown);
}

RMuint8 PicturesPart::InfoShown() { return infoShown; }

void PicturesPart::ShowPhotoInfo(const char* path, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) {
  if (!m_pnav) return;
  m_pnav->kq_enter_screensaver_lock();
  gfxBlankRect(m_ruaInstance, x, y, width, height);
  m_pnav->kq_leave_screensaver_lock();
  // Gathers the EXIF lines first and holds the display lock only to draw.
  p_DisplayPhotoFileInfo(path, infoShown);
}

void PicturesPart::FollowPictureRow(RMuint32 entry, const char* path) {
  if (!m_pnav) return;
  m_pnav->p_DoSelect_file(path, 0);
  if (m_playerMode != KELVARO_MODE_FILES) return;
  // The main thread rebuilds the rows under the list lock.
  RMkelvaroGuiNavigation::ListLock lock(m_pnav->ListMutex());
  typeIsoListData& list = m_pnav->m_isoList;
  if (!list.isDataIndex || list.rowsPerPage == 0) return;
  const RMuint32 rows = list.numRows < list.capacity ? list.numRows : list.capacity;
  for (RMuint32 row = list.hasGoUpRow; row < rows; ++row) {
    if (list.isDataIndex[row] != entry) continue;
    if (!m_pnav->OsdVisible()) list.currentPage = RMuint16(row / list.rowsPerPage);
    m_pnav->m_rememberedRow = row % list.rowsPerPage;
    return;
  }
}
