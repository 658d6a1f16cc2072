// Port layer of the FM2050 kit beside the exported wrappers: the bus
// globals, and the tuner context whose PLL writes go through the
// demodulator's host I2C (Th_WriteSub).
#pragma once

#include "fm2050_drivers.h"
#include "gpio_i2c.h"

// Tuner context shared by the FM2050 drivers: the PLL's address, the kit
// instance, the flags and the shadow of the last PLL write (divider high,
// divider low, control, band, auxiliary).
struct FmTunerContext {
  RMuint8 address;
  FmDemodInstance* instance;
  RMuint32 flags;
  RMuint8 shadow[5];
};

constexpr RMuint32 kThFlagSend = 0x1;

extern "C" {
extern SGpioI2cBus* fresco_I2C;
extern RMuint8 dmI2cAddr;
extern RMuint8 auxI2cAddr;

void Fresco_I2CInit(SGpioI2cBus* bus, RMuint8 demodAddress, RMuint8 tunerAddress);
void Fresco_I2CDeInit(void);
RMuint32 Th_WriteSub(FmTunerContext* context, const RMuint8* bytes, RMuint32 count);
}
