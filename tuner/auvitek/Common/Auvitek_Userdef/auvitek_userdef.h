// Port layer of the AU8524 kit beside the callbacks its header declares:
// the bus globals.
#pragma once

#include "au8524.h"
#include "gpio_i2c.h"

extern "C" {
extern SGpioI2cBus* auvitek_I2C;
extern RMuint8 demodI2cAddr;
extern RMuint8 rfI2cAddr;

void Auvitek_I2CInit(SGpioI2cBus* bus, RMuint8 demodAddress, RMuint8 tunerAddress);
void Auvitek_I2CDeInit(void);
}
