// Pin access and counter waits of the line primitives.
#pragma once

#include "gpio_i2c.h"

namespace emi2c {

constexpr RMuint32 kDirectionOffset = 0x500;
constexpr RMuint32 kDataOffset = 0x504;
constexpr RMuint32 kCounterOffset = 0x48;
constexpr RMuint32 kWriteEnable = 0x10000;
constexpr RMuint32 kTicksPerMicro = 27;  // the chip's 27 MHz counter
constexpr RMuint32 kDefaultStretchLimit = 25;
constexpr const char* kModule = "emi2c/emi2c";

void SetLevel(const SEmi2cLine* line, RMuint8 pin, bool high);
void SetOutput(const SEmi2cLine* line, RMuint8 pin, bool output);
bool ReadPin(const SEmi2cLine* line, RMuint8 pin);
// Spins on the counter for n µs plus the delay unit; unsigned differences,
// so a wrap of the counter is harmless.
void Wait(const SEmi2cLine* line, RMuint32 n);
// The line context of one transfer, from the device record's timing word.
SEmi2cLine LineOf(const SGpioI2cBus* bus);

}  // namespace emi2c
