/*
 * Turns pin and delay requests into register accesses on the line's GPIO block, and unpacks a bus
 * record into the line context that the primitives and transfers pass around.
 */
#include "emi2c_line.h"

#include "tuner_assert.h"

namespace emi2c {

void SetLevel(const SEmi2cLine* line, RMuint8 pin, bool high) {
  // Pin 3 high writes 0x80008 and low writes 0x80000: the enable bit sits 16 above the data bit.
  gbus_write_uint32(line->gbus, line->registerBase + kDataOffset, ((high ? 1u : 0u) | kWriteEnable) << pin);
}

void SetOutput(const SEmi2cLine* line, RMuint8 pin, bool output) {
  gbus_write_uint32(line->gbus, line->registerBase + kDirectionOffset, ((output ? 1u : 0u) | kWriteEnable) << pin);
}

bool ReadPin(const SEmi2cLine* line, RMuint8 pin) {
  return ((gbus_read_uint32(line->gbus, line->registerBase + kDataOffset) >> pin) & 1u) != 0;
}

void Wait(const SEmi2cLine* line, RMuint32 n) {
  TUNER_ASSERT(line->registerBase == 0x10000, kModule);
  const RMuint32 counter = line->registerBase + kCounterOffset;
  const RMuint32 ticks = (n + line->delayUnit) * kTicksPerMicro;
  const RMuint32 start = gbus_read_uint32(line->gbus, counter);
  while (static_cast<RMuint32>(gbus_read_uint32(line->gbus, counter) - start) < ticks) {
  }
}

SEmi2cLine LineOf(const SGpioI2cBus* bus) {
  SEmi2cLine line{};
  line.gbus = bus->gbus;
  line.registerBase = bus->registerBase;
  line.sclPin = bus->sclPin;
  line.sdaPin = bus->sdaPin;
  line.delayUnit = bus->timing & 0xffu;
  // A timing word of 0x1902 gives a delay unit of 2 and a stretch limit of 0x19, or 25.
  line.stretchLimit = (bus->timing >> 8) & 0xffffu;
  if (line.stretchLimit == 0) line.stretchLimit = kDefaultStretchLimit;
  return line;
}

}  // namespace emi2c
