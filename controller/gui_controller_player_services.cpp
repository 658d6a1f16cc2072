// What the controller offers the file player: the picture show state, the
// file settings and the background picture.
#include "controller/gui_controller.h"

void RMkelvaroGui::kq_setSlideShow(RMuint32 state) { slideShowState = state; }

RMstatus RMkelvaroGui::GetFileParameters(typeKelvaroFileParameters* parameters) {
  if (!parameters) return RM_ERROR;
  parameters->hardwarePictureDecoding = m_jpegDecode == kJpegDecodeOn ? 1 : 0;
  return RM_OK;
}

void RMkelvaroGui::undisplay_bg() {
  // The background picture belongs to the navigation.
  if (!m_pnav) return;
  (void)m_bgScaler;
}
