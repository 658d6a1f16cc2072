// What the controller offers the navigation besides its timers
// (gui_timers.cpp): the chip handles of the display, the background
// layer's members, random values and popups.
#include <cstdlib>

#include "controller/gui_core.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"

struct DCC* GuiCore::GetDCCHandle() { return m_context->decoder ? m_context->decoder->GetDCCInstance() : nullptr; }

RMuint32 GuiCore::BackgroundScaler() {
  RMuint32 scaler = 0;
  if (DCC* dcc = GetDCCHandle()) DCCGetScalerModuleID(dcc, 0, 1, 2, &scaler);
  return scaler;
}

RMstatus GuiCore::ShowPopup(RMuint32 popupId, RMuint8 show) {
  return m_pnav ? m_pnav->p_DisplayPopup_transp(popupId, show) : RM_ERROR;
}

void GuiCore::undisplay_bg() {
  if (m_pnav) m_pnav->undisplay_bg(BackgroundScaler());
}
