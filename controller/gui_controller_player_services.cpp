// What the controller offers the file player: the picture show state and
// the file settings.
#include "controller/gui_controller.h"

void RMkelvaroGui::kq_setSlideShow(RMuint32 state) { slideShowState = state; }

RMstatus RMkelvaroGui::GetFileParameters(typeKelvaroFileParameters* parameters) {
  if (!parameters) return RM_ERROR;
  parameters->hardwarePictureDecoding = m_jpegDecode == kJpegDecodeOn ? 1 : 0;
  return RM_OK;
}
