// The share lists of "Network shares" (804): the scan behind the progress
// popup, the ready shares, then on leaving them the protected shares, whose
// choice fills the password popup.
#include "controller/messages.h"
#include "controller/samba_lists.h"

#include <cstdio>
#include <cstring>

#include "common/process_runner.h"
#include "controller/command_helpers.h"
#include "controller/sources_part.h"
#include "gui/gui_navigation.h"

namespace {

constexpr const char* kScanScript = "/upgrade/samba_do_scan.sh";
constexpr const char* kReadyScript = "/upgrade/samba_make_ready_list.sh";
constexpr const char* kReadyList = "/tmp/.smb_ready";
constexpr const char* kProtectedList = "/tmp/.smb_passwdlist";
constexpr int kProgressScanning = 70;
constexpr RMuint32 kReadyTitle = 1017, kProtectedTitle = 1015;
constexpr RMuint32 kReadyChosenMessage = 28;
constexpr int kBadEntryMessage = 65;
constexpr int kLabelWidth = 80;

// The title of a list: a locale message without its line end.
void ShowList(RMkelvaroGuiNavigation* nav, RMuint32 message) {
  // Copied because the filter edits the text in place; a longer message is cut to the buffer.
  char title[GUI_GENLIST_TEXT];
  std::snprintf(title, sizeof title, "%s", nav->p_LocaleMessage(message));
  filter_next_line_symbol(title);
  nav->p_ShowGenList_popup(title);
}

// The chosen entry is not used: the navigation only gets event 28. The answer is RM_OK even
// without a controller.
RMstatus p_Handle_samba_ready_drives(const char*) {
  SourcesPart* gui = CurrentSources();
  if (gui && gui->Navigation()) gui->Navigation()->p_GenericEvent(kReadyChosenMessage);
  return RM_OK;
}

// The list takes plain functions without an object, so the controller is looked up again at each
// call.
void p_Handle_samba_turn_to_protected_drives(int) {
  if (SourcesPart* gui = CurrentSources()) gui->p_ShowProtectedSamba();
}

// "//NAS/music" fills the popup with server "NAS" and share "music". The split is at the last
// slash, so "//a/b/c" gives "a/b" and "c". "//NAS" is accepted too and opens the popup with an
// empty share field. An entry without the leading "//", or a null one, shows message 65 instead.
RMstatus p_Handle_samba_protected_drives(const char* entry) {
  SourcesPart* gui = CurrentSources();
  RMkelvaroGuiNavigation* nav = gui ? gui->Navigation() : nullptr;
  if (!nav) return RM_ERROR;
  const SambaEntry e = SplitSambaEntry(entry);
  if (!e.ok) {
    std::printf("p_Handle_samba_protected_drives() Bad samba format(%s)\n", entry ? entry : "");
    gui->p_ShowMessage(kCaptionShares, kBadEntryMessage, kMessageSeconds);
    return RM_ERROR;
  }
  std::printf("p_Handle_samba_protected_drives(%s)\n", entry);
  if (!e.hasShare) std::printf("p_Handle_samba_protected_drives() (field==0)\n");
  std::printf("p_Handle_samba_protected_drives(sharename=(%s))\n", e.share.c_str());
  std::printf("p_Handle_samba_protected_drives(servername=(%s))\n", e.server.c_str());
  const RMuint32 popup = nav->FixedPopup(FIXED_SAMBA_PASSWORD_POPUP);
  // Both labels are set before the popup is shown, so it does not open with the previous choice's
  // names.
  nav->p_SetPopupLabel11(popup, "ServerNameField", e.server.c_str(), 0, kLabelWidth);
  nav->p_SetPopupLabel11(popup, "ShareNameField", e.share.c_str(), 0, kLabelWidth);
  return gui->ShowPopup(popup, 1);
}

// Hides the focused object only if its id lies in the popup band, so a page in focus stays. The
// instant menu flag is cleared in either case, even without a navigation.
void HideFocused(SourcesPart& g) {
  RMkelvaroGuiNavigation* nav = g.Navigation();
  if (nav && GuiIdBand(nav->m_currentObject) == GUI_ID_POPUP) g.ShowPopup(nav->m_currentObject, 0);
  g.p_start_instant_menu = 0;
}

}  // namespace

RMstatus SourcesPart::p_HandleAutoSamba() {
  p_ShowMessage_progress(kProgressCaption, kProgressScanning, 0);
  // The script's result is not checked; the ready list follows whatever the scan did.
  kv::Run({kScanScript});
  p_HideMessage_progress();
  p_ShowReadySamba();
  return RM_OK;
}

RMstatus SourcesPart::p_ShowReadySamba() {
  if (!m_pnav) return RM_ERROR;
  // Runs ahead of loading kReadyList below.
  kv::Run({kReadyScript});
  HideFocused(*this);
  m_pnav->p_HandleGenList_add_from_file_no_meta(kReadyList);
  // The second function is the way on to the protected shares. Both are set before ShowList opens
  // the popup, so a choice finds its handler.
  m_pnav->p_HandleGenList_set_func(p_Handle_samba_ready_drives, p_Handle_samba_turn_to_protected_drives);
  ShowList(m_pnav, kReadyTitle);
  return RM_OK;
}

// Runs no script of its own: kProtectedList is loaded as it stands at that moment.
RMstatus SourcesPart::p_ShowProtectedSamba() {
  if (!m_pnav) return RM_ERROR;
  HideFocused(*this);
  m_pnav->p_HandleGenList_add_from_file_no_meta(kProtectedList);
  // With nullptr as the second function no further list follows, which ends the chain that
  // p_ShowReadySamba began.
  m_pnav->p_HandleGenList_set_func(p_Handle_samba_protected_drives, nullptr);
  ShowList(m_pnav, kProtectedTitle);
  return RM_OK;
}

RMstatus SourcesPart::update_userid_table() { return m_pnav ? m_pnav->update_userid_table() : RM_ERROR; }
