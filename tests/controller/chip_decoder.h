// A decoder whose chip handles are real simulated instances (the rest
// answers as DecoderDouble does).
#pragma once

#include "../player/decoder_double.h"
#include "dcc.h"
#include "rua.h"

namespace controllertest {

class ChipDecoder : public DecoderDouble {
 public:
  explicit ChipDecoder(typeKelvaroContext* ctx) : DecoderDouble(ctx) {
    RUACreateInstance(&rua_, 0);
    DCCOpen(rua_, &dcc_);
  }
  ~ChipDecoder() override {
    DCCClose(dcc_);
    RUADestroyInstance(rua_);
  }
  ChipDecoder(const ChipDecoder&) = delete;
  ChipDecoder& operator=(const ChipDecoder&) = delete;
  RUA* GetRUAInstance() override { return rua_; }
  DCC* GetDCCInstance() override { return dcc_; }

 private:
  RUA* rua_ = nullptr;
  DCC* dcc_ = nullptr;
};

}  // namespace controllertest
