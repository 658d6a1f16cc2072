// The command table's actions that hand on to the services of the setup
// pages, the outputs, the network dialogs, disc menus, DVB, downloads,
// background music and pictures and the video site.
#include "core/command_services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/device_path.h"
#include "controller/command_ids.h"
#include "controller/main_selection.h"
#include "controller/media_folders.h"
#include "controller/messages.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

// These numbers are passed on unchanged: kProgressStopping to the progress message, the kGeneric
// values to the generic events. kAtscScan travels in the same ScanDVB argument that carries a MHz
// figure for a DVB-T scan.
enum : RMuint32 {
  kProgressStopping = 79,
  kGenericLoading = 2,
  kGenericMusic = 4,
  kGenericSorting = 12,
  kAtscScan = 10,
};

// Outputs and resolutions each TV standard brings.
struct StandardOutputs {
  // The constants below fill these fields by position, so reordering them here without reordering
  // the initialisers would swap ids silently.
  RMuint32 component, tvOut, hdmi, output;
};
// The resolutions and outputs are stored as the ids of the commands that
// choose them; the TV output is a value of its own.
constexpr StandardOutputs kNtscOutputs{CommandNumber(CommandId::kSetHdcomponent480i60), kTvOutNtsc,
                                       CommandNumber(CommandId::kSetHdmi480p59),
                                       CommandNumber(CommandId::kSetOutputNtscSd)};
// TvStandard takes this set for every standard id other than kStandardNtsc.
constexpr StandardOutputs kPalOutputs{CommandNumber(CommandId::kSetHdcomponent576i50), kTvOutPal,
                                      CommandNumber(CommandId::kSetHdmi576p50),
                                      CommandNumber(CommandId::kSetOutputPalSd)};

constexpr const char* kConfirmPopup = "ConfirmResolutionChangePopup";
// These two names are matched against the text of a command's value and then looked up as page
// names, so one spelling has to fit both.
constexpr const char* kServicesGeneral = "Serv_general_page";
constexpr const char* kSetupGeneral = "Setup_general_page";
constexpr const char* kBackgroundFile = "/root/bg/background.jpg";

// Tests the flag and not linkId, so an id of 0 with the flag set still counts as a link.
bool HasLink(const typeCommandInfo& i) { return i.linkValid != 0; }
// A null value matches no text, not even an empty one.
bool ValueIs(const typeCommandInfo& i, const char* text) { return i.value && std::strcmp(i.value, text) == 0; }
// Gives printf a string to print where the command has no value, since a null for %s is undefined.
const char* ValueText(const typeCommandInfo& i) { return i.value ? i.value : ""; }
// Reads leading decimal digits: "12ab" gives 12, while text without a leading number and a null
// value both give 0.
long ValueNumber(const typeCommandInfo& i) { return i.value ? std::strtol(i.value, nullptr, 10) : 0; }

}  // namespace

// Returns 0 for "no popup", either because there is no navigation yet or because the focused
// object lies outside the popup band.
RMuint32 ServiceCommands::FocusedPopup(G& g) {
  return g.m_pnav && GuiIdBand(g.m_pnav->m_currentObject) == GUI_ID_POPUP ? g.m_pnav->m_currentObject : 0;
}

// Callers use this without checking first: when the focus is not on a popup, nothing happens.
void ServiceCommands::HideFocusedPopup(G& g) {
  if (const RMuint32 popup = FocusedPopup(g)) g.ShowPopup(popup, 0);
}

// The band part of the id picks the call: band 0 is a page, the popup band a popup, and the rest
// goes to the navigation, which must exist by then.
RMstatus ServiceCommands::ShowObject(G& g, RMuint32 id) {
  const RMuint32 band = GuiIdBand(id);
  if (band == 0) return g.ShowPage(id);
  if (band == GUI_ID_POPUP) return g.ShowPopup(id, 1);
  return g.m_pnav->ShowObject(id);
}

// ---- information displays ----

// The picker opens on its first folder ("/mnt/"), read afresh.
RMstatus ServiceCommands::ScanFilePicker(G& g, I& i) {
  // Runs before the link is checked, so the earlier scan is cleaned up even when the command is
  // then refused.
  g.CleanupScanDVB();
  if (!HasLink(i)) return RM_ERROR;
  g.m_pnav->InitScanDVBReading(nullptr, 0, GUI_FILE_ANY);
  return g.ShowPage(i.linkId);
}

RMstatus ServiceCommands::DiscInfo(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  // Flipped after the link check but before the display call: a command without a link leaves the
  // flag alone, and a display that fails does not flip it back.
  g.infoShown = !g.infoShown;
  if (IsCommand(i.commandId, CommandId::kShowDvdInfo)) return g.DisplayDvdInfo(i.linkId);
  if (IsCommand(i.commandId, CommandId::kShowVcdInfo)) return g.DisplayVcdInfo(i.linkId);
  // Any command other than the DVD and VCD ones ends here as an audio CD.
  return g.DisplayCddaInfo(i.linkId);
}

RMstatus ServiceCommands::WmvHDTimeSearch(G& g, I& i) {
  return HasLink(i) ? g.DisplayWMVHDTimeSearch(i.linkId) : RM_ERROR;
}

RMstatus ServiceCommands::WmvHDInfo(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  // The same flag as in DiscInfo, so the disc displays share one shown state.
  g.infoShown = !g.infoShown;
  return g.DisplayWMVHDInfo(i.linkId);
}

RMstatus ServiceCommands::SystemInfo(G& g, I& i) {
  std::printf("SHOW_SYS_INFO_XXXX %d\n", int(i.commandId));
  g.p_show_system_info(i.commandId, i.value);
  return RM_OK;
}

// ---- parental control ----

// A level command (levels 1 to 8) takes effect once the password check
// after it succeeds.
RMstatus ServiceCommands::ParentalLevel(G& g, I& i) {
  // The range test relies on the level ids being consecutive. An id outside it leaves a level that
  // is already pending in place, and the level is noted even if the missing link then makes the
  // command fail.
  if (i.commandId >= CommandNumber(CommandId::kSetParentalLevel1) &&
      i.commandId <= CommandNumber(CommandId::kSetParentalLevel8))
    g.m_pendingParentalLevel = i.commandId;
  return HasLink(i) ? g.SetParentalLevel(i.linkId) : RM_ERROR;
}

RMstatus ServiceCommands::ClearPassword(G& g, I&) { return g.m_pnav->ClearPasswordInput(); }

// kVerifyPasswordChange checks a changed password, kVerifyPassword and
// kVerifyPassword2 the password; a refusal shows the link popup.
RMstatus ServiceCommands::CheckPassword(G& g, I& i) {
  const RMstatus status =
      IsCommand(i.commandId, CommandId::kVerifyPasswordChange) ? g.VerifyPasswordChange() : g.VerifyPassword();
  // The popup does not change the outcome: the caller still gets the refusal.
  if (status != RM_OK && HasLink(i)) g.ShowPopup(i.linkId, 1);
  return status;
}

RMstatus ServiceCommands::LevelPassword(G& g, I& i) {
  return HasLink(i) ? g.GetParentalLevelPassword(i.linkId) : RM_ERROR;
}

// ---- outputs ----

// What a change of standard, output or resolution can be undone to.
void ServiceCommands::RememberResolution(G& g) {
  // Call this before the first write to the settings; afterwards the copy would hold the new
  // values and there would be nothing to go back to.
  const typeKelvaroSettings& s = g.m_settings;
  // Filled by position, so this order must follow the fields of m_oldResolution. The focused
  // object is kept along with the five settings.
  g.m_oldResolution = {s.tvStandard, s.tvOut, s.hdmiResolution, s.componentResolution, s.activeVideoOutput,
                       g.m_pnav->m_currentObject};
  // Stays set until ResolutionConfirmed or RestoreResolution clears it.
  g.m_resolutionPending = 1;
}

// Shared end of OutputResolution and ActiveOutput. Both have already called RememberResolution and
// stored the resolution; this stores the output, switches the mode and then asks for confirmation.
// A resolution of 0 goes with the TV outputs, and a link of 0 tells the confirmation that the
// command has none.
RMstatus ServiceCommands::ChangeResolution(G& g, I& i, RMuint32 output, RMuint32 resolution) {
  g.m_settings.activeVideoOutput = output;
  g.p_SetMode(g.m_settings.tvStandard, output, resolution);
  g.p_ShortSettingMessage(&i);
  return g.p_ConfirmResolutionChange(kConfirmPopup, HasLink(i) ? i.linkId : 0);
}

RMstatus ServiceCommands::TvStandard(G& g, I& i) {
  typeKelvaroSettings& s = g.m_settings;
  // Choosing the current standard again shows the message and stops before RememberResolution, so
  // the stored undo values stay as they are and no confirmation is asked.
  if (s.tvStandard == i.commandId) {
    g.p_ShortSettingMessage(&i);
    return RM_OK;
  }
  RememberResolution(g);
  const StandardOutputs& o = i.commandId == kStandardNtsc ? kNtscOutputs : kPalOutputs;
  s.tvStandard = i.commandId;
  s.componentResolution = o.component;
  s.tvOut = o.tvOut;
  // The TV output is held both in the settings and in g itself, and the two have to change
  // together.
  g.tvOut = o.tvOut;
  s.hdmiResolution = o.hdmi;
  s.activeVideoOutput = o.output;
  // Both sets name an SD output, so the resolution is 0 here, as ActiveOutput passes it for the TV
  // outputs.
  g.p_SetMode(s.tvStandard, o.output, 0);
  g.p_ShortSettingMessage(&i);
  return g.p_ConfirmResolutionChange(kConfirmPopup, HasLink(i) ? i.linkId : 0);
}

// What the resolution commands of one output change: the setting that
// stores the resolution, and the output chosen with it: the first output
// for the ids up to lastOfFirst, the second for the ids after it.
struct ServiceCommands::OutputResolutions {
  const char* name;  // printed: "change <name> resolution=<id>"
  // A pointer to member, which lets one function write either the HDMI or the component setting.
  RMuint32 typeKelvaroSettings::*setting;
  // The split compares id numbers, so it holds as long as the ids of the first output all come
  // before those of the second.
  CommandId lastOfFirst, firstOutput, secondOutput;
};

namespace {

// HDMI has its PAL ids first: kSetHdmi1080p50 itself still selects the PAL output, the id after it
// the NTSC one.
constexpr ServiceCommands::OutputResolutions kHdmiResolutions{"hdmi", &typeKelvaroSettings::hdmiResolution,
                                                              CommandId::kSetHdmi1080p50, CommandId::kSetOutputPalHdmi,
                                                              CommandId::kSetOutputNtscHdmi};
// The order is the reverse of HDMI: ids up to and including kSetHdcomponent1080i60 select the NTSC
// output, later ones PAL.
constexpr ServiceCommands::OutputResolutions kComponentResolutions{
    "component", &typeKelvaroSettings::componentResolution, CommandId::kSetHdcomponent1080i60,
    CommandId::kSetOutputNtscComponent, CommandId::kSetOutputPalComponent};

}  // namespace

RMstatus ServiceCommands::OutputResolution(G& g, I& i, const OutputResolutions& r) {
  std::printf("change %s resolution=%d\n", r.name, int(i.commandId));
  // Has to come before the next line, which overwrites one of the values being remembered.
  RememberResolution(g);
  g.m_settings.*r.setting = i.commandId;
  const bool first = i.commandId <= CommandNumber(r.lastOfFirst);
  // The command id serves twice, as the stored resolution and as the one passed to the mode
  // switch.
  return ChangeResolution(g, i, CommandNumber(first ? r.firstOutput : r.secondOutput), i.commandId);
}

RMstatus ServiceCommands::HdmiResolution(G& g, I& i) { return OutputResolution(g, i, kHdmiResolutions); }

RMstatus ServiceCommands::ComponentResolution(G& g, I& i) { return OutputResolution(g, i, kComponentResolutions); }

// The HDMI and component outputs bring their first resolution along.
RMstatus ServiceCommands::ActiveOutput(G& g, I& i) {
  std::printf("change activeVideoOutput=%d\n", int(i.commandId));
  // The cases below overwrite a stored resolution, so the old one is remembered first.
  RememberResolution(g);
  typeKelvaroSettings& s = g.m_settings;
  RMuint32 resolution = 0;
  // Each HDMI or component case writes the same id to the setting and to the local, so the stored
  // value and the mode that gets set agree. A resolution chosen earlier for that output is
  // replaced.
  switch (static_cast<CommandId>(i.commandId)) {
    case CommandId::kSetOutputNtscHdmi: resolution = s.hdmiResolution = CommandNumber(CommandId::kSetHdmi480i59); break;
    case CommandId::kSetOutputPalHdmi: resolution = s.hdmiResolution = CommandNumber(CommandId::kSetHdmi576i50); break;
    case CommandId::kSetOutputNtscComponent:
      resolution = s.componentResolution = CommandNumber(CommandId::kSetHdcomponent480i60);
      break;
    case CommandId::kSetOutputPalComponent:
      resolution = s.componentResolution = CommandNumber(CommandId::kSetHdcomponent576i50);
      break;
    // The resolution stays 0 and the stored HDMI and component resolutions are left alone.
    default: break;  // kSetOutputNtscSd, kSetOutputPalSd: the TV output
  }
  return ChangeResolution(g, i, i.commandId, resolution);
}

// Ends the wait begun by RememberResolution by keeping the new values; RestoreResolution is the
// other way out.
RMstatus ServiceCommands::ResolutionConfirmed(G& g, I&) {
  HideFocusedPopup(g);
  g.p_SaveNewResolution();
  g.m_resolutionConfirmed = 1;
  // Compares the remembered standard with the current one just for the log line; nothing else
  // depends on it.
  if (g.m_oldResolution.standard != g.m_settings.tvStandard)
    std::printf("RESOLUTION_CONFIRMED_COMMAND change TV standard\n");
  // Prints the object that had the focus when the change was remembered, not the one focused now.
  std::printf("p_old_video_select=%d\n", int(g.m_oldResolution.focused));
  g.m_resolutionPending = 0;
  return RM_OK;
}

RMstatus ServiceCommands::RestoreResolution(G& g, I&) {
  g.p_RestorePreviousResolution();
  // Both flags are cleared after the restore, so the next change starts from a clean state.
  g.m_resolutionPending = 0;
  g.m_resolutionConfirmed = 0;
  return RM_OK;
}

RMstatus ServiceCommands::ComponentResize(G& g, I&) { return g.HandleComponentResize(); }

RMstatus ServiceCommands::HdmiAudio(G& g, I& i) {
  const RMstatus status = g.p_SetHDMIAudio(i.value);
  // The page return receives the status, and its own result is what the caller gets.
  return g.p_SettingPageReturn(&i, status);
}

// ---- setup values ----

RMstatus ServiceCommands::VcdPbc(G& g, I& i) {
  // The offset from the "off" id is the value: kSetVcdPbcOff gives 0 and the id after it 1.
  const RMstatus status = g.SetVCDPBC(static_cast<RMuint8>(i.commandId - CommandNumber(CommandId::kSetVcdPbcOff)));
  // Stored after the call accepts it, so a refused change leaves the old setting.
  if (status == RM_OK) g.m_settings.vcdPbc = i.commandId;
  return status;
}

RMstatus ServiceCommands::Language(G& g, I& i) {
  std::printf("SETUP_LANG_COMMAND (%s)\n", ValueText(i));
  g.p_SetLanguage(i.value);
  return g.DisplayMainPage();
}

RMstatus ServiceCommands::FontSize(G& g, I& i) {
  std::printf("SETUP_FONTSIZE_COMMAND (%s)\n", ValueText(i));
  return g.p_SetFontSize(i.value);
}

RMstatus ServiceCommands::Preview(G& g, I& i) {
  std::printf("SETUP_PREVIEW_COMMAND_Oxx (%s)\n", ValueText(i));
  // Every command id other than kSetupPreviewOn turns the preview off. The setting message follows
  // whatever the status is.
  const RMstatus status = g.p_SetPreview(IsCommand(i.commandId, CommandId::kSetupPreviewOn) ? 1 : 0);
  g.p_ShortSettingMessage(&i);
  return g.p_SettingPageReturn(&i, status);
}

RMstatus ServiceCommands::SlideTime(G& g, I& i) {
  std::printf("PHOTO_SLIDESHOW_TIME_COMMAND (%s)\n", ValueText(i));
  const RMstatus status = g.p_sd_set_slidetime(i.value);
  g.p_ShortSettingMessage(&i);
  return g.p_SettingPageReturn(&i, status);
}

RMstatus ServiceCommands::Defaults(G& g, I&) {
  g.Restore_defaults();
  return RM_OK;
}

// ---- network, keyboard, upgrade, Samba ----

RMstatus ServiceCommands::VerifyIP(G& g, I&) { return g.p_VerifyIP(); }

RMstatus ServiceCommands::VerifyDHCP(G& g, I& i) {
  const RMstatus status = g.p_VerifyDHCP();
  // Here the link is what to show on failure; in VerifySamba it is what to show on success.
  if (status != RM_OK && HasLink(i)) g.ShowPopup(i.linkId, 1);
  return status;
}

RMstatus ServiceCommands::ClearIPField(G& g, I&) { return g.p_ClearIPField(); }

RMstatus ServiceCommands::SystemUpgrade(G& g, I&) {
  const RMstatus status = g.p_SystemUpgrade();
  // The LED call comes after the upgrade call has returned and is made for a failed upgrade too;
  // the status is kept from before it.
  g.BlinkLed("9");
  return status;
}

RMstatus ServiceCommands::KeyboardOpen(G& g, I&) { return g.p_OpenKeyboard(); }
RMstatus ServiceCommands::KeyboardClose(G& g, I&) { return g.p_CloseKeyboard(); }

RMstatus ServiceCommands::VerifySamba(G& g, I& i) {
  // "IP" checks the address and leads to a page; any other value, or none, checks the DN and leads
  // to a popup. If the check fails, the link is not followed.
  if (ValueIs(i, "IP")) {
    const RMstatus status = g.p_VerifySambaIP();
    if (status == RM_OK && HasLink(i)) g.ShowPage(i.linkId);
    return status;
  }
  const RMstatus status = g.p_VerifySambaDN();
  if (status == RM_OK && HasLink(i)) g.ShowPopup(i.linkId, 1);
  return status;
}

RMstatus ServiceCommands::AutoSamba(G& g, I& i) {
  // The page is asked for before the Samba work starts, and a missing link does not stop that
  // work.
  if (HasLink(i)) g.ShowPage(i.linkId);
  g.p_HandleAutoSamba();
  return RM_OK;
}

RMstatus ServiceCommands::SambaUsers(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  // The button reset and the user table update both come before the object is shown, so it opens
  // with current contents.
  g.m_pnav->p_ResetPopupButton(i.linkId);
  g.update_userid_table();
  return ShowObject(g, i.linkId);
}

// The host-name popup over the general page of the services or the setup.
RMstatus ServiceCommands::HostNamePopup(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  g.m_pnav->p_read_hostname(i.linkId, g.m_settings.hostName);
  RMuint32 page = 0;
  // The page changes only for these two names, and only if the name is found; otherwise the popup
  // opens over the page already there. The page must come first so that the popup ends up on top.
  if ((ValueIs(i, kServicesGeneral) || ValueIs(i, kSetupGeneral)) &&
      g.m_pnav->GetObjectIdByName(i.value, &page) == RM_OK)
    g.ShowPage(page);
  g.m_pnav->p_ResetPopupButton(i.linkId);
  return g.ShowPopup(i.linkId, 1);
}

RMstatus ServiceCommands::VerifyHostname(G& g, I&) { return g.p_VerifyHostname(); }

RMstatus ServiceCommands::PreferNet(G& g, I& i) {
  std::printf("SET_PREFER_NET_COMMAND %s\n", ValueText(i));
  return g.p_SetPreferNet(i.value);
}

RMstatus ServiceCommands::ListPopupReturn(G& g, I& i) {
  std::printf("LIST_POPUP_RETURN_COMMAND %d %s\n", int(i.linkId), ValueText(i));
  if (!i.value) return RM_ERROR;
  // Turns the chosen value into the id of the next object; 0 means there is none, and the command
  // fails.
  const RMuint32 next = g.m_pnav->p_ListPopupReturn(i.value);
  if (next == 0) return RM_ERROR;
  ShowObject(g, next);
  return RM_OK;
}

RMstatus ServiceCommands::ResetAndShowPopup(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  g.m_pnav->p_ResetPopupButton(i.linkId);
  return g.ShowPopup(i.linkId, 1);
}

RMstatus ServiceCommands::GeneralPage(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  RMuint32 page = 0;
  const bool services = ValueIs(i, kServicesGeneral);
  if ((services || ValueIs(i, kSetupGeneral)) && g.m_pnav->GetObjectIdByName(i.value, &page) == RM_OK) {
    // Set before the page is shown, and only once the name was found, so the selection type and
    // the page change together. HostNamePopup shows the same pages but leaves the type alone.
    g.m_mainSelectType = services ? kSelectServices : kSelectSetup;
    g.ShowPage(page);
  }
  g.m_pnav->p_ResetPopupButton(i.linkId);
  g.ShowPopup(i.linkId, 1);
  return RM_OK;
}

RMstatus ServiceCommands::QuickScan(G& g, I& i) {
  std::printf("WIRELESS_SCAN_COMMAND_QUICK %d\n", int(i.linkId));
  // The scan gets a local copy, so the command's own text cannot be changed by it. Text beyond 255
  // characters is cut and a null value becomes an empty string.
  char text[256];
  std::snprintf(text, sizeof text, "%s", ValueText(i));
  return g.p_wireless_scan_quick(text);
}

RMstatus ServiceCommands::QuickChoice(G& g, I& i) {
  std::printf("QUICK_LIST_POPUP_RETURN_COMMAND %d %s\n", int(i.linkId), ValueText(i));
  return g.p_QuickListPopupReturn(i.value);
}

RMstatus ServiceCommands::QuickSecurity(G& g, I& i) {
  std::printf("QUICK_WIRELESS_SECURITY_COMMAND %d \n", int(i.linkId));
  return g.p_QuickSetWirelessSecurity(0);
}

RMstatus ServiceCommands::QuickDhcp(G& g, I&) { return g.p_QuickVerifyWirelessIP(1); }

RMstatus ServiceCommands::QuickPage(G& g, I& i) {
  // 1 stands for next; any other command that arrives here passes 0.
  return g.p_QuickWirelessPage(IsCommand(i.commandId, CommandId::kQuickWirelessNext) ? 1 : 0);
}

RMstatus ServiceCommands::IpToken(G& g, I& i) {
  return IsCommand(i.commandId, CommandId::kGetIpToken) ? g.GetIpToken() : g.ProcessIpToken();
}

// ---- disc menus, lists and playing ----

RMstatus ServiceCommands::FileAttribute(G& g, I& i) {
  const RMstatus status = g.m_pnav->SetFileAttribute(i.commandId);
  // The item information is dropped when the attribute could not be set.
  if (status != RM_OK) g.m_pnav->RemoveListItemInfo();
  return status;
}

RMstatus ServiceCommands::MenuSearch(G& g, I&) {
  g.WMVHDSearch();
  return RM_OK;
}

RMstatus ServiceCommands::AudioStream(G& g, I& i) {
  // A missing link or value counts as nothing to do and reports success, unlike most commands
  // here, which fail without a link.
  if (!HasLink(i) || !i.value) return RM_OK;
  return g.m_pnav->SetMediaAudioStream(i.linkId, static_cast<RMuint8>(std::strtoul(i.value, nullptr, 10)));
}

// The media server sorts its own folders; local lists are sorted here.
RMstatus ServiceCommands::Sort(G& g, I& i) {
  // "0" sorts by name; every other value, and a missing one, sorts by date.
  const bool byName = ValueIs(i, "0");
  if (g.m_playerMode == KELVARO_MODE_FILES) {
    g.m_pnav->p_GenericEvent_Keep(kGenericSorting, 1);
    kq_RMupnpSort(byName ? 1 : 3);
  } else if (byName) {
    g.p_HandleSortForInstantMenu_alpha();
  } else {
    g.p_HandleSortForInstantMenu_date();
  }
  g.p_SaveSortSetting();
  HideFocusedPopup(g);
  // The sort is saved and the popup hidden before the menu is marked closed, on all three sorting
  // paths.
  g.p_start_instant_menu = 0;
  return RM_OK;
}

RMstatus ServiceCommands::Replay(G& g, I& i) {
  // "0" keeps the stored resume time, "1" sets it to 0 before playing. Any other value plays
  // without touching it.
  if (ValueIs(i, "0")) {
    std::printf("REPLAY_VIDEO_COMMAND Resume(%s)\n", i.value);
  } else if (ValueIs(i, "1")) {
    std::printf("REPLAY_VIDEO_COMMAND Restart(%s)\n", i.value);
    g.p_SetResumeTime(0);
  }
  HideFocusedPopup(g);
  // A site clip plays again through the site's own path.
  if (g.m_playerMode == KELVARO_MODE_YOUTUBE) {
    g.p_ytHandle_downloading_play();
  } else {
    g.PlayAVFile(nullptr);
  }
  // Keys that were waiting are dropped after the play call returns.
  g.p_CleanRemote();
  return RM_OK;
}

// A slide show from the focused picture, or of the whole folder when the
// go-up row is chosen.
RMstatus ServiceCommands::SlideShowHere(G& g, I&) {
  HideFocusedPopup(g);
  // Stays set through the activation and the play call. There is no early return below, so it is
  // cleared at the end on every path.
  g.instantMenuRepeat = 1;
  g.p_start_instant_menu = 0;
  // Cleared before the row is activated, because its value afterwards tells whether the go-up row
  // was chosen.
  g.goUpChosen = 0;
  char path[1024] = {0};
  RMuint32 entry = 0;
  RMstatus status = g.ActivateFileListItem(g.m_pnav->m_currentObject, path, sizeof path, &entry);
  // Tested before the status, so the go-up row starts the whole folder whatever the activation
  // returned.
  if (g.goUpChosen) {
    g.kq_setSlideShow(1);
    status = g.PlayFiles(nullptr, 0);
    // A slide show that did not start must not leave the mode on for the next file.
    if (status != RM_OK) g.kq_setSlideShow(0);
  } else if (status == RM_OK && std::strcmp(path, "0") == 0) {
    // A path of just "0" marks an entry that is played by its number, with no slide show.
    status = g.PlaySelectedFile(entry);
  } else if (status == RM_OK) {
    g.kq_setSlideShow(1);
    status = g.PlayFiles(path, entry);
  }
  g.instantMenuRepeat = 0;
  g.goUpChosen = 0;
  return status;
}

RMstatus ServiceCommands::GenListRun(G& g, I& i) {
  std::printf("GENLIST_ACT_COMMAND %d \n", int(ValueNumber(i)));
  g.m_pnav->p_ShowGenList_popup_run_ACT_func(static_cast<RMint32>(ValueNumber(i)));
  return RM_OK;
}

// Anything but up or down closes the list.
RMstatus ServiceCommands::GenListMove(G& g, I& i) {
  if (IsCommand(i.commandId, CommandId::kGenlistUp)) g.m_pnav->p_ShowGenList_popup_UP();
  else if (IsCommand(i.commandId, CommandId::kGenlistDown)) g.m_pnav->p_ShowGenList_popup_DOWN();
  else g.m_pnav->p_ShowGenList_popup_exit();
  return RM_OK;
}

// ---- DVB ----

RMstatus ServiceCommands::WatchDvb(G& g, I& i) {
  std::printf("WATCH_DVB_COMMAND %d value:[%s]\n", int(i.commandId), ValueText(i));
  return g.WatchDVB(i.commandId, i.value);
}

RMstatus ServiceCommands::ScanDvb(G& g, I& i) {
  if (IsCommand(i.commandId, CommandId::kScandvbDvbt)) {
    std::printf("SCANDVB_DVBT_COMMAND %dMHz\n", int(ValueNumber(i)));
    // The value is the frequency: "474" scans at 474 MHz.
    return g.ScanDVB(static_cast<RMint32>(ValueNumber(i)));
  }
  std::printf("SCANDVB_ATSC_COMMAND %s\n", ValueText(i));
  // The command's value is just printed here; the scan is chosen by the constant.
  return g.ScanDVB(RMint32(kAtscScan));
}

// A row of the picker: a folder is entered or left, a file is scanned.
RMstatus ServiceCommands::ScanFileItem(G& g, I&) {
  char path[GUI_ISO_DIRECTORY + GUI_ISO_TEXT];
  RMuint32 entry = 0;
  const RMstatus chosen = g.m_pnav->ActivateScanDVBFileListItem(g.m_pnav->m_currentObject, g.playList.active, path,
                                                                sizeof path, &entry);
  // A status other than RM_OK, as when the row was a folder, goes back to the caller without a
  // scan.
  return chosen == RM_OK ? g.ScanDVB(path) : chosen;
}

// ---- downloads ----

RMstatus ServiceCommands::StopTorrent(G& g, I& i) {
  std::printf("STOP_TORRENT_ENTRY_COMMAND idx=%d\n", int(ValueNumber(i)));
  g.BT_stop_entry(static_cast<RMint32>(ValueNumber(i)));
  return RM_OK;
}

RMstatus ServiceCommands::DownloadSetup(G& g, I& i) {
  if (!HasLink(i)) return RM_ERROR;
  // The old table is emptied and the setup filled in before the object appears; download mode is
  // switched on last.
  g.m_pnav->p_clean_BT_table();
  g.p_show_BT_setup();
  ShowObject(g, i.linkId);
  g.btDownloadMode = 1;
  return RM_OK;
}

// Leaving the download page stops every download behind a progress box.
RMstatus ServiceCommands::DownloadsOff(G& g, I& i) {
  g.btDownloadMode = 0;
  HideFocusedPopup(g);
  if (HasLink(i)) g.ShowPage(i.linkId);
  // The box goes up before the stop call and is hidden after it, so it covers the whole time the
  // downloads take to stop.
  g.p_ShowMessage_progress(kProgressCaption, kProgressStopping, 0);
  g.BT_stop_all(0);
  g.p_HideMessage_progress();
  g.ShowPopup(g.m_pnav->FixedPopup(FIXED_MESSAGE_POPUP), 0);
  // The page is shown a second time once the progress box and the message popup are gone, and this
  // call's result is returned.
  return HasLink(i) ? g.ShowPage(i.linkId) : RM_OK;
}

RMstatus ServiceCommands::AutoDownloads(G& g, I&) {
  g.BT_auto_start_all();
  return RM_OK;
}

RMstatus ServiceCommands::DownloadApply(G& g, I& i) {
  std::printf("BT_SETUP_APPLY link=%d value=%s\n", int(i.linkId), ValueText(i));
  if (!HasLink(i)) return RM_ERROR;
  // "0" updates the setup and stays where it is; "1" applies it and follows the link. Any other
  // value fails.
  if (ValueIs(i, "0")) {
    g.p_update_BT_setup();
    return RM_OK;
  }
  if (!ValueIs(i, "1")) return RM_ERROR;
  // Refused limits leave their popup on screen.
  if (g.p_apply_BT_setup() != RM_OK) return RM_ERROR;
  g.ShowPage(i.linkId);
  return RM_OK;
}

// ---- background music and pictures ----

// The music commands end by dropping waiting keys and closing the instant
// menu.
RMstatus ServiceCommands::CloseMusicMenu(G& g) {
  // Shared end of MusicHere, MusicStop and MusicFrom; it reports success whether or not music was
  // started.
  g.p_CleanRemote();
  HideFocusedPopup(g);
  g.p_start_instant_menu = 0;
  return RM_OK;
}

RMstatus ServiceCommands::MusicHere(G& g, I&) {
  g.m_pnav->p_GenericEvent(kGenericMusic);
  g.p_StartBGMusicCurrentDir();
  return CloseMusicMenu(g);
}

RMstatus ServiceCommands::MusicStop(G& g, I&) {
  g.p_StopBGMusic(1);
  return CloseMusicMenu(g);
}

// The music just started keeps playing: only the closing steps of
// kStopBackMusic.
RMstatus ServiceCommands::MusicFrom(G& g, I& i) {
  std::printf("START_USB_MUSIC_COMMAND (%s)\n", ValueText(i));
  g.m_pnav->p_GenericEvent(kGenericMusic);
  // A value other than "0" or "1" starts nothing, but the menu still closes.
  if (ValueIs(i, "0")) g.p_StartBGMusic(kUsbFolder);
  else if (ValueIs(i, "1")) g.p_StartBGMusic("/SAMBA/");
  return CloseMusicMenu(g);
}

// The focused picture becomes the background; the previous one is freed
// only once the new one is shown.
RMstatus ServiceCommands::BackgroundSet(G& g, I&) {
  // Outside the photo selection the command does nothing and still reports success.
  if (g.m_mainSelectType != kSelectPhoto) return RM_OK;
  HideFocusedPopup(g);
  g.p_start_instant_menu = 0;
  RMkelvaroGuiNavigation* nav = g.m_pnav;
  // Zeroed so that the test of path[0] below catches a row that gave no file.
  char path[1024] = {0};
  RMuint32 entry = 0;
  if (nav->ActivateFileListItem(nav->m_currentObject, 1, path, sizeof path, &entry) == RM_OK && path[0]) {
    nav->p_GenericEvent_Keep(kGenericLoading, 1);
    // 0 means "not made yet"; the cleanup below relies on it to free just what was created.
    RMuint32 picture = 0, surface = 0;
    DCCOSDProfile profile{};
    // Each step runs only if the one before it succeeded. The picture fills the profile the
    // surface is made from, and the display needs both, so the order is fixed.
    RMstatus status = nav->init_bg_scaler(g.m_scalerModuleId);
    if (status == RM_OK) status = nav->init_bg_picture(path, &picture, &profile);
    if (status == RM_OK) status = nav->init_bg_surface(&profile, &surface);
    if (status == RM_OK) status = nav->display_bg(g.m_scalerModuleId, surface, picture);
    if (status == RM_OK) {
      // The members still hold the old background here; they are freed and then take over the new
      // handles.
      nav->uninit_bg_picture(&g.m_bgPicture);
      nav->uninit_bg_surface(&g.m_bgSurface);
      g.m_bgPicture = picture;
      g.m_bgSurface = surface;
    } else {
      // After a failure the new handles are released and the members stay untouched, so the old
      // background remains theirs. If the picture step failed, surface is still 0 and is skipped.
      if (surface) nav->uninit_bg_surface(&surface);
      if (picture) nav->uninit_bg_picture(&picture);
    }
  }
  // Runs on every path past the photo check, so the loading sign does not stay after a failure.
  g.RemoveEventBitmap();
  return RM_OK;
}

RMstatus ServiceCommands::BackgroundRemove(G& g, I&) {
  if (g.m_mainSelectType != kSelectPhoto) return RM_OK;
  HideFocusedPopup(g);
  g.p_start_instant_menu = 0;
  RMkelvaroGuiNavigation* nav = g.m_pnav;
  // Taken off the screen first, since the surface and picture freed next are the ones being
  // displayed.
  nav->undisplay_bg(g.m_scalerModuleId);
  nav->uninit_bg_surface(&g.m_bgSurface);
  nav->uninit_bg_picture(&g.m_bgPicture);
  // The background folder is mounted writable just for the delete and unmounted right after it.
  // The result of the delete is not looked at, so a file that is already gone changes nothing.
  nav->mount_bg_rw();
  ::unlink(kv::DevicePath(kBackgroundFile).c_str());
  nav->umount_bg();
  return RM_OK;
}

// ---- video site ----

RMstatus ServiceCommands::Youtube(G& g, I&) {
  g.PlayYoutube(nullptr);
  return RM_OK;
}

RMstatus ServiceCommands::YoutubeRow(G& g, I&) { return g.p_ytActivateListItem(); }

RMstatus ServiceCommands::YoutubeMenu(G& g, I& i) {
  // Only the first character counts, so "12" acts as item 1; a null or empty value gives no item.
  const char item = i.value ? i.value[0] : '\0';
  std::printf("YT_USER_MANAGE_COMMAND(%c)\n", item ? item : ' ');
  // '0' to '8' become the numbers 0 to 8, so '3' calls item 3. Other characters, '9' included, are
  // ignored and still report success.
  if (item >= '0' && item <= '8') g.p_ytInstantMenu(static_cast<RMuint8>(item - '0'));
  return RM_OK;
}

RMstatus ServiceCommands::YoutubeAttribute(G& g, I& i) {
  const RMstatus status = g.p_ytSetFileAttribute(i.commandId);
  // The same cleanup as in FileAttribute when the site refuses the attribute.
  if (status != RM_OK) g.m_pnav->RemoveListItemInfo();
  return status;
}
