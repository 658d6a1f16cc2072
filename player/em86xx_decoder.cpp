/*
 * Ties the chip instance to the decoder's lifetime: the constructor opens it for the context's
 * board or ends the process, and the destructor calls Close first, then destroys the instance.
 */
#include "player/em86xx_decoder.h"

#include <cstdlib>

#include "app/video_output.h"
#include "rua.h"

RMem86xxDecoder::RMem86xxDecoder(typeKelvaroContext* ctx, RMuint8 hdProfile)
    : RMdecoderIface(ctx), m_hdProfile(hdProfile) {
  if (RUACreateInstance(&m_pRUA, ctx->boardNumber) != RM_OK) exit(1);
  init_video_command();
}

RMem86xxDecoder::~RMem86xxDecoder() {
  Close();
  if (m_pRUA) {
    RUADestroyInstance(m_pRUA);
    m_pRUA = nullptr;
  }
}

RMstatus RMem86xxDecoder::Close() { return RM_OK; }

RMstatus RMem86xxDecoder::UpdateOutputs(RMuint8 autoSwitch) {
  (void)autoSwitch;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetHDMIChip(RMuint8 chip) {
  m_hdmiChip = chip;
  return RM_OK;
}
