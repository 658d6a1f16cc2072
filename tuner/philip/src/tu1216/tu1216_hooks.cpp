// The system hooks the TU1216 driver hands to the NXP BSLs: nominal
// milliseconds, and the I2C transfers on the current instance's bus.
#include "tu1216.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "word_bus.h"

namespace {
constexpr const char* kModule = "philip/src/tu1216";

bool Ready(const void* values, RMuint32 count) {
  bool ok = true;
  if (TUNER_ASSERT_FAILS(g_pI2cContext != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(values != nullptr && count != 0, kModule)) ok = false;
  return ok;
}
}  // namespace

extern "C" {

const SGpioI2cBus* g_pI2cContext = nullptr;
RMuint32 g_uI2cErrors = 0;

// Milliseconds of the nominal monotonic clock, so the BSLs' time-outs
// (tick period 1000) last what they say and never jump with the clock.
RMuint32 tu1216_GetTickTime(void) { return static_cast<RMuint32>(tuner::NominalMillis()); }

RMuint32 tu1216_GetTickPeriod(void) { return 1000; }

RMuint32 tu1216_GetCommErrors(void) {
  RMuint32 n = g_uI2cErrors;
  g_uI2cErrors = 0;
  return n;
}

RMuint32 tu1216_I2cWrite(RMuint32 address, RMuint32 flag, RMuint32 count, RMuint32* values) {
  TUNER_ASSERT(flag == 0, kModule);
  if (!Ready(values, count)) return 0;
  return tuner::WordWrite(g_pI2cContext, static_cast<RMuint8>(address), count, values, &g_uI2cErrors);
}

RMuint32 tu1216_I2cRead(RMuint32 address, RMuint32 flag, RMuint32 count, RMuint32* values) {
  TUNER_ASSERT(flag == 0, kModule);
  if (!Ready(values, count)) return 0;
  return tuner::WordRead(g_pI2cContext, static_cast<RMuint8>(address), count, values, &g_uI2cErrors);
}

RMuint32 tu1216_I2cWriteBit(RMuint32, RMuint32, RMuint32, RMuint32) {
  ++g_uI2cErrors;
  return 0;
}

RMuint32 tu1216_I2cWriteSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* values) {
  if (!Ready(values, count)) return 0;
  return tuner::WordWriteSub(g_pI2cContext, static_cast<RMuint8>(address), static_cast<RMuint8>(reg), count,
                             values, &g_uI2cErrors);
}

RMuint32 tu1216_I2cReadSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* values) {
  if (!Ready(values, count)) return 0;
  return tuner::WordReadSub(g_pI2cContext, static_cast<RMuint8>(address), static_cast<RMuint8>(reg), count,
                            values, &g_uI2cErrors);
}

RMuint32 tu1216_I2cWriteBitSubaddress(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value) {
  RMuint32 probe = 0;
  if (!Ready(&probe, 1)) return 0;
  return tuner::WordWriteBitSub(g_pI2cContext, static_cast<RMuint8>(address), static_cast<RMuint8>(reg), mask,
                                value, &g_uI2cErrors);
}

}  // extern "C"
