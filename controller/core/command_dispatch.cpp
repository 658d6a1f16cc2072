// Command dispatch: the ids of the GUI description's commands to their
// actions, one table. Ids without an action answer RM_ERROR.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/process_runner.h"
#include "core/command_services.h"
#include "controller/command_ids.h"
#include "controller/gui_controller.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "controller/settings.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"

namespace {

// Routes each command of the GUI description to an action through a table keyed by CommandId.
// CommandHandler compares the raw number in typeCommandInfo with the numeric ends of each row and
// runs the first match, whose answer becomes its own. Setting actions apply a choice, store it if
// accepted, then refresh the labels and return to the linked page. Playback of list rows goes
// through p_ListActivate, which shares the flags instantMenuRepeat and goUpChosen with SetRepeat.
// The table is reached only with m_pnav present, and the actions depend on that.
enum : RMuint32 {
  kMessageNop = 305,
  kPopupTimer = TIMER_POPUP_NEXT,
  kUpnpKeepWaiting = 9996,
  kUpnpGiveUp = 9998,
};

using Action = RMstatus (*)(RMkelvaroGui& gui, typeCommandInfo& info);

// first and last are compared by number, both included. A row from kShowMusicPage to
// kShowPhotoPage therefore covers whatever value lies between them, and a new CommandId placed
// inside a range lands on that row's action.
struct CommandRow {
  CommandId first, last;
  const char* name;  // printed before the action; null: nothing
  Action action;
};

// Tells a command with a link from one without; linkId is to be read as a target only when this
// holds.
bool HasLink(const typeCommandInfo& info) { return info.linkValid != 0; }

}  // namespace

// The actions, with the controller's members at hand.
struct CommandActions {
  using G = RMkelvaroGui;
  using I = typeCommandInfo;

  // The result is 0 if no popup has the focus, so it serves both as an id and as a yes or no.
  static RMuint32 FocusedPopup(G& g) {
    return g.m_pnav && GuiIdBand(g.m_pnav->m_currentObject) == GUI_ID_POPUP ? g.m_pnav->m_currentObject : 0;
  }
  // Acts on the popup that has the focus, not on one named by the command, and does nothing if
  // there is none.
  static void HideFocusedPopup(G& g) {
    if (const RMuint32 popup = FocusedPopup(g)) g.ShowPopup(popup, 0);
  }
  // A page, a popup or the value of a string.
  static RMstatus ShowObject(G& g, RMuint32 id) {
    // The kind of object follows from the id's band, and each kind has its own way to be shown.
    // Pages have band 0; kinds not listed here answer RM_ERROR.
    const RMuint32 band = GuiIdBand(id);
    if (band == 0) return g.ShowPage(id);
    if (band == GUI_ID_POPUP) return g.ShowPopup(id, 1);
    if (band == GUI_ID_STRING) return g.m_pnav->ShowObjectValue(id);
    return RM_ERROR;
  }
  // A popup has to go through ShowPopup with 0, the counterpart of the call that showed it; the
  // navigation hides the other kinds.
  static RMstatus HideObject(G& g, RMuint32 id) {
    return GuiIdBand(id) == GUI_ID_POPUP ? g.ShowPopup(id, 0) : g.m_pnav->HideObject(id);
  }

  // Gives an id a row and thus RM_OK where no work is needed, as for kSetSubtitle; an id without a
  // row answers RM_ERROR.
  static RMstatus Accept(G&, I&) { return RM_OK; }
  static RMstatus ShowLink(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    // Small ids are pages, whatever their band: 49 goes to ShowPage, while 50 is judged by its
    // band. A link from 50 up that is neither media nor chapter is accepted without effect.
    if (i.linkId < 50) return g.ShowPage(i.linkId);
    const RMuint32 band = GuiIdBand(i.linkId);
    if (band == GUI_ID_MEDIA) return g.PlayMediaFiles(i.linkId, 0);
    if (band == GUI_ID_CHAPTER) return g.PlayMediaChapter(i.linkId);
    return RM_OK;
  }
  static RMstatus SelectAndShowPage(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    // Music and video are named and photo is the remainder, so a further id added to this row
    // would select photo. The choice is made before ShowPage so the page opens under the new
    // selection.
    if (IsCommand(i.commandId, CommandId::kShowMusicPage)) g.m_mainSelectType = kSelectMusic;
    else if (IsCommand(i.commandId, CommandId::kShowVideoPage)) g.m_mainSelectType = kSelectVideo;
    else g.m_mainSelectType = kSelectPhoto;
    return g.ShowPage(i.linkId);
  }
  static RMstatus ShowMessageLink(G& g, I& i) {
    return HasLink(i) ? g.ShowMessage(i.linkId, 0, 0) : RM_ERROR;
  }
  // Photo info is refused in music and video selection, but with RM_OK, so the caller sees a
  // handled command. Any other selection lets it through.
  static RMstatus FileInfo(G& g, I& i) {
    if (g.m_mainSelectType == kSelectMusic) {
      printf("SHOW_FILE_INFO_COMMAND not accept for AUDIO mode\n");
      return RM_OK;
    }
    if (g.m_mainSelectType == kSelectVideo) {
      printf("SHOW_FILE_INFO_COMMAND not accept for VIDEO mode\n");
      return RM_OK;
    }
    // The new state must be set before the call below, which takes only the link. Each accepted
    // command switches it to the opposite.
    g.infoShown = !g.infoShown;
    return g.p_DisplayPhotoFileInfo(i.linkId);
  }
  static RMstatus TimedPopup(G& g, I& i) {
    // The reset does not depend on the link: a command without one still resets the display and
    // then answers RM_ERROR.
    g.m_pnav->ResetDisplay(1);
    return HasLink(i) ? g.ShowMessage(i.linkId, kPopupTimer, 1) : RM_ERROR;
  }
  static RMstatus ShowLinkObject(G& g, I& i) { return HasLink(i) ? ShowObject(g, i.linkId) : RM_ERROR; }
  static RMstatus HideFocused(G& g, I&) {
    HideFocusedPopup(g);
    return RM_OK;
  }
  static RMstatus HideLinkObject(G& g, I& i) { return HasLink(i) ? HideObject(g, i.linkId) : RM_ERROR; }
  static RMstatus MainSelectShow(G& g, I& i) {
    printf("SHOW_SELECT_COMMAND_MAIN_xxxxx0 %d\n", static_cast<int>(i.commandId));
    printf("SHOW_SELECT_COMMAND_MAIN_xxxxx0:  linkId: %ld\n", static_cast<long>(i.linkId));
    // Stores the raw command number as the selection, so the values of this row's CommandId
    // entries are also selection values and cannot be changed on their own. The assignment stands
    // even when the link is missing.
    g.m_mainSelectType = i.commandId;
    return HasLink(i) ? ShowObject(g, i.linkId) : RM_ERROR;
  }
  // The selection change is the main effect. The linked object is hidden if there is one, and the
  // result of hiding it does not reach the caller.
  static RMstatus MainSelectHide(G& g, I& i) {
    printf("SHOW_SELECT_COMMAND_MAIN_xxxxx1 %d\n", static_cast<int>(i.commandId));
    g.m_mainSelectType = i.commandId;
    if (HasLink(i)) HideObject(g, i.linkId);
    return RM_OK;
  }
  static RMstatus SetupPage(G& g, I& i) {
    // The row for kShowPageService is the other user of this action, hence the plain else. The
    // selection is changed before the link is tested.
    g.m_mainSelectType = IsCommand(i.commandId, CommandId::kShowPageSetup) ? kSelectSetup : kSelectServices;
    return HasLink(i) ? g.ShowPage(i.linkId) : RM_ERROR;
  }
  static RMstatus Nop(G& g, I&) {
    g.p_ShowMessage(kMessageCaption, kMessageNop, kMessageSeconds);
    return RM_OK;
  }
  // Tied to the stopped state: while something plays or is paused the popup is kept, and the
  // command is still answered with RM_OK.
  static RMstatus HideWhenStopped(G& g, I&) {
    if (g.playerState == MEDIA_PLAYER_STOP) HideFocusedPopup(g);
    return RM_OK;
  }
  // Withdraws the chance to resume before the popup is hidden, so the flag is already 0 during the
  // hiding.
  static RMstatus NoResume(G& g, I&) {
    g.resumePossible = 0;
    HideFocusedPopup(g);
    return RM_OK;
  }
  // Finds the page by the name in value. A missing value is RM_ERROR, and an unknown name returns
  // the lookup's own status.
  static RMstatus MainPageByName(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    RMuint32 id = 0;
    const RMstatus found = g.m_pnav->GetObjectIdByName(i.value, &id);
    if (found != RM_OK) return found;
    // Page ids lie below PageCount, so this keeps a popup or string of that name from becoming the
    // main page. With 25 pages, id 24 is taken and 25 is ignored with RM_OK.
    if (id >= g.m_pnav->PageCount()) return RM_OK;
    return g.m_pnav->SetMainPage(id);
  }
  static RMstatus ShowLinkPage(G& g, I& i) { return HasLink(i) ? g.ShowPage(i.linkId) : RM_ERROR; }
  static RMstatus ShowLinkPopup(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    g.p_ShowStoredWiredAddress(i.linkId);
    return g.ShowPopup(i.linkId, 1);
  }
  static RMstatus RefreshLabels(G& g, I&) {
    g.p_UpdateSettings();
    return RM_OK;
  }
  static RMstatus ListActivate(G& g, I& i) { return g.p_ListActivate(i.commandId); }
  static RMstatus ListItemInfo(G& g, I& i) {
    // The row spans update and remove, so an id that is not update means remove.
    return IsCommand(i.commandId, CommandId::kListUpdateItemInfo) ? g.m_pnav->UpdateListItemInfo()
                                                                 : g.m_pnav->RemoveListItemInfo();
  }
  static RMstatus ListPage(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    return g.m_pnav->ShowListPage(i.linkId, IsCommand(i.commandId, CommandId::kListNextPage) ? 1 : 0);
  }
  // The main list's row: its data word names the kind of source.
  static RMstatus MainListActivate(G& g, I&) {
    const RMuint32 focused = g.m_pnav->m_currentObject;
    uintptr_t data = 0;
    // Whether a row was read is kept apart from data, since data is 0 both before the call and
    // possibly for a real row. Without a row nothing is activated, yet the answer is RM_OK.
    const bool found = g.m_pnav->GetSelectedListItemData(focused, &data) == RM_OK;
    printf("LIST_ACTIVATE_MAIN_COMMAND list type=%d\n", static_cast<int>(data));
    if (found) g.HandleMainActivation(focused, static_cast<RMuint32>(data));
    return RM_OK;
  }
  static RMstatus SubMenu(G& g, I& i) {
    // One action opens and closes: kShowSubmenu passes 1 and kHideSubmenu 0, both for the focused
    // object.
    return g.m_pnav->ShowSubMenu(g.m_pnav->m_currentObject, IsCommand(i.commandId, CommandId::kShowSubmenu) ? 1 : 0);
  }
  // The order matters. Hiding the popup comes first because p_ListActivate takes the focused
  // object as its list. The flags are set next: instantMenuRepeat marks this activation as a
  // repeat, and goUpChosen is cleared so that only a go-up row met during this activation can set
  // it. p_ListActivate resets both before it returns.
  static RMstatus SetRepeat(G& g, I& i) {
    HideFocusedPopup(g);
    g.instantMenuRepeat = 1;
    g.p_start_instant_menu = 0;
    g.goUpChosen = 0;
    return g.p_ListActivate(i.commandId);
  }
  static RMstatus Play(G& g, I&) { return g.HandlePlay(); }
  static RMstatus Stop(G& g, I&) { return g.HandleStop(); }
  static RMstatus Return(G& g, I&) { return g.HandleReturn(); }
  static RMstatus Next(G& g, I&) { return g.HandleNext(); }
  static RMstatus Previous(G& g, I&) { return g.HandlePrevious(); }
  static RMstatus Info(G& g, I&) { return g.HandleInfo(0); }
  static RMstatus Close(G& g, I&) { return g.HandleClose(); }
  static RMstatus PlayDisc(G& g, I&) { return g.PlayDisc(); }
  static RMstatus ActivateMediaServer(G& g, I& i) { return g.ActivateMediaServer(i.linkId); }
  static RMstatus PlaySamba(G& g, I&) { return g.PlaySamba(); }
  // Leaves the player mode alone unless it is the files mode, so the command can be sent from any
  // page.
  static RMstatus LeaveServers(G& g, I&) {
    if (g.m_playerMode == KELVARO_MODE_FILES) g.SetPlayerMode(KELVARO_MODE_MAIN);
    return RM_OK;
  }
  static RMstatus SliderStep(G& g, I& i) {
    const RMuint32 focused = g.m_pnav ? g.m_pnav->m_currentObject : 0;
    // The focused slider decides what a step changes. On the slider given by LastPictureSlider it
    // is the picture, and SetBCSCommand then works on that same focused slider; otherwise it is
    // the volume. The command answers RM_OK even if the step was refused.
    if (g.m_pnav && focused == g.m_pnav->LastPictureSlider()) g.SetBCSCommand(i.commandId);
    else g.SetVolumeCommand(i.commandId);
    return RM_OK;
  }
  static RMstatus PictureDecoding(G& g, I& i) {
    // The raw command number is the stored value, and the settings and the working copy
    // m_jpegDecode have to stay equal. Nothing is written to the store here.
    g.m_settings.jpegDecode = i.commandId;
    g.m_jpegDecode = i.commandId;
    return RM_OK;
  }
  // Applies the output before recording it, so the settings and the store keep the old value when
  // SetAudioOut refuses. The rest runs either way: the message, the labels and the return to the
  // linked page, which passes status on.
  static RMstatus AudioOut(G& g, I& i) {
    const RMstatus status = g.SetAudioOut(i.commandId);
    if (status == RM_OK) {
      g.m_settings.audioOut = i.commandId;
      // The command number is what is stored, not the decoder mode it leads to, so renumbering the
      // CommandId entries would change the meaning of saved settings.
      SetupSetNumber("AUDIOOUT", i.commandId, "exec1");
      SetupSave();
    }
    g.p_ShortSettingMessage(&i);
    g.p_UpdateSettings();
    return g.p_SettingPageReturn(&i, status);
  }
  // Stores the accepted command number as AudioOut does, but leaves page and labels as they are
  // and returns the outcome directly.
  static RMstatus AudioChannels(G& g, I& i) {
    const RMstatus status = g.SetAudioChannels(i.commandId);
    if (status == RM_OK) {
      g.m_settings.audioChannels = i.commandId;
      SetupSetNumber("AUDIOCHANNELS", i.commandId);
      SetupSave();
    }
    return status;
  }
  // A refused type leaves m_settings.tvType and the store as they were. The labels are refreshed
  // after the assignment, so p_UpdateSettings meets the new value.
  static RMstatus TvType(G& g, I& i) {
    const RMstatus status = g.SetTVType(i.commandId);
    if (status == RM_OK) {
      g.m_settings.tvType = i.commandId;
      SetupSetNumber("TVTYPE", i.commandId, "exec1");
      SetupSave();
    }
    g.p_ShortSettingMessage(&i);
    g.p_UpdateSettings();
    return g.p_SettingPageReturn(&i, status);
  }
  static RMstatus DvdRegion(G& g, I& i) { return g.SetDvdRegion(&i); }
  // The value is required because p_ResetAllPage works from it; without one nothing is marked and
  // the answer is RM_ERROR.
  static RMstatus MarkPageTexts(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    g.p_ResetAllPage(i.value, 1);
    return RM_OK;
  }
  static RMstatus SetupVideoPage(G& g, I&) {
    g.m_mainSelectType = kSelectSetup;
    // One command leads to two pages: the TV standard picks the NTSC page, and any other standard
    // the PAL page. The page change does not affect the answer.
    g.ShowPage(g.m_pnav->FixedPage(g.m_settings.tvStandard == kStandardNtsc ? FIXED_SETUP_C_NTSC : FIXED_SETUP_C_PAL));
    return RM_OK;
  }
  static RMstatus SaverDelay(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    // Only the leading number counts: "600" is kept as 600, and a value such as "off" becomes 0.
    // There is no failing step after this, so RM_OK is handed to p_SettingPageReturn, which still
    // answers RM_ERROR if the command has no link.
    const RMuint32 seconds = static_cast<RMuint32>(std::strtoul(i.value, nullptr, 10));
    g.m_settings.saverDelay = seconds;
    SetupSetNumber("SCREENSAVERDELAY", seconds);
    SetupSave();
    g.p_UpdateSettings();
    g.p_ShortSettingMessage(&i);
    return g.p_SettingPageReturn(&i, RM_OK);
  }
  static RMstatus HideAndBlink(G& g, I&) {
    HideFocusedPopup(g);
    g.BlinkLed("9");
    return RM_OK;
  }
  static RMstatus HideAndDrop(G& g, I&) {
    HideFocusedPopup(g);
    g.p_CleanRemote();
    return RM_OK;
  }
  static RMstatus UpnpTimeout(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    printf("UPNP_TIMEOUT_COMMAND (value=%s)\n", i.value);
    // The value is compared as text. "0" and "1" are turned into the two response ids, and any
    // other text is taken with RM_OK but triggers no response.
    if (std::strcmp(i.value, "0") == 0) return g.p_Handle_UPNP_response(kUpnpKeepWaiting);
    if (std::strcmp(i.value, "1") == 0) return g.p_Handle_UPNP_response(kUpnpGiveUp);
    return RM_OK;
  }
  static RMstatus SecretItem(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    printf("SECRET_POPUP_COMMAND (%s)\n", i.value);
    g.p_secret_function(i.value);
    return RM_OK;
  }
  static RMstatus QuickSecurity(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    // The WEP mode chosen: a decimal number, -1 for anything else.
    char* end = nullptr;
    const long mode = std::strtol(i.value, &end, 10);
    // Makes sure the whole text is one plain number. An empty text fails the first-character test,
    // "+1" does too, and "1a" fails at *end, so all three give -1, while "1" gives 1. The last
    // test avoids a value that RMint32 cannot hold.
    const bool number = *i.value >= '0' && *i.value <= '9' && *end == '\0' && mode <= 0x7fffffffL;
    g.SetQuickWepMode(number ? RMint32(mode) : -1);
    RMuint32 popup = 0;
    // The popup is looked up by name because its id comes from the GUI description. If the name is
    // not found, the mode stays set and no popup opens.
    if (g.m_pnav->GetObjectIdByName("QuickSetupWirelessSecurityPopup", &popup) == RM_OK) g.ShowPopup(popup, 1);
    return RM_OK;
  }
};

namespace {

using A = CommandActions;
using S = ServiceCommands;
using C = CommandId;

// Ids in order; the first row that holds the id decides.
const CommandRow kCommandTable[] = {
    {C::kActivateObject, C::kActivateObject, nullptr, A::ShowLink},
    {C::kShowDvbScanPage, C::kShowDvbScanPage, nullptr, S::ScanFilePicker},
    {C::kShowMusicPage, C::kShowPhotoPage, nullptr, A::SelectAndShowPage},
    {C::kShowMessage, C::kShowMessage, nullptr, A::ShowMessageLink},
    {C::kAccepted15, C::kAccepted15, nullptr, A::Accept},
    {C::kShowFileInfo, C::kShowFileInfo, "SHOW_FILE_INFO_COMMAND", A::FileInfo},
    {C::kShowNextFilePopup, C::kShowNextFilePopup, nullptr, A::TimedPopup},
    {C::kShowDvdInfo, C::kShowCddaInfo, nullptr, S::DiscInfo},
    {C::kShowWmvhdTimeSearch, C::kShowWmvhdTimeSearch, nullptr, S::WmvHDTimeSearch},
    {C::kShowWmvhdInfo, C::kShowWmvhdInfo, nullptr, S::WmvHDInfo},
    {C::kListActivateItem, C::kListActivateItem, nullptr, A::ListActivate},
    {C::kListUpdateItemInfo, C::kListRemoveItemInfo, nullptr, A::ListItemInfo},
    {C::kListNextPage, C::kListPreviousPage, nullptr, A::ListPage},
    {C::kListActivateMain, C::kListActivateMain, nullptr, A::MainListActivate},
    {C::kListActivateItem2, C::kListActivateItem2, nullptr, A::ListActivate},
    {C::kSliderStepUp, C::kSliderStepDown, nullptr, A::SliderStep},
    {C::kAccepted100, C::kAccepted100, nullptr, A::Accept},
    {C::kShowObject, C::kShowObject, nullptr, A::ShowLinkObject},
    {C::kShowSubmenu, C::kHideSubmenu, nullptr, A::SubMenu},
    {C::kHidePopup, C::kHidePopup, nullptr, A::HideFocused},
    {C::kShowObject2, C::kShowObject3, nullptr, A::ShowLinkObject},
    {C::kSetParentalLevel1, C::kSetParentalLevelOff, nullptr, S::ParentalLevel},
    {C::kClearPassword, C::kClearPassword, nullptr, S::ClearPassword},
    {C::kVerifyPasswordChange, C::kVerifyPassword, nullptr, S::CheckPassword},
    {C::kGetParentalPassword, C::kGetParentalPassword, nullptr, S::LevelPassword},
    {C::kVerifyPassword2, C::kVerifyPassword2, nullptr, S::CheckPassword},
    {C::kHidePopup2, C::kHidePopup2, nullptr, A::HideFocused},
    {C::kTv4_3letterbox, C::kTv16_9, nullptr, A::TvType},
    {C::kTvNtsc, C::kTvPal, "TV_PAL_COMMAND/TV_PAL_COMMAND", S::TvStandard},
    {C::kSetVcdPbcOff, C::kSetVcdPbcOn, nullptr, S::VcdPbc},
    {C::kSetJpegSoftware, C::kSetJpegHardware, nullptr, A::PictureDecoding},
    {C::kSetAnalogDpcm, C::kSetEncodedDigital, nullptr, A::AudioOut},
    {C::kSetAudioStereo, C::kSetAudioStereo, nullptr, A::AudioChannels},
    {C::kSetAudioMultichannel, C::kSetAudioMultichannel, nullptr, A::AudioChannels},
    {C::kHideObject, C::kHideObject, nullptr, A::HideLinkObject},
    {C::kShowSelectMainVideo, C::kShowSelectMainPhoto, nullptr, A::MainSelectShow},
    {C::kShowSelectMainService, C::kShowSelectMainSetup, nullptr, A::MainSelectHide},
    {C::kShowPageSetup, C::kShowPageSetup, "SHOW_PAGE_COMMAND_SETUP", A::SetupPage},
    {C::kShowPageService, C::kShowPageService, "SHOW_PAGE_COMMAND_SERVICE", A::SetupPage},
    {C::kVerifyIp, C::kVerifyIp, "VERIFY_IP_COMMAND", S::VerifyIP},
    {C::kVerifyDhcp, C::kVerifyDhcp, "VERIFY_DHCP_COMMAND", S::VerifyDHCP},
    {C::kNop, C::kNop, "NOP_COMMAND", A::Nop},
    {C::kClearIpField, C::kClearIpField, nullptr, S::ClearIPField},
    {C::kSystemUpgrade, C::kSystemUpgrade, nullptr, S::SystemUpgrade},
    {C::kShowSelectKeyboard, C::kShowSelectKeyboard, "SHOW_SELECT_COMMAND_KEYBOARD ", S::KeyboardOpen},
    {C::kShowDeselectKeyboard, C::kShowDeselectKeyboard, "SHOW_DESELECT_COMMAND_KEYBOARD", S::KeyboardClose},
    {C::kVerifySamba, C::kVerifySamba, "VERIFY_SAMBA_COMMAND", S::VerifySamba},
    {C::kShowSysInfoVersion, C::kShowSysInfoDisk, nullptr, S::SystemInfo},
    {C::kShowSysInfoServer, C::kShowSysInfoServer, nullptr, S::SystemInfo},
    {C::kSetHdmi576i50, C::kSetHdmi1080p59, nullptr, S::HdmiResolution},
    {C::kSetHdcomponent480i60, C::kSetHdcomponent1080i50, nullptr, S::ComponentResolution},
    {C::kSetOutputNtscHdmi, C::kSetOutputNtscSd, nullptr, S::ActiveOutput},
    {C::kSetOutputNtscComponent, C::kSetOutputNtscComponent, nullptr, S::ActiveOutput},
    {C::kSetOutputPalHdmi, C::kSetOutputPalSd, nullptr, S::ActiveOutput},
    {C::kSetOutputPalComponent, C::kSetOutputPalComponent, nullptr, S::ActiveOutput},
    {C::kResolutionConfirmed, C::kResolutionConfirmed, "RESOLUTION_CONFIRMED_COMMAND", S::ResolutionConfirmed},
    {C::kRestorePreviousResolution, C::kRestorePreviousResolution, "RESTORE_PREVIOUS_RESOLUTION_COMMAND",
     S::RestoreResolution},
    {C::kSetFileDate, C::kSetFileName, nullptr, S::FileAttribute},
    {C::kSetDvdRegion0, C::kSetDvdRegion6, nullptr, A::DvdRegion},
    {C::kComponentResize, C::kComponentResize, nullptr, S::ComponentResize},
    {C::kHidePopupIfStopped, C::kHidePopupIfStopped, nullptr, A::HideWhenStopped},
    {C::kPlay, C::kPlay, nullptr, A::Play},
    {C::kStop, C::kStop, nullptr, A::Stop},
    {C::kPlay2, C::kPlay2, nullptr, A::Play},
    {C::kReturn, C::kReturn, nullptr, A::Return},
    {C::kNext, C::kNext, nullptr, A::Next},
    {C::kPrevious, C::kPrevious, nullptr, A::Previous},
    {C::kInfo, C::kInfo, nullptr, A::Info},
    {C::kClose, C::kClose, nullptr, A::Close},
    {C::kPlayDisc, C::kPlayDisc, "PLAY_DISC_COMMAND", A::PlayDisc},
    {C::kActivateMediaServer, C::kActivateMediaServer, "ACTIVATE_MEDIA_SERVER_COMMAND", A::ActivateMediaServer},
    {C::kLeaveMediaServer, C::kLeaveMediaServer, nullptr, A::LeaveServers},
    {C::kClearResume, C::kClearResume, nullptr, A::NoResume},
    {C::kWmvhdSearch, C::kWmvhdSearch, nullptr, S::MenuSearch},
    {C::kSetMainMenu, C::kSetMainMenu, nullptr, A::MainPageByName},
    {C::kSetAudioTrack, C::kSetAudioTrack, nullptr, S::AudioStream},
    {C::kSetSubtitle, C::kSetSubtitle, nullptr, A::Accept},
    {C::kWatchDvb, C::kWatchDvb, nullptr, S::WatchDvb},
    {C::kScandvbDvbt, C::kScandvbDvbt, nullptr, S::ScanDvb},
    {C::kScandvbFileItem, C::kScandvbFileItem, nullptr, S::ScanFileItem},
    {C::kPlaySamba, C::kPlaySamba, "PLAY_SAMBA_COMMAND", A::PlaySamba},
    {C::kAutoSamba, C::kAutoSamba, nullptr, S::AutoSamba},
    {C::kShowSambaUserid, C::kShowSambaUserid, nullptr, S::SambaUsers},
    {C::kWatchAtsc, C::kWatchAtsc, nullptr, S::WatchDvb},
    {C::kScandvbAtsc, C::kScandvbAtsc, nullptr, S::ScanDvb},
    {C::kShowHostnamePopup, C::kShowHostnamePopup, nullptr, S::HostNamePopup},
    {C::kVerifyHostname, C::kVerifyHostname, "VERIFY_HOSTNAME_COMMAND", S::VerifyHostname},
    {C::kRestoreDefaults, C::kRestoreDefaults, nullptr, S::Defaults},
    {C::kStopTorrentEntry, C::kStopTorrentEntry, nullptr, S::StopTorrent},
    {C::kShowBtSetup, C::kShowBtSetup, nullptr, S::DownloadSetup},
    {C::kLeaveBt, C::kLeaveBt, nullptr, S::DownloadsOff},
    {C::kAutoBt, C::kAutoBt, "AUTO_BT_COMMAND ", S::AutoDownloads},
    {C::kSetPreferNet, C::kSetPreferNet, nullptr, S::PreferNet},
    {C::kListPopupReturn, C::kListPopupReturn, nullptr, S::ListPopupReturn},
    {C::kShowResetPopup, C::kShowResetPopup, nullptr, S::ResetAndShowPopup},
    {C::kSetupLang, C::kSetupLang, nullptr, S::Language},
    {C::kBtSetupApply, C::kBtSetupApply, nullptr, S::DownloadApply},
    {C::kWirelessScanQuick, C::kWirelessScanQuick, nullptr, S::QuickScan},
    {C::kQuickListPopupReturn, C::kQuickListPopupReturn, nullptr, S::QuickChoice},
    {C::kQuickWirelessSecurity, C::kQuickWirelessSecurity, nullptr, S::QuickSecurity},
    {C::kQuickVerifyWirelessDhcp, C::kQuickVerifyWirelessDhcp, "QUICK_VERIFY_WIRELESS_DHCP_COMMAND", S::QuickDhcp},
    {C::kSetupFontsize, C::kSetupFontsize, nullptr, S::FontSize},
    {C::kSetupPreviewOn, C::kSetupPreviewOn, nullptr, S::Preview},
    {C::kMarkPageTexts, C::kMarkPageTexts, nullptr, A::MarkPageTexts},
    {C::kShowSetupPopup, C::kShowSetupPopup, nullptr, S::GeneralPage},
    {C::kShowPage, C::kShowPage2, nullptr, A::ShowLinkPage},
    {C::kSetupPreviewOff, C::kSetupPreviewOff, nullptr, S::Preview},
    {C::kShowPageSetupVideo, C::kShowPageSetupVideo, "SHOW_PAGE_COMMAND_SETUP_VIDEO", A::SetupVideoPage},
    {C::kShowSysInfoIptoken, C::kShowSysInfoIptoken, nullptr, S::SystemInfo},
    {C::kStartBackMusic, C::kStartBackMusic, "START_BACK_MUSIC_COMMAND ", S::MusicHere},
    {C::kStopBackMusic, C::kStopBackMusic, "STOP_BACK_MUSIC_COMMAND", S::MusicStop},
    {C::kStartUsbMusic, C::kStartUsbMusic, nullptr, S::MusicFrom},
    {C::kHidePopupLed, C::kHidePopupLed, nullptr, A::HideAndBlink},
    {C::kUpdateSettings, C::kUpdateSettings, nullptr, A::RefreshLabels},
    {C::kSetRepeat, C::kSetRepeat, "SET_REPEAT_COMMAND ", A::SetRepeat},
    {C::kSetSort, C::kSetSort, "\tSET_SORT_COMMAND", S::Sort},
    {C::kReplayVideo, C::kReplayVideo, nullptr, S::Replay},
    {C::kGenlistAct, C::kGenlistAct, nullptr, S::GenListRun},
    {C::kGenlistUp, C::kGenlistDown, nullptr, S::GenListMove},
    {C::kShowPopup, C::kShowPopup, nullptr, A::ShowLinkPopup},
    {C::kUpnpTimeout, C::kUpnpTimeout, nullptr, A::UpnpTimeout},
    {C::kSetHdmiAudio, C::kSetHdmiAudio, nullptr, S::HdmiAudio},
    {C::kGenlistExit, C::kGenlistExit, nullptr, S::GenListMove},
    {C::kHidePopupFlush, C::kHidePopupFlush, nullptr, A::HideAndDrop},
    {C::kSlideshowFromHere, C::kSlideshowFromHere, nullptr, S::SlideShowHere},
    {C::kPhotoSlideshowTime, C::kPhotoSlideshowTime, nullptr, S::SlideTime},
    {C::kSecretPopup, C::kSecretPopup, nullptr, A::SecretItem},
    {C::kPlayYoutube, C::kPlayYoutube, "Youtube mode", S::Youtube},
    {C::kListActivateItemYt, C::kListActivateItemYt, "LIST_ACTIVATE_ITEM_COMMAND_YT ", S::YoutubeRow},
    {C::kYtUserManage, C::kYtUserManage, nullptr, S::YoutubeMenu},
    {C::kYtSetTitle, C::kYtSetDescription, nullptr, S::YoutubeAttribute},
    {C::kSetBackground, C::kSetBackground, nullptr, S::BackgroundSet},
    {C::kRemoveBackground, C::kRemoveBackground, nullptr, S::BackgroundRemove},
    {C::kGetIpToken, C::kGetIpToken, nullptr, S::IpToken},
    {C::kHidePopupLed2, C::kHidePopupLed2, nullptr, A::HideAndBlink},
    {C::kProcessIpToken, C::kProcessIpToken, nullptr, S::IpToken},
    {C::kHidePopupLed3, C::kHidePopupLed3, nullptr, A::HideAndBlink},
    {C::kScreensaverDelay, C::kScreensaverDelay, nullptr, A::SaverDelay},
    {C::kQuickWirelessNext, C::kQuickWirelessPrev, nullptr, S::QuickPage},
    {C::kSetQuickAuthMode, C::kSetQuickAuthMode, nullptr, A::QuickSecurity},
};

}  // namespace

RMstatus RMkelvaroGui::CommandHandler(typeCommandInfo* info) {
  if (!info) return RM_ERROR;
  printf("Command handler: %ld\n", static_cast<long>(info->commandId));
  // Guards the whole table: actions such as ListItemInfo use m_pnav directly. A command sent
  // before the navigation exists is logged above and then refused.
  if (!m_pnav) return RM_ERROR;
  for (const CommandRow& row : kCommandTable) {
    // A command belongs to a row if it lies outside neither end. For a single-id row both ends are
    // the same, so only that number passes.
    if (info->commandId < CommandNumber(row.first) || info->commandId > CommandNumber(row.last)) continue;
    if (row.name) printf("%s\n", row.name);
    // The first match ends the search, so a later row with an overlapping range would not run for
    // the shared ids. The action's own answer, including an error, is returned as it is.
    return row.action(*this, *info);
  }
  return RM_ERROR;
}

// Shows the command's value as the text of the event. A command without a value still raises the
// event, with an empty text.
RMstatus RMkelvaroGui::p_ShortSettingMessage(const typeCommandInfo* info) {
  if (!m_pnav) return RM_ERROR;
  return m_pnav->DisplayEvent("OnShortMsg", 1, TIMER_EVENT, 1, info && info->value ? info->value : "", 0, 0, 250, 40,
                              1, 20);
}

// Shared end of the setting actions: selects setup, opens the linked page and returns the status
// given, so the result of the setting is not lost to that of ShowPage. A command without a link
// gets RM_ERROR even after a successful setting.
RMstatus RMkelvaroGui::p_SettingPageReturn(const typeCommandInfo* info, RMstatus status) {
  if (!info || !info->linkValid) return RM_ERROR;
  m_mainSelectType = kSelectSetup;
  ShowPage(info->linkId);
  return status;
}

// List item activation (kListActivateItem, kListActivateItem2, and kSetRepeat
// after its own steps).
// The go-up row at a storage root hands over to the go-up handling and
// names no entry: there is nothing to play then.
RMstatus RMkelvaroGui::p_ListActivate(RMuint32 commandId) {
  // Marks that no entry was named. Starting from 0 would not do, since 0 could be taken for an
  // entry to play.
  constexpr RMuint32 kNoEntry = 0xFFFFFFFFu;
  char path[1024] = {0};
  RMuint32 entry = kNoEntry;
  const RMstatus status = ActivateFileListItem(m_pnav->m_currentObject, path, sizeof path, &entry);
  printf("LIST_ACTIVATE_ITEM_COMMAND (%s)\n", path);
  RMstatus last = status;
  // The go-up row chosen within a repeat command: HandlePlay takes the place of playing an entry,
  // and its answer is returned even if the activation reported an error. goUpChosen alone is not
  // enough; a plain activation goes on to the next test.
  if (instantMenuRepeat == 1 && goUpChosen) {
    printf("SET_REPEAT_COMMAND on [BACK] 1\n");
    last = HandlePlay();
  } else if (status == RM_OK && entry != kNoEntry) {
    // Only kListActivateItem2 starts the slide show, and it does so before the play call, so the
    // playback begins with it switched on.
    if (IsCommand(commandId, CommandId::kListActivateItem2)) {
      printf("\t\tLIST_ACTIVATE_PICTURE_ITEM_COMMAND activate kq_setSlideShow(1);\n");
      kq_setSlideShow(1);
    }
    // "0" in path stands for the selected file, which is found by entry alone. Otherwise path and
    // entry together tell PlayFiles what to start.
    last = std::strcmp(path, "0") == 0 ? PlaySelectedFile(entry) : PlayFiles(path, entry);
  }
  // Reached on every path, whatever the outcome, so the repeat state of this activation cannot
  // leak into the next one. Keep it that way if a return is added above.
  instantMenuRepeat = 0;
  goUpChosen = 0;
  return last;
}
