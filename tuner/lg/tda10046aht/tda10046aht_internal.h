// Shared inside the TDA10046AHT driver: the bus, the module path and the
// helpers of the bus layer.
#pragma once

#include <cstdint>

#include "tda10046aht.h"

namespace tda10046aht {

constexpr const char* kModule = "lg/tda10046aht";

extern const SGpioI2cBus* g_pI2c;

// Writes `count` bytes at a register of `address` (1, or 0 counted).
RMuint32 WriteBytes(RMuint8 address, RMuint8 reg, const RMuint8* data, RMuint32 count);
void Pause(std::uint64_t micros);

// Register bits of the demodulator through the bit-write function.
inline RMuint32 SetBits(RMuint32 reg, RMuint32 mask, RMuint32 value) {
  return tda10046aht_I2cWriteBitSubaddress(dmI2cAddr_tda10046aht, reg, mask, value);
}

}  // namespace tda10046aht
