// TDA10046AHT bus functions: the demodulator and the PLL as 32-bit words
// per byte, failures counted in g_pI2cE; one-byte chip access.
#include "tda10046aht_internal.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "word_bus.h"

extern "C" {
// Carries the driver's traffic to the tuner library. The read and write functions check their
// arguments with ArgsOk, then pass on the shared bus pointer, the 8-bit address and the error
// counter. Init fills g_pI2c and both addresses; until then the pointer is null and ArgsOk turns
// such calls into a 0 result. ChipRead and ChipWrite build on these for one register of the
// demodulator and drop the success result.
RMuint8 dmI2cAddr_tda10046aht = 0x10;
RMuint8 pllI2cAddr = 0xc2;
RMuint32 g_pI2cE = 0;
}

namespace tda10046aht {

const SGpioI2cBus* g_pI2c = nullptr;

namespace {
// Tests all four conditions instead of stopping at the first, so one call reports each broken one.
// A refusal here returns 0 to the caller without adding to g_pI2cE.
bool ArgsOk(const void* data, RMuint32 count, RMuint32 zero) {
  bool ok = true;
  if (TUNER_ASSERT_FAILS(g_pI2c != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(count != 0, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(data != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(zero == 0, kModule)) ok = false;
  return ok;
}
}  // namespace

RMuint32 WriteBytes(RMuint8 address, RMuint8 reg, const RMuint8* data, RMuint32 count) {
  if (!ArgsOk(data, count, 0)) return 0;
  return tuner::ByteWriteSub(g_pI2c, address, reg, data, count, &g_pI2cE);
}

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

}  // namespace tda10046aht

using namespace tda10046aht;

extern "C" {

RMuint32 tda10046aht_I2cRead(RMuint32 address, RMuint32 zero, RMuint32 count, RMuint32* out) {
  if (!ArgsOk(out, count, zero)) return 0;
  return tuner::WordRead(g_pI2c, static_cast<RMuint8>(address), count, out, &g_pI2cE);
}

RMuint32 tda10046aht_I2cWrite(RMuint32 address, RMuint32 zero, RMuint32 count, const RMuint32* data) {
  if (!ArgsOk(data, count, zero)) return 0;
  return tuner::WordWrite(g_pI2c, static_cast<RMuint8>(address), count, data, &g_pI2cE);
}

RMuint32 tda10046aht_I2cReadSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* out) {
  if (!ArgsOk(out, count, 0)) return 0;
  return tuner::WordReadSub(g_pI2c, static_cast<RMuint8>(address), static_cast<RMuint8>(reg), count, out,
                            &g_pI2cE);
}

RMuint32 tda10046aht_I2cWriteSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, const RMuint32* data) {
  if (!ArgsOk(data, count, 0)) return 0;
  return tuner::WordWriteSub(g_pI2c, static_cast<RMuint8>(address), static_cast<RMuint8>(reg), count, data,
                             &g_pI2cE);
}

// Read, write, and read the register again.
RMuint32 tda10046aht_I2cWriteBitSubaddress(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value) {
  // Lends ArgsOk a valid pointer and gives the second read a place to land. The value read back is
  // not compared; a nonzero result means that the write and the reread both succeeded.
  RMuint32 v = 0;
  if (!ArgsOk(&v, 1, 0)) return 0;
  const auto a = static_cast<RMuint8>(address);
  const auto r = static_cast<RMuint8>(reg);
  if (!tuner::WordWriteBitSub(g_pI2c, a, r, mask, value, &g_pI2cE)) return 0;
  return tuner::WordReadSub(g_pI2c, a, r, 1, &v, &g_pI2cE);
}

RMuint32 tda10046aht_I2cWriteBit(RMuint32, RMuint32, RMuint32, RMuint32) {
  ++g_pI2cE;
  return 0;
}

RMuint32 tda10046aht_GetTickPeriod(void) { return 1000; }

// Milliseconds of the nominal monotonic clock: the period above is 1000
// ticks a second, and a time-out must not jump with the time of day.
RMuint32 tda10046aht_GetTickTime(void) { return static_cast<RMuint32>(tuner::NominalMillis()); }

RMuint32 tda10046aht_GetCommErrors(void) {
  // Reading clears the count, so after 3 errors two calls in a row give 3 and then 0.
  RMuint32 n = g_pI2cE;
  g_pI2cE = 0;
  return n;
}

// Callers that must know about a failure, such as GetSignalStatus, use the subaddress read
// directly.
RMuint32 ChipRead(RMuint32 reg) {
  RMuint32 v = 0;
  tda10046aht_I2cReadSubaddress(dmI2cAddr_tda10046aht, reg, 1, &v);
  return v;
}

void ChipWrite(RMuint32 reg, RMuint32 value) {
  tda10046aht_I2cWriteSubaddress(dmI2cAddr_tda10046aht, reg, 1, &value);
}

}  // extern "C"
