// The TU1216's DSP program: a placeholder of the program's length.
#include "placeholder_image.h"
#include "tu1216.h"

extern "C" {
RMuint8 progoak_host_v26[TU1216_DSP_SIZE];
}

namespace {
struct Fill {
  Fill() { tuner::FillPlaceholderImage(progoak_host_v26, sizeof progoak_host_v26, tuner::kProgoakSeed); }
} g_fill;
}  // namespace
