// Pictures of a photo play list, opened in the file player's picture show,
// and the pictures of the media sequence, drawn on the OSD directly.
#include <cstdio>

#include "controller/pictures_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/file_player.h"

namespace {

// The picture show the user steps through.
constexpr RMuint32 kSlideShowStepped = 2;
// Message of a picture too large to show.
constexpr int kMessageLargePicture = 3;
// How PlayMenu draws: fitted to the screen, on the menu background.
constexpr GFXLib_scaletype kMenuPictureScale = GFXLib_scale_fit;
constexpr RMuint32 kMenuBackground = 500, kDiscMenuBackground = 0;

}  // namespace

RMstatus PicturesPart::PlayPicture(const char* path) {
  std::printf("PlayPicture(): %s\n", path ? path : "(null)");
  if (!path || !m_pnav) return RM_ERROR;
  m_pnav->p_DoSelect_file(path, 0);
  // Only a player shows pictures.
  RMmediaPlayerIface* player = m_context->player;
  if (!player) return RM_ERROR;
  m_pnav->EnableOSDSurface(1);
  p_media_type = kMediaTypePicture;
  if (m_playerMode != KELVARO_MODE_FILES && instantMenuRepeat != 1 && !p_CheckPicResolution(path)) {
    std::printf("PlayPicture(): ....reject large pic\n");
    StopFiles(1);
    ShowPage(m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE));
    p_ShowMessage(kMessageCaption, kMessageLargePicture, kMessageSeconds);
    return RM_ERROR;
  }
  p_HandlePrePlay_job();
  if (slideShowState == 0) kq_setSlideShow(kSlideShowStepped);
  char openPath[kOpenPathMax + 1];
  std::snprintf(openPath, sizeof openPath, "%s", path);
  const RMstatus status =
      slideShowState == 0 ? player->Open(openPath) : player->OpenPictureShow(openPath, PlayListHandle());
  fipScrollActive = 0;
  if (m_pnav->m_wmvhdMode) return status;
  if (status == RM_OK) {
    if (HasFrontPanel()) fipWriteScrollText("JPEG");
  } else {
    HandleEvent("OnLoadPictureError");
  }
  return RM_OK;
}

RMstatus PicturesPart::PlayMenu(const char* path) {
  if (menuPictureBusy) return PlayPicture(path);
  if (!path || !m_pnav) return RM_ERROR;
  menuPictureBusy = 1;
  const bool discMenu = m_pnav->m_wmvhdMode;
  const RMstatus drawn =
      m_pnav->DisplayPicture(path, kMenuPictureScale, discMenu ? kDiscMenuBackground : kMenuBackground);
  playerState = MEDIA_PLAYER_PLAY;
  menuPictureBusy = 0;
  fipScrollActive = 0;
  return discMenu ? drawn : RM_OK;
}
