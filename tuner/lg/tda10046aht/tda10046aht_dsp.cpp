// The TDA10046AHT's DSP program: a placeholder of the program's length.
#include "placeholder_image.h"
#include "tda10046aht.h"

extern "C" {
RMuint8 DSPcode10046RAM[TDA10046AHT_DSP_SIZE];
}

namespace {
struct Fill {
  Fill() { tuner::FillPlaceholderImage(DSPcode10046RAM, sizeof DSPcode10046RAM, tuner::kDsp10046Seed); }
} g_fill;
}  // namespace
