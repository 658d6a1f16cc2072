// Command dispatch: the ids of the GUI description's commands to their
// actions, one table. Ids without an action answer RM_ERROR.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/process_runner.h"
#include "command_services.h"
#include "controller/gui_controller.h"
#include "controller/main_selection.h"
#include "controller/settings.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"

namespace {

// Turns the command ids of the GUI description into calls on the controller. CommandHandler walks
// kCommandTable from the top, takes the first row whose id range holds the command, and returns
// what that row's action returns. Actions share one signature and read the id, link and value from
// the same typeCommandInfo, so one action can serve several ids and tell them apart by commandId.
// CommandHandler turns commands back while m_pnav is null, and the actions rely on that when they
// use it. List activation and the return to a setup page are controller methods shared by several
// actions.
enum : RMuint32 {
  kMessageBoxCaption = 1000,
  kMessageNop = 305,
  kPopupTimer = TIMER_POPUP_NEXT,
  kUpnpKeepWaiting = 9996,
  kUpnpGiveUp = 9998,
};

using Action = RMstatus (*)(RMkelvaroGui& gui, typeCommandInfo& info);

// Both ends of the range belong to the row: {11, 13} serves 11, 12 and 13, and a single id has
// first equal to last.
struct CommandRow {
  RMuint32 first, last;
  const char* name;  // printed before the action; null: nothing
  Action action;
};

// A zero linkValid means the command came without a link; actions such as ShowLinkPage then answer
// RM_ERROR and leave linkId unread.
bool HasLink(const typeCommandInfo& info) { return info.linkValid != 0; }

}  // namespace

// The actions, with the controller's members at hand.
struct CommandActions {
  using G = RMkelvaroGui;
  using I = typeCommandInfo;

  // Yields 0 when the focus is on anything but a popup, which HideFocusedPopup takes as nothing to
  // hide.
  static RMuint32 FocusedPopup(G& g) {
    return g.m_pnav && GuiIdBand(g.m_pnav->m_currentObject) == GUI_ID_POPUP ? g.m_pnav->m_currentObject : 0;
  }
  // Commands can call this without knowing where they came from: with a page or another object
  // focused, nothing is hidden.
  static void HideFocusedPopup(G& g) {
    if (const RMuint32 popup = FocusedPopup(g)) g.ShowPopup(popup, 0);
  }
  // A page, a popup or the value of a string.
  static RMstatus ShowObject(G& g, RMuint32 id) {
    // The band of an id tells its kind. Band 0 is a page; an id that is neither page, popup nor
    // string cannot be shown here and answers RM_ERROR.
    const RMuint32 band = GuiIdBand(id);
    if (band == 0) return g.ShowPage(id);
    if (band == GUI_ID_POPUP) return g.ShowPopup(id, 1);
    if (band == GUI_ID_STRING) return g.m_pnav->ShowObjectValue(id);
    return RM_ERROR;
  }
  // Popups are hidden by the controller's own ShowPopup with 0, the same path that shows them;
  // other objects go straight to the navigation.
  static RMstatus HideObject(G& g, RMuint32 id) {
    return GuiIdBand(id) == GUI_ID_POPUP ? g.ShowPopup(id, 0) : g.m_pnav->HideObject(id);
  }

  // Does nothing on purpose for ids 15, 100 and 702: without their rows CommandHandler would
  // answer RM_ERROR for them.
  static RMstatus Accept(G&, I&) { return RM_OK; }
  static RMstatus ShowLink(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    // Ids below 50 go to ShowPage before their band is looked at. From 50 up only media and
    // chapter links start something; other links do nothing and still answer RM_OK.
    if (i.linkId < 50) return g.ShowPage(i.linkId);
    const RMuint32 band = GuiIdBand(i.linkId);
    if (band == GUI_ID_MEDIA) return g.PlayMediaFiles(i.linkId, 0);
    if (band == GUI_ID_CHAPTER) return g.PlayMediaChapter(i.linkId);
    return RM_OK;
  }
  static RMstatus SelectAndShowPage(G& g, I& i) {
    if (!HasLink(i)) return RM_ERROR;
    // The row holds 11 to 13, so once 11 (music) and 12 (video) are ruled out, photo stands for
    // 13. The selection is set before ShowPage, so it is in place while the page opens.
    g.m_mainSelectType = i.commandId == 11 ? kSelectMusic : i.commandId == 12 ? kSelectVideo : kSelectPhoto;
    return g.ShowPage(i.linkId);
  }
  static RMstatus ShowMessageLink(G& g, I& i) {
    return HasLink(i) ? g.ShowMessage(i.linkId, 0, 0) : RM_ERROR;
  }
  // In music and video selection the command counts as handled, RM_OK, but changes nothing, not
  // even infoShown.
  static RMstatus FileInfo(G& g, I& i) {
    if (g.m_mainSelectType == kSelectMusic) {
      printf("SHOW_FILE_INFO_COMMAND not accept for AUDIO mode\n");
      return RM_OK;
    }
    if (g.m_mainSelectType == kSelectVideo) {
      printf("SHOW_FILE_INFO_COMMAND not accept for VIDEO mode\n");
      return RM_OK;
    }
    // Flipped before the call, so p_DisplayPhotoFileInfo already runs with the new state;
    // repeating the command turns the state back.
    g.infoShown = !g.infoShown;
    return g.p_DisplayPhotoFileInfo(i.linkId);
  }
  static RMstatus TimedPopup(G& g, I& i) {
    // Runs ahead of the link test, so the display is reset even when the command has no link and
    // the answer is RM_ERROR.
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
    // The command id itself is the stored selection: 161, 162 or 163. Renumbering these commands
    // would change what m_mainSelectType holds. It is stored even if the link turns out to be
    // missing.
    g.m_mainSelectType = i.commandId;
    return HasLink(i) ? ShowObject(g, i.linkId) : RM_ERROR;
  }
  // Stores its own id, 164 or 165, as the selection. Hiding is optional here: a missing link or a
  // failed HideObject still answers RM_OK.
  static RMstatus MainSelectHide(G& g, I& i) {
    printf("SHOW_SELECT_COMMAND_MAIN_xxxxx1 %d\n", static_cast<int>(i.commandId));
    g.m_mainSelectType = i.commandId;
    if (HasLink(i)) HideObject(g, i.linkId);
    return RM_OK;
  }
  static RMstatus SetupPage(G& g, I& i) {
    // Only 166 and 167 are routed here, so everything but 166 means services.
    g.m_mainSelectType = i.commandId == 166 ? kSelectSetup : kSelectServices;
    return HasLink(i) ? g.ShowPage(i.linkId) : RM_ERROR;
  }
  static RMstatus Nop(G& g, I&) {
    g.p_ShowMessage(kMessageBoxCaption, kMessageNop, 5);
    return RM_OK;
  }
  // In any player state but stopped the popup stays, and the command still answers RM_OK.
  static RMstatus HideWhenStopped(G& g, I&) {
    if (g.playerState == MEDIA_PLAYER_STOP) HideFocusedPopup(g);
    return RM_OK;
  }
  static RMstatus NoResume(G& g, I&) {
    g.resumePossible = 0;
    HideFocusedPopup(g);
    return RM_OK;
  }
  // The value carries the name of a page. A failed lookup is returned as it came from
  // GetObjectIdByName.
  static RMstatus MainPageByName(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    RMuint32 id = 0;
    const RMstatus found = g.m_pnav->GetObjectIdByName(i.value, &id);
    if (found != RM_OK) return found;
    // Ids below PageCount are pages. With 40 pages, 0 to 39 can become the main page, while a name
    // that resolves to 40 or more is ignored with RM_OK.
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
    // The row holds 51 and 52 alone, so anything but 51 removes the info.
    return i.commandId == 51 ? g.m_pnav->UpdateListItemInfo() : g.m_pnav->RemoveListItemInfo();
  }
  static RMstatus ListPage(G& g, I& i) {
    return HasLink(i) ? g.m_pnav->ShowListPage(i.linkId, i.commandId == 53 ? 1 : 0) : RM_ERROR;
  }
  // The main list's row: its data word names the kind of source.
  static RMstatus MainListActivate(G& g, I&) {
    const RMuint32 focused = g.m_pnav->m_currentObject;
    uintptr_t data = 0;
    // data stays 0 if no item could be read, so the print below may show 0 for that case too. The
    // flag, not the value, decides whether the activation goes on.
    const bool found = g.m_pnav->GetSelectedListItemData(focused, &data) == RM_OK;
    printf("LIST_ACTIVATE_MAIN_COMMAND list type=%d\n", static_cast<int>(data));
    if (found) g.HandleMainActivation(focused, static_cast<RMuint32>(data));
    return RM_OK;
  }
  static RMstatus SubMenu(G& g, I& i) {
    // Id 103 opens the submenu of the focused object with 1, and 104 passes 0.
    return g.m_pnav->ShowSubMenu(g.m_pnav->m_currentObject, i.commandId == 103 ? 1 : 0);
  }
  // Sets up the state that p_ListActivate reads. The popup is hidden first because the activation
  // works on m_currentObject, which is the popup while it has the focus. goUpChosen must be 0
  // beforehand, or an earlier go-up choice would lead to HandlePlay instead of the chosen entry.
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
  // Only the files mode is left for the main mode; in another mode the command changes nothing and
  // answers RM_OK.
  static RMstatus LeaveServers(G& g, I&) {
    if (g.m_playerMode == KELVARO_MODE_FILES) g.SetPlayerMode(KELVARO_MODE_MAIN);
    return RM_OK;
  }
  static RMstatus SliderStep(G& g, I& i) {
    const RMuint32 focused = g.m_pnav ? g.m_pnav->m_currentObject : 0;
    // A step counts as a picture step only while the slider named by LastPictureSlider has the
    // focus. With anything else focused, ids 61 and 62 change the volume. The result of either
    // call is dropped.
    if (g.m_pnav && focused == g.m_pnav->LastPictureSlider()) g.SetBCSCommand(i.commandId);
    else g.SetVolumeCommand(i.commandId);
    return RM_OK;
  }
  // Keeps the command id itself, 144 or 145, as the value, both in the settings and in the
  // controller's working copy; the two must change together.
  static RMstatus PictureDecoding(G& g, I& i) {
    g.m_settings.jpegDecode = i.commandId;
    g.m_jpegDecode = i.commandId;
    return RM_OK;
  }
  // The setting is applied first and stored only if SetAudioOut accepts it, so a refused choice
  // does not reach the store. The stored value is the command id, 150 or 151. Message, labels and
  // page change follow on failure as well, and status carries the outcome to the end.
  static RMstatus AudioOut(G& g, I& i) {
    const RMstatus status = g.SetAudioOut(i.commandId);
    if (status == RM_OK) {
      g.m_settings.audioOut = i.commandId;
      SetupSetNumber("AUDIOOUT", i.commandId, "exec1");
      SetupSave();
    }
    g.p_ShortSettingMessage(&i);
    g.p_UpdateSettings();
    return g.p_SettingPageReturn(&i, status);
  }
  // Apply first, then store, but with no message or page change. Its ids 152 and 154 have separate
  // rows because 153 is not a command here.
  static RMstatus AudioChannels(G& g, I& i) {
    const RMstatus status = g.SetAudioChannels(i.commandId);
    if (status == RM_OK) {
      g.m_settings.audioChannels = i.commandId;
      SetupSetNumber("AUDIOCHANNELS", i.commandId);
      SetupSave();
    }
    return status;
  }
  // Ids 130 to 132 are stored as they are once SetTVType accepts them. m_settings is changed
  // before p_UpdateSettings runs, so that call finds the new type.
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
  static RMstatus MarkPageTexts(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    g.p_ResetAllPage(i.value, 1);
    return RM_OK;
  }
  static RMstatus SetupVideoPage(G& g, I&) {
    g.m_mainSelectType = kSelectSetup;
    // Any standard other than NTSC leads to the PAL page. The answer stays RM_OK whatever ShowPage
    // returns.
    g.ShowPage(g.m_pnav->FixedPage(g.m_settings.tvStandard == kStandardNtsc ? FIXED_SETUP_C_NTSC : FIXED_SETUP_C_PAL));
    return RM_OK;
  }
  static RMstatus SaverDelay(G& g, I& i) {
    if (!i.value) return RM_ERROR;
    // strtoul takes the leading number: "300" gives 300, and a text that starts with no number
    // gives 0, which is stored like any other delay.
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
    // Only the exact texts "0" and "1" are passed on. Another value, such as "01", is accepted
    // with RM_OK and has no effect.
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
    // strtol alone would accept leading blanks, a sign or trailing text. The first-character test
    // and the check of *end shut these out: "2" gives 2, while "", " 2", "-2" and "2x" give -1.
    // The upper bound keeps a 64-bit long within RMint32.
    const bool number = *i.value >= '0' && *i.value <= '9' && *end == '\0' && mode <= 0x7fffffffL;
    g.SetQuickWepMode(number ? RMint32(mode) : -1);
    RMuint32 popup = 0;
    // The mode is set by now, so a description without this popup is no error.
    if (g.m_pnav->GetObjectIdByName("QuickSetupWirelessSecurityPopup", &popup) == RM_OK) g.ShowPopup(popup, 1);
    return RM_OK;
  }
};

namespace {

using A = CommandActions;
using L = LaterCommands;

// Ids in order; the first row that holds the id decides.
const CommandRow kCommandTable[] = {
    {1, 1, nullptr, A::ShowLink},
    {10, 10, nullptr, L::ScanFilePicker},
    {11, 13, nullptr, A::SelectAndShowPage},
    {14, 14, nullptr, A::ShowMessageLink},
    {15, 15, nullptr, A::Accept},
    {16, 16, "SHOW_FILE_INFO_COMMAND", A::FileInfo},
    {17, 17, nullptr, A::TimedPopup},
    {18, 20, nullptr, L::DiscInfo},
    {24, 24, nullptr, L::WmvHDTimeSearch},
    {25, 25, nullptr, L::WmvHDInfo},
    {50, 50, nullptr, A::ListActivate},
    {51, 52, nullptr, A::ListItemInfo},
    {53, 54, nullptr, A::ListPage},
    {55, 55, nullptr, A::MainListActivate},
    {56, 56, nullptr, A::ListActivate},
    {61, 62, nullptr, A::SliderStep},
    {100, 100, nullptr, A::Accept},
    {102, 102, nullptr, A::ShowLinkObject},
    {103, 104, nullptr, A::SubMenu},
    {105, 105, nullptr, A::HideFocused},
    {106, 107, nullptr, A::ShowLinkObject},
    {111, 119, nullptr, L::ParentalLevel},
    {120, 120, nullptr, L::ClearPassword},
    {121, 122, nullptr, L::CheckPassword},
    {123, 123, nullptr, L::LevelPassword},
    {124, 124, nullptr, L::CheckPassword},
    {125, 125, nullptr, A::HideFocused},
    {130, 132, nullptr, A::TvType},
    {133, 134, "TV_PAL_COMMAND/TV_PAL_COMMAND", L::TvStandard},
    {140, 141, nullptr, L::VcdPbc},
    {144, 145, nullptr, A::PictureDecoding},
    {150, 151, nullptr, A::AudioOut},
    {152, 152, nullptr, A::AudioChannels},
    {154, 154, nullptr, A::AudioChannels},
    {160, 160, nullptr, A::HideLinkObject},
    {161, 163, nullptr, A::MainSelectShow},
    {164, 165, nullptr, A::MainSelectHide},
    {166, 166, "SHOW_PAGE_COMMAND_SETUP", A::SetupPage},
    {167, 167, "SHOW_PAGE_COMMAND_SERVICE", A::SetupPage},
    {168, 168, "VERIFY_IP_COMMAND", L::VerifyIP},
    {169, 169, "VERIFY_DHCP_COMMAND", L::VerifyDHCP},
    {170, 170, "NOP_COMMAND", A::Nop},
    {171, 171, nullptr, L::ClearIPField},
    {172, 172, nullptr, L::SystemUpgrade},
    {173, 173, "SHOW_SELECT_COMMAND_KEYBOARD ", L::KeyboardOpen},
    {174, 174, "SHOW_DESELECT_COMMAND_KEYBOARD", L::KeyboardClose},
    {175, 175, "VERIFY_SAMBA_COMMAND", L::VerifySamba},
    {176, 179, nullptr, L::SystemInfo},
    {190, 190, nullptr, L::SystemInfo},
    {210, 219, nullptr, L::HdmiResolution},
    {229, 236, nullptr, L::ComponentResolution},
    {285, 286, nullptr, L::ActiveOutput},
    {288, 288, nullptr, L::ActiveOutput},
    {290, 291, nullptr, L::ActiveOutput},
    {293, 293, nullptr, L::ActiveOutput},
    {298, 298, "RESOLUTION_CONFIRMED_COMMAND", L::ResolutionConfirmed},
    {299, 299, "RESTORE_PREVIOUS_RESOLUTION_COMMAND", L::RestoreResolution},
    {300, 302, nullptr, L::FileAttribute},
    {400, 406, nullptr, A::DvdRegion},
    {420, 420, nullptr, L::ComponentResize},
    {421, 421, nullptr, A::HideWhenStopped},
    {500, 500, nullptr, A::Play},
    {501, 501, nullptr, A::Stop},
    {502, 502, nullptr, A::Play},
    {503, 503, nullptr, A::Return},
    {504, 504, nullptr, A::Next},
    {505, 505, nullptr, A::Previous},
    {506, 506, nullptr, A::Info},
    {510, 510, nullptr, A::Close},
    {550, 550, "PLAY_DISC_COMMAND", A::PlayDisc},
    {551, 551, "ACTIVATE_MEDIA_SERVER_COMMAND", A::ActivateMediaServer},
    {552, 552, nullptr, A::LeaveServers},
    {603, 603, nullptr, A::NoResume},
    {604, 604, nullptr, L::MenuSearch},
    {700, 700, nullptr, A::MainPageByName},
    {701, 701, nullptr, L::AudioStream},
    {702, 702, nullptr, A::Accept},
    {800, 800, nullptr, L::WatchDvb},
    {801, 801, nullptr, L::ScanDvb},
    {802, 802, nullptr, L::ScanFileItem},
    {803, 803, "PLAY_SAMBA_COMMAND", A::PlaySamba},
    {804, 804, nullptr, L::AutoSamba},
    {807, 807, nullptr, L::SambaUsers},
    {808, 808, nullptr, L::WatchDvb},
    {809, 809, nullptr, L::ScanDvb},
    {900, 900, nullptr, L::HostNamePopup},
    {901, 901, "VERIFY_HOSTNAME_COMMAND", L::VerifyHostname},
    {902, 902, nullptr, L::Defaults},
    {903, 903, nullptr, L::StopTorrent},
    {904, 904, nullptr, L::DownloadSetup},
    {905, 905, nullptr, L::DownloadsOff},
    {906, 906, "AUTO_BT_COMMAND ", L::AutoDownloads},
    {909, 909, nullptr, L::PreferNet},
    {912, 912, nullptr, L::ListPopupReturn},
    {913, 913, nullptr, L::ResetAndShowPopup},
    {914, 914, nullptr, L::Language},
    {915, 915, nullptr, L::DownloadApply},
    {916, 916, nullptr, L::QuickScan},
    {917, 917, nullptr, L::QuickChoice},
    {918, 918, nullptr, L::QuickSecurity},
    {919, 919, "QUICK_VERIFY_WIRELESS_DHCP_COMMAND", L::QuickDhcp},
    {920, 920, nullptr, L::FontSize},
    {921, 921, nullptr, L::Preview},
    {922, 922, nullptr, A::MarkPageTexts},
    {923, 923, nullptr, L::GeneralPage},
    {924, 925, nullptr, A::ShowLinkPage},
    {926, 926, nullptr, L::Preview},
    {927, 927, "SHOW_PAGE_COMMAND_SETUP_VIDEO", A::SetupVideoPage},
    {928, 928, nullptr, L::SystemInfo},
    {929, 929, "START_BACK_MUSIC_COMMAND ", L::MusicHere},
    {930, 930, "STOP_BACK_MUSIC_COMMAND", L::MusicStop},
    {931, 931, nullptr, L::MusicFrom},
    {932, 932, nullptr, A::HideAndBlink},
    {933, 933, nullptr, A::RefreshLabels},
    {934, 934, "SET_REPEAT_COMMAND ", A::SetRepeat},
    {935, 935, "\tSET_SORT_COMMAND", L::Sort},
    {936, 936, nullptr, L::Replay},
    {937, 937, nullptr, L::GenListRun},
    {938, 939, nullptr, L::GenListMove},
    {940, 940, nullptr, A::ShowLinkPopup},
    {941, 941, nullptr, A::UpnpTimeout},
    {942, 942, nullptr, L::HdmiAudio},
    {943, 943, nullptr, L::GenListMove},
    {944, 944, nullptr, A::HideAndDrop},
    {945, 945, nullptr, L::SlideShowHere},
    {946, 946, nullptr, L::SlideTime},
    {947, 947, nullptr, A::SecretItem},
    {948, 948, "Youtube mode", L::Youtube},
    {949, 949, "LIST_ACTIVATE_ITEM_COMMAND_YT ", L::YoutubeRow},
    {950, 950, nullptr, L::YoutubeMenu},
    {951, 957, nullptr, L::YoutubeAttribute},
    {1001, 1001, nullptr, L::BackgroundSet},
    {1002, 1002, nullptr, L::BackgroundRemove},
    {1003, 1003, nullptr, L::IpToken},
    {1004, 1004, nullptr, A::HideAndBlink},
    {1005, 1005, nullptr, L::IpToken},
    {1006, 1006, nullptr, A::HideAndBlink},
    {1007, 1007, nullptr, A::SaverDelay},
    {1010, 1011, nullptr, L::QuickPage},
    {1012, 1012, nullptr, A::QuickSecurity},
};

}  // namespace

RMstatus RMkelvaroGui::CommandHandler(typeCommandInfo* info) {
  if (!info) return RM_ERROR;
  printf("Command handler: %ld\n", static_cast<long>(info->commandId));
  // Must stay ahead of the table, because many actions use m_pnav with no test of their own. The
  // id has been printed by then, so the log shows refused commands too.
  if (!m_pnav) return RM_ERROR;
  for (const CommandRow& row : kCommandTable) {
    // Id 12 passes {1, 1} and {10, 10} and stops at {11, 13}. Id 153 lies between {152, 152} and
    // {154, 154}, matches no row and ends in RM_ERROR.
    if (info->commandId < row.first || info->commandId > row.last) continue;
    if (row.name) printf("%s\n", row.name);
    return row.action(*this, *info);
  }
  return RM_ERROR;
}

// The text is the command's value; a null info or value gives an empty message rather than an
// error.
RMstatus RMkelvaroGui::p_ShortSettingMessage(const typeCommandInfo* info) {
  if (!m_pnav) return RM_ERROR;
  return m_pnav->DisplayEvent("OnShortMsg", 1, TIMER_EVENT, 1, info && info->value ? info->value : "", 0, 0, 250, 40,
                              1, 20);
}

// Returns to the linked page and hands the caller's status back unchanged, so a refused setting is
// still reported after the page change. Without a link the answer is RM_ERROR whatever status
// says, and the selection is left alone.
RMstatus RMkelvaroGui::p_SettingPageReturn(const typeCommandInfo* info, RMstatus status) {
  if (!info || !info->linkValid) return RM_ERROR;
  m_mainSelectType = kSelectSetup;
  ShowPage(info->linkId);
  return status;
}

// List item activation (50, 56, and 934 after its own steps).
// The go-up row at a storage root hands over to the go-up handling and
// names no entry: there is nothing to play then.
RMstatus RMkelvaroGui::p_ListActivate(RMuint32 commandId) {
  // Preset so that an activation that names no entry can be told from one that names entry 0.
  constexpr RMuint32 kNoEntry = 0xFFFFFFFFu;
  char path[1024] = {0};
  RMuint32 entry = kNoEntry;
  const RMstatus status = ActivateFileListItem(m_pnav->m_currentObject, path, sizeof path, &entry);
  printf("LIST_ACTIVATE_ITEM_COMMAND (%s)\n", path);
  RMstatus last = status;
  // SetRepeat clears goUpChosen just before calling, so on its path a nonzero value was set during
  // the activation above: the row chosen was go-up. This is tested before status, and the answer
  // of HandlePlay replaces it.
  if (instantMenuRepeat == 1 && goUpChosen) {
    printf("SET_REPEAT_COMMAND on [BACK] 1\n");
    last = HandlePlay();
  } else if (status == RM_OK && entry != kNoEntry) {
    // Id 56 switches the slide show on before playback starts; 50 and 934 leave it as it is.
    if (commandId == 56) {
      printf("\t\tLIST_ACTIVATE_PICTURE_ITEM_COMMAND activate kq_setSlideShow(1);\n");
      kq_setSlideShow(1);
    }
    // The path "0" is a marker, not a directory: the entry number alone is enough for
    // PlaySelectedFile. Any other path goes to PlayFiles together with the entry.
    last = std::strcmp(path, "0") == 0 ? PlaySelectedFile(entry) : PlayFiles(path, entry);
  }
  // Both flags last for one activation. An early return above would leave them set, and the next
  // plain activation could be taken for a repeat.
  instantMenuRepeat = 0;
  goUpChosen = 0;
  return last;
}
