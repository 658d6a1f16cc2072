// The decoder over the Em86xx chip. (First slice: chip instance, output
// set-up, HDMI chip selection.)
#pragma once

#include "player/decoder_iface.h"

class RMem86xxDecoder : public RMdecoderIface {
 public:
  // Ends the program with exit status 1 when the chip cannot be opened.
  RMem86xxDecoder(typeKelvaroContext* ctx, RMuint8 hdProfile);
  ~RMem86xxDecoder() override;

  RMstatus Close() override;
  RMstatus UpdateOutputs(RMuint8 autoSwitch) override;
  RMstatus SetHDMIChip(RMuint8 chip) override;
  RUA* GetRUAInstance() override { return m_pRUA; }
  DCC* GetDCCInstance() override { return m_pDCC; }

 private:
  RUA* m_pRUA = nullptr;
  DCC* m_pDCC = nullptr;
  RMuint8 m_hdProfile;
  RMuint8 m_hdmiChip = 0;
};
