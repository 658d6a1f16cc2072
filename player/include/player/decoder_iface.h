// The abstract decoder the controller, the players and the main loop reach
// the chip through. (First slice: the operations the frame calls.)
#pragma once

#include "app/context.h"

struct RUA;
struct DCC;

class RMdecoderIface {
 public:
  explicit RMdecoderIface(typeKelvaroContext* ctx) : m_decoderContext(ctx) {}
  virtual ~RMdecoderIface() = default;

  virtual RMstatus Close() = 0;
  // Answers 7 or 12 when the outputs changed.
  virtual RMstatus UpdateOutputs(RMuint8 autoSwitch) = 0;
  virtual RMstatus SetHDMIChip(RMuint8 chip) = 0;
  virtual RUA* GetRUAInstance() { return nullptr; }
  virtual DCC* GetDCCInstance() { return nullptr; }

 protected:
  typeKelvaroContext* m_decoderContext;
};
