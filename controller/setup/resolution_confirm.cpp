// A new output resolution is kept only once confirmed within timer 8's
// time; otherwise the previous one comes back.
#include <cstdio>

#include "controller/setup_part.h"
#include "controller/settings.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"

namespace {


// Prints the change in the form of a shell command but makes it through SetupSetNumber. The caller
// follows a group of these with one SetupSave.
void SaveNumber(const char* key, RMuint32 value) {
  printf("exec=/etc/SETUP_set %s %d\n", key, int(value));
  SetupSetNumber(key, value);
}

}  // namespace

// The command rows name the popup.
RMstatus SetupPart::p_ConfirmResolutionChange(const char* popupName, RMuint32 returnId) {
  // Stays 0 when the lookup is not reached, so the message below has a defined number to print.
  RMuint32 popup = 0;
  if (!m_pnav || !popupName || m_pnav->GetObjectIdByName(popupName, &popup) != RM_OK) {
    printf("p_ConfirmResolutionChange bad popid (%d)\n", int(popup));
    return RM_ERROR;
  }
  return p_ConfirmResolutionChange(popup, returnId);
}

// The timer starts only after the popup is on screen, so a popup that cannot be shown leaves no
// timer running behind it.
RMstatus SetupPart::p_ConfirmResolutionChange(RMuint32 popupId, RMuint32 pageId) {
  if (GuiIdBand(popupId) != GUI_ID_POPUP) {
    printf("p_ConfirmResolutionChange bad popid (%d)\n", int(popupId));
    return RM_ERROR;
  }
  const RMstatus shown = ShowPopup(popupId, 1);
  if (shown != RM_OK) return shown;
  printf("p_ConfirmResolutionChange 0 (%d)\n", int(popupId));
  SetTimer(TIMER_RESOLUTION, 0);
  printf("p_ConfirmResolutionChange 1\n");
  return ConfirmLoop(popupId, pageId);
}

// LEFT and RIGHT move between the popup's buttons and give the user the
// whole time again; SELECT activates the focused one.
RMstatus SetupPart::ConfirmLoop(RMuint32, RMuint32 pageId) {
  bool selected = false;
  // Zero ticks mean that the time is up. The loop then ends with `selected` false, no button is
  // activated and the method returns RM_OK.
  while (TimerTicks(TIMER_RESOLUTION) != 0) {
    bool end = false;
    const RMint32 key = ModalKey(&end);
    if (end) return RM_ERROR;
    // No key came; back to the timer check.
    if (key <= 0) continue;
    if (m_context->standbyRequest) return RM_ERROR;
    if (key == RM_HW_SELECT) {
      // Stopped before the button's command runs, so the time cannot expire in the middle of it.
      KillTimer(TIMER_RESOLUTION, 0);
      selected = true;
      break;
    }
    if (key == RM_HW_LEFT || key == RM_HW_RIGHT) {
      SetTimer(TIMER_RESOLUTION, 0);
      SendKey(RMremoteKey(key));
    }
  }
  RMstatus last = RM_OK;
  if (selected) {
    printf("\np_ConfirmResolutionChange 3\n");
    last = HandleActivation(RMremoteKey(0));
    // Looked at only after the activation, so that the button's command can set it. Without it, or
    // with page 0, the activation's own result is returned.
    if (m_resolutionConfirmed && pageId != 0) {
      printf("p_ConfirmResolutionChange 4!!!!!!!!!!!!!!\n");
      // Cleared before the page is shown, so the next change starts unconfirmed even if ShowPage
      // fails.
      m_resolutionConfirmed = 0;
      const RMstatus page = ShowPage(pageId);
      if (page != RM_OK) return page;
      last = page;
    }
  }
  printf("p_ConfirmResolutionChange 5\n");
  return last;
}

// Sets all four numbers first and saves once, so that the standard, the output and both
// resolutions are stored as a set.
RMstatus SetupPart::p_SaveNewResolution() {
  printf("p_SaveNewResolution()\n");
  SaveNumber("TVSTANDARD", m_settings.tvStandard);
  SaveNumber("ACTIVEVIDEOOUTPUT", m_settings.activeVideoOutput);
  SaveNumber("HDDVIHDMI", m_settings.hdmiResolution);
  SaveNumber("HDYBPROUT", m_settings.componentResolution);
  SetupSave();
  p_UpdateSettings();
  return RM_OK;
}

RMstatus SetupPart::p_RestorePreviousResolution() {
  printf("p_RestorePreviousResolution()\n");
  if (m_oldResolution.standard == 0) return RM_ERROR;  // nothing was changed
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  typeKelvaroSettings& s = m_settings;
  // The whole record goes back before p_SetMode, which takes its arguments from it.
  s.tvStandard = m_oldResolution.standard;
  s.activeVideoOutput = m_oldResolution.output;
  s.hdmiResolution = m_oldResolution.hdmi;
  s.componentResolution = m_oldResolution.component;
  s.tvOut = m_oldResolution.tvOut;
  // The member and the settings field of the same name are kept equal.
  tvOut = s.tvOut;
  m_resolutionPending = 0;
  // Only the two HDMI outputs have an HDMI resolution to pass on; for any other output p_SetMode
  // gets 0.
  const bool hdmi = s.activeVideoOutput == kHdmiNtsc || s.activeVideoOutput == kHdmiPal;
  return p_SetMode(s.tvStandard, s.activeVideoOutput, hdmi ? s.hdmiResolution : 0);
}
