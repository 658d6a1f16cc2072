// The chip instance behind a RUA handle, shared by the RUA modules.
#pragma once

#include "rua.h"

namespace sdk {

constexpr RMuint32 kRuaMagic = 0x52554131u;

}  // namespace sdk

// One simulated chip. The simulated chip's state lives here, outside the
// program's memory zone (it is the chip's, not the library's).
struct RUA {
  RMuint32 magic = sdk::kRuaMagic;
  RMuint32 boardNumber = 0;

  // ---- decoder family -------------------------------------------------
  // Properties (read back what was written or what the chip model
  // computes), events (set until reset), chip memory and pools, data
  // sending counters: added here with their modules (rua_property.cpp,
  // rua_event.cpp, ...), each initialised by its member initialisers.
};

namespace sdk {

// The instance behind a handle, or null when it is not a live one.
inline RUA* ValidRua(RUA* instance) {
  return instance && instance->magic == kRuaMagic ? instance : nullptr;
}

}  // namespace sdk
