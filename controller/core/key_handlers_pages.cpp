// Key handlers of pages and objects: page jumps, list paging, the picture
// sliders, focus movement, activation, the information key and RETURN.
#include <cstdio>

#include "controller/command_ids.h"
#include "controller/gui_controller.h"
#include "controller/key_filter.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "controller/sliders.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

// The navigation's directions (RMGuiObjectSelectDirection).
enum : RMuint32 { kDirLeft = 0, kDirUp = 1, kDirRight = 2, kDirDown = 3 };

bool IsSliderId(RMuint32 id) { return GuiIdBand(id) == GUI_ID_SLIDER; }

// The picture slider after `id` in the cycle brightness, contrast,
// saturation.
RMuint32 NextPictureSlider(RMuint32 id) {
  if (id == kSliderBrightness) return kSliderContrast;
  if (id == kSliderContrast) return kSliderSaturation;
  return kSliderBrightness;
}

// The arrow keys as the navigation's directions.
RMuint32 DirectionOf(RMremoteKey key) {
  // Anything that is not LEFT, UP or RIGHT comes out as down, so callers must pass arrow keys
  // only.
  switch (key) {
    case RM_HW_LEFT: return kDirLeft;
    case RM_HW_UP: return kDirUp;
    case RM_HW_RIGHT: return kDirRight;
    default: return kDirDown;
  }
}

}  // namespace

// The return value says whether the object has a command for the event, not whether that command
// succeeded; its result goes to *status. On false *status is untouched, so callers set it
// beforehand to the answer they want in that case.
bool RMkelvaroGui::RunObjectCommand(RMuint32 objectId, const char* eventName, RMstatus* status) {
  typeCommandInfo info{};
  if (!m_pnav || m_pnav->GetCommandInfo(objectId, eventName, &info) != RM_OK) return false;
  *status = CommandHandler(&info);
  return true;
}

// Brings the controller back to plain browsing before a page jump: the focused popup is hidden,
// the special key modes end and the player mode returns to disc.
void RMkelvaroGui::p_reset_page() {
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  p_secret_menu = 0;
  p_keyboard_mode = 0;
  // If this stayed set after its popup was gone, the next INFO would merely clear it and open no
  // menu.
  p_start_instant_menu = 0;
  wait_for_user_resume = 0;
  SetPlayerMode(KELVARO_MODE_DISC);
}

// Clears the marks of the menu texts on the main page and the three list pages, then sets `flag`
// for textName on all four. A null textName only clears.
void RMkelvaroGui::p_ResetAllPage(const char* textName, RMuint8 flag) {
  if (!m_pnav) return;
  static const char* const kMainTexts[] = {"audio_text", "video_text", "photo_text", "services_text", "setup_text"};
  const RMuint32 main = m_pnav->FixedPage(FIXED_MAIN_PAGE);
  const RMuint32 lists[] = {m_pnav->FixedPage(FIXED_SERVER_LIST_PAGE), m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE),
                            m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE)};
  for (const char* name : kMainTexts) m_pnav->p_SetPageBitmap(main, name, 0, 0);
  for (RMuint32 page : lists) {
    // The list pages are cleared for the first three names alone, so audio, video and photo must
    // stay at the front of kMainTexts.
    for (int i = 0; i < 3; ++i) m_pnav->p_SetPageBitmap(page, kMainTexts[i], 0, 0);
  }
  if (!textName) return;
  m_pnav->p_SetPageBitmap(main, textName, flag, 0);
  for (RMuint32 page : lists) m_pnav->p_SetPageBitmap(page, textName, flag, 0);
}

RMstatus RMkelvaroGui::HandleJumpPage(RMremoteKey key) {
  // With a picture play list running the key only stops it; the jump itself takes another press.
  if (playList.active && playList.fileKind == GUI_FILE_PICTURE) return StopFiles(1);
  // The dispatch drops this result: KeyActions::JumpPage returns RM_ERROR whatever comes back from
  // here.
  if (playerState != MEDIA_PLAYER_STOP && playerState != MEDIA_PLAYER_CLOSE) return RM_KEY_NOT_HANDLED;
  if (!m_pnav) return RM_ERROR;
  // Runs before the key is examined, so popup, modes and player mode are reset even for a key that
  // ends in the default branch.
  p_reset_page();
  const char* text;
  RMuint32 select;
  RMuint32 page = m_pnav->FixedPage(FIXED_SERVER_LIST_PAGE);
  switch (key) {
    case RM_HW_GO:
      printf("RM_HW_GO\n");
      text = "audio_text";
      select = kSelectMusic;
      // GO alone leads to the main page, with audio selected; the other jumps keep the server list
      // page set above.
      page = m_pnav->FixedPage(FIXED_MAIN_PAGE);
      break;
    case RM_HW_VIDEOS:
      printf("RM_HW_VIDEOS\n");
      text = "video_text";
      select = kSelectVideo;
      break;
    case RM_HW_MUSIC:
      printf("RM_HW_MUSIC\n");
      text = "audio_text";
      select = kSelectMusic;
      break;
    case RM_HW_PICTURES:
      printf("RM_HW_PICTURES\n");
      text = "photo_text";
      select = kSelectPhoto;
      break;
    default:
      m_pnav->p_GenericEvent(kMessageNotNow);
      return RM_ERROR;
  }
  kq_RMupnp_close_socket();
  kq_ResetUpnpTrace();
  ResetIsoReading();
  p_ResetAllPage(text, 1);
  // Set before ShowPage so that code run while the page is shown already sees the new selection.
  m_mainSelectType = select;
  ShowPage(page);
  p_CleanRemote();
  return RM_OK;
}

RMstatus RMkelvaroGui::Handle_page_jump(RMremoteKey key) {
  if (!OnFileListPage()) return RM_ERROR;
  if (key == RM_HW_PAGE_UP) return NavListPage(kDirUp);
  if (key == RM_HW_PAGE_DOWN) return NavListPage(kDirDown);
  // 0 needs its own line: the key range of the dispatch runs from KEY_1 to KEY_0, so the formula
  // below could not give 0 for it.
  if (key == RM_HW_KEY_0) return NavPercentPage(0);
  // The digit is taken as tenths of the list: KEY_1 gives (0 + 1) * 10 = 10 percent, KEY_9 gives
  // 90. This needs the codes of KEY_1 to KEY_9 to be consecutive.
  if (IsDigitKey(key)) return NavPercentPage(static_cast<RMuint8>((key - RM_HW_KEY_1 + 1) * 10));
  return RM_ERROR;
}

// Repeated presses walk through the picture sliders: the first shows brightness, the next
// contrast, then saturation, then brightness again. Without a focused slider the walk starts over.
RMstatus RMkelvaroGui::HandleSetup() {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 focused = m_pnav->m_currentObject;
  RMuint32 next = kSliderBrightness;
  if (IsSliderId(focused)) {
    m_pnav->RemoveSlider(focused);
    // A focused slider that is not the last picture slider, such as one for another setting, is
    // just replaced by brightness.
    if (focused == m_pnav->LastPictureSlider()) next = NextPictureSlider(focused);
  }
  RMint32 value = m_settings.brightness;
  if (next == kSliderContrast) value = m_settings.contrast;
  if (next == kSliderSaturation) value = m_settings.saturation;
  // Remembered so that the next press recognises the focused slider as part of the cycle;
  // otherwise it would show brightness each time.
  m_pnav->SetLastPictureSlider(next);
  return m_pnav->DisplaySlider(next, value);
}

RMstatus RMkelvaroGui::HandleSelection(RMremoteKey key) {
  if (m_mainSelectType == kSelectMusic && playerState == MEDIA_PLAYER_PLAY) {
    printf("playing audio, selection is rejected\n");
    return RM_ERROR;
  }
  if (!m_pnav) return RM_KEY_NOT_HANDLED;
  const RMuint32 direction = DirectionOf(key);
  // Placed before the focus test so that arrows count towards the code even when no object is
  // focused. Those rejected above during audio are not seen.
  CheckForSecretCode(key);
  // Without a focused object an arrow pans a zoomed video. Failing that, it is refused while the
  // OSD is visible and otherwise left to the player.
  if (m_pnav->m_currentObject == 0) {
    if (zoomActive) return PanVideo(direction);
    return m_pnav->OsdVisible() ? RM_ERROR : RM_KEY_NOT_HANDLED;
  }
  RMuint32 next = 0;
  const RMstatus status = NavNextObject(direction, &next);
  if (status != RM_OK) return status;
  return m_pnav->SelectObject(next);
}

// Takes the key as the remote gave it, because the filter turns PLAY into SELECT while browsing
// and the photo case below has to tell them apart.
RMstatus RMkelvaroGui::HandleActivation(RMremoteKey keyAsRead) {
  printf("HandleActivation(%d)\n", static_cast<int>(keyAsRead));
  if (!m_pnav) return RM_KEY_NOT_HANDLED;
  const RMuint32 focused = m_pnav->m_currentObject;
  const bool popup = GuiIdBand(focused) == GUI_ID_POPUP;
  RMstatus status = RM_OK;
  if (popup && m_pnav->PopupObject() != 0) {
    // The return value is not needed: a popup object without a command leaves status at RM_OK, and
    // the key counts as handled.
    RunObjectCommand(m_pnav->PopupObject(), "OnActivate", &status);
    return status;
  }
  // A message box takes the focus without a button of it: SELECT (every key
  // becomes one there) confirms it, or it would hold the keys for ever.
  if (popup && focused == m_pnav->FixedPopup(FIXED_MESSAGE_POPUP)) return ShowPopup(focused, 0);
  if (!popup && playerState != MEDIA_PLAYER_STOP && playerState != MEDIA_PLAYER_CLOSE) {
    // While something plays, SELECT confirms digits typed before it; with none typed the key goes
    // on to the player.
    if (numericCount > 0 && m_context->player) return SendNumericInput();
    return RM_KEY_NOT_HANDLED;
  }
  typeCommandInfo info{};
  if (m_pnav->GetCommandInfo(focused, "OnActivate", &info) != RM_OK) return NavDefaultActivate();
  // In a photo list PLAY and SELECT run different commands on the same row, so the command number
  // is exchanged before CommandHandler sees it.
  if (m_mainSelectType == kSelectPhoto && keyAsRead == RM_HW_PLAY && IsCommand(info.commandId, CommandId::kListActivateItem)) {
    printf("\t\tredirect cmdInfo.id to LIST_ACTIVATE_PICTURE_ITEM_COMMAND\n");
    info.commandId = CommandNumber(CommandId::kListActivateItem2);
  }
  return CommandHandler(&info);
}

RMstatus RMkelvaroGui::HandleInfo(RMuint8 fromCommand) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 page = m_pnav->m_currentPage;
  // Nothing is playing: INFO opens the instant menu that fits the page, or closes the open one. A
  // call with fromCommand 1 skips this part.
  if (playerState == MEDIA_PLAYER_CLOSE && fromCommand != 1) {
    if (p_start_instant_menu) {
      p_start_instant_menu = 0;
      if (GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
      return RM_OK;
    }
    if (page == m_pnav->FixedPage(FIXED_SETUP_GENERAL_PAGE) || page == m_pnav->FixedPage(FIXED_SERV_GENERAL_PAGE)) {
      printf("HandleInfo(), conflict popup!\n");
      return RM_OK;
    }
    // An offset from FIXED_INSTANT_FUNC_POPUP, so those popups must stay consecutive in
    // GuiFixedPopup. A photo selection on the local file list gives 3, any other selection there
    // 1.
    unsigned menu = 0;  // "InstantFuncPopup"
    const bool photos = m_mainSelectType == kSelectPhoto;
    if (page == m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE)) {
      menu = photos ? 4 : 2;
    } else if (page == m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE)) {
      menu = photos ? 3 : 1;
    } else if (page == m_pnav->FixedPage(FIXED_YOUTUBE_PAGE)) {
      // "InstantFuncPopup7" on a video row, whose title stops scrolling;
      // "InstantFuncPopup6" on a folder.
      const bool video = p_yt_if_selected_file();
      if (video) m_pnav->p_yt_reset_scroll_data();
      menu = video ? 6 : 5;
    }
    p_start_instant_menu = 1;
    ShowPopup(m_pnav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + menu)), 1);
    return RM_OK;
  }
  if (m_mainSelectType == kSelectVideo) {
    if (page != m_pnav->FixedPage(FIXED_YOUTUBE_PAGE)) {
      MediaInfo_reset();
      p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
      return RM_OK;
    }
    const RMuint32 menu = m_pnav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + 7));
    // The player's close (1) takes the video site's menu down and never
    // opens it: an open flag would make the next INFO only clear it.
    if (fromCommand == 1 && !p_start_instant_menu) return RM_OK;
    p_start_instant_menu = p_start_instant_menu ? 0 : 1;
    ShowPopup(menu, p_start_instant_menu);
    return RM_OK;
  }
  if (m_mainSelectType == kSelectPhoto) {
    // From a disc or a share, file information is available for ISO 9660 media only.
    if ((m_playerMode == KELVARO_MODE_DISC || m_playerMode == KELVARO_MODE_SAMBA) &&
        m_discType != DISC_TYPE_ISO9660)
      return RM_ERROR;
    if (m_playerMode != KELVARO_MODE_DISC && m_playerMode != KELVARO_MODE_SAMBA && m_playerMode != KELVARO_MODE_FILES)
      return RM_OK;  // no file information command in these modes
    RMstatus status = RM_ERROR;
    if (!RunObjectCommand(m_pnav->GlobalEventsId(), "OnFileInfo", &status)) return RM_ERROR;
    return status;
  }
  return RM_OK;
}

// RETURN is offered from the inside out: focused popup, picture play list, player, then the page's
// own command and last that of the focused object.
RMstatus RMkelvaroGui::HandleReturn() {
  if (!m_pnav) return RM_KEY_NOT_HANDLED;
  const RMuint32 focused = m_pnav->m_currentObject;
  RMstatus status = RM_OK;
  if (GuiIdBand(focused) == GUI_ID_POPUP) {
    ResetIsoReading();
    // A popup that defines no OnReturn is simply closed, so RETURN can always take it down.
    if (!RunObjectCommand(focused, "OnReturn", &status)) status = ShowPopup(focused, 0);
    return status;
  }
  if (playList.active && playList.fileKind == GUI_FILE_PICTURE) return StopFiles(1);
  if (playerState != MEDIA_PLAYER_STOP && playerState != MEDIA_PLAYER_CLOSE) return RM_KEY_NOT_HANDLED;
  ResetIsoReading();
  if (RunObjectCommand(m_pnav->m_currentPage, "OnReturn", &status)) return status;
  if (RunObjectCommand(focused, "OnReturn", &status)) return status;
  return RM_ERROR;
}

RMstatus RMkelvaroGui::p_Handle_GOUP() {
  printf("p_Handle_GOUP()\n");
  if (!m_pnav || GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) return RM_ERROR;
  const RMuint32 page = m_pnav->m_currentPage;
  // The page test comes first, so the list's own step up is tried on the two file list pages only.
  // If it fails, the page's OnGOUP command gets its turn.
  if ((page == m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE) || page == m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE)) &&
      p_ActivateFileListItem_GoUP(playList.active) == RM_OK)
    return RM_OK;
  RMstatus status = RM_ERROR;
  if (RunObjectCommand(page, "OnGOUP", &status)) return status;
  return RM_ERROR;
}
