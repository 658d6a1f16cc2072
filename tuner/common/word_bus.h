// Transfers for the drivers whose chip code passes one 32-bit word per
// byte (the vendors' hook conventions): each answers 1, or 0 with
// `errors` raised. Null pointers and a count of 0 are the callers' checks.
#pragma once

#include "gpio_i2c.h"

namespace tuner {

RMuint32 WordRead(const SGpioI2cBus* bus, RMuint8 address, RMuint32 count, RMuint32* out, RMuint32* errors);
RMuint32 WordWrite(const SGpioI2cBus* bus, RMuint8 address, RMuint32 count, const RMuint32* data,
                   RMuint32* errors);
RMuint32 WordReadSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint32* out,
                     RMuint32* errors);
RMuint32 WordWriteSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 count,
                      const RMuint32* data, RMuint32* errors);
// Read the register, write (value & mask) | (old & ~mask).
RMuint32 WordWriteBitSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint32 mask, RMuint32 value,
                         RMuint32* errors);
// Bytes as they are, at a register (a DSP program in one transfer).
RMuint32 ByteWriteSub(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, const RMuint8* data, RMuint32 count,
                      RMuint32* errors);

// The register callbacks of the demodulator modules (the TDTE9251's and
// TDA6650's): `count` bytes at a register of the read form (address | 1)
// or the write form (address & 0xfe), through a heap copy. A null bus, a
// count of 0 or a null buffer print the assertion message with `module`
// and the lines first, first + 1, first + 2, and fail without traffic.
RMuint32 RegisterHookRead(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count,
                          RMuint32* errors, const char* module, int first);
RMuint32 RegisterHookWrite(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, const RMuint8* buffer,
                           RMuint32 count, RMuint32* errors, const char* module, int first);

}  // namespace tuner
