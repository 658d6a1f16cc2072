// The FM2050 driver family: the same code for the TD1716F and the DTT71300,
// each over its own set of module globals. One member of the family is
// open at a time: the port layer's bus globals are shared.
#pragma once

#include "dtt71300_tuner.h"
#include "llad.h"

namespace fm2050 {

struct Driver {
  FmDemodInstance* kit;
  SGpioI2cBus bus;  // own register access, used for all FM2050 traffic
  struct llad* pLLAD;
  struct gbus* pGBus;
  RMuint32 config[FM2050_CONFIG_WORDS];
  FmTunerRecord tuner;
  RMuint8 locked;
  bool open;
};

// Module globals of a driver, with the open configuration.
#define FM2050_DRIVER_GLOBALS {nullptr, {}, nullptr, nullptr, {16, 1, 0, 0, 2, 3, 12, 5, 1, 1, 0, 1}, {}, 0, false}

RMstatus Init(Driver* d, STunerInstance* inst);
RMstatus SetFrequency(Driver* d, STunerInstance* inst, RMuint32 frequency);
RMstatus GetData(Driver* d, STunerInstance* inst, RMuint32 property, RMuint32* value);
RMstatus Close(Driver* d, STunerInstance* inst);

// The image Init loads (the firmware placeholder unless a test replaces it).
void SetFirmware(const RMuint8* image, RMuint32 size);
struct FirmwareImage {
  RMuint8 bytes[FM2050_FIRMWARE_SIZE];
};
extern const FirmwareImage FM2050_Firmware;

}  // namespace fm2050
