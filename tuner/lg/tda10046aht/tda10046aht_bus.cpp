// TDA10046AHT bus functions: the demodulator and the PLL as 32-bit words
// per byte, failures counted in g_pI2cE; one-byte chip access.
#include <cstdlib>

#include "tda10046aht.h"
#include "tda10046aht_internal.h"
#include "tuner_assert.h"
#include "tuner_time.h"

extern "C" {
RMuint8 dmI2cAddr_tda10046aht = 0x10;
RMuint8 pllI2cAddr = 0xc2;
RMuint32 g_pI2cE = 0;
}

namespace tda10046aht {

const SGpioI2cBus* g_pI2c = nullptr;

bool ArgsOk(const void* data, RMuint32 count, RMuint32 zero) {
  bool ok = true;
  if (TUNER_ASSERT_FAILS(g_pI2c != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(count != 0, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(data != nullptr, kModule)) ok = false;
  if (TUNER_ASSERT_FAILS(zero == 0, kModule)) ok = false;
  return ok;
}

RMuint32 Counted(RMstatus r) {
  if (r == RM_OK) return 1;
  ++g_pI2cE;
  return 0;
}

RMuint32 WriteBytes(RMuint8 address, RMuint8 reg, const RMuint8* data, RMuint32 count) {
  if (!ArgsOk(data, count, 0)) return 0;
  RMuint32 n = count;
  return Counted(I2Cal_Write_Subaddress(g_pI2c, address, reg, data, &n));
}

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

}  // namespace tda10046aht

using namespace tda10046aht;

namespace {

// A heap buffer of the low bytes of `count` words.
struct Bytes {
  explicit Bytes(RMuint32 count) : p(static_cast<RMuint8*>(std::malloc(count ? count : 1))) {}
  ~Bytes() { std::free(p); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  RMuint8* p;
};

}  // namespace

extern "C" {

RMuint32 tda10046aht_I2cRead(RMuint32 address, RMuint32 zero, RMuint32 count, RMuint32* out) {
  if (!ArgsOk(out, count, zero)) return 0;
  Bytes b(count);
  if (!b.p) return 0;
  RMuint32 n = count;
  if (!Counted(I2Cal_Read(g_pI2c, static_cast<RMuint8>(address | 1), b.p, &n))) return 0;
  for (RMuint32 i = 0; i < count; ++i) out[i] = b.p[i];
  return 1;
}

RMuint32 tda10046aht_I2cWrite(RMuint32 address, RMuint32 zero, RMuint32 count, const RMuint32* data) {
  if (!ArgsOk(data, count, zero)) return 0;
  Bytes b(count);
  if (!b.p) return 0;
  for (RMuint32 i = 0; i < count; ++i) b.p[i] = static_cast<RMuint8>(data[i]);
  RMuint32 n = count;
  return Counted(I2Cal_Write(g_pI2c, static_cast<RMuint8>(address & 0xfe), b.p, &n));
}

RMuint32 tda10046aht_I2cReadSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* out) {
  if (!ArgsOk(out, count, 0)) return 0;
  Bytes b(count);
  if (!b.p) return 0;
  RMuint32 n = count;
  if (!Counted(I2Cal_Read_Subaddress(g_pI2c, static_cast<RMuint8>(address | 1), static_cast<RMuint8>(reg), b.p,
                                     &n))) {
    return 0;
  }
  for (RMuint32 i = 0; i < count; ++i) out[i] = b.p[i];
  return 1;
}

RMuint32 tda10046aht_I2cWriteSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, const RMuint32* data) {
  if (!ArgsOk(data, count, 0)) return 0;
  Bytes b(count);
  if (!b.p) return 0;
  for (RMuint32 i = 0; i < count; ++i) b.p[i] = static_cast<RMuint8>(data[i]);
  return WriteBytes(static_cast<RMuint8>(address), static_cast<RMuint8>(reg), b.p, count);
}

RMuint32 tda10046aht_I2cWriteBitSubaddress(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value) {
  RMuint32 old = 0;
  if (!tda10046aht_I2cReadSubaddress(address, reg, 1, &old)) return 0;
  RMuint32 v = ((old & ~mask) | (value & mask)) & 0xff;
  if (!tda10046aht_I2cWriteSubaddress(address, reg, 1, &v)) return 0;
  return tda10046aht_I2cReadSubaddress(address, reg, 1, &old);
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
  RMuint32 n = g_pI2cE;
  g_pI2cE = 0;
  return n;
}

RMuint32 ChipRead(RMuint32 reg) {
  RMuint32 v = 0;
  tda10046aht_I2cReadSubaddress(dmI2cAddr_tda10046aht, reg, 1, &v);
  return v;
}

void ChipWrite(RMuint32 reg, RMuint32 value) {
  tda10046aht_I2cWriteSubaddress(dmI2cAddr_tda10046aht, reg, 1, &value);
}

}  // extern "C"
