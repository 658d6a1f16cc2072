// TDA6651 tuner BSL stand-in: divider and control bytes through the
// caller's write hook, phase-lock wait by its tick hooks.
#include "tmbslTDA6651.h"

#include "nxpbsl_internal.h"

namespace {

// Keeps a record per tuner unit and turns a requested frequency into divider, control and band
// bytes for the chip. Init has to come first, since it stores the hooks through which the other
// calls reach the bus. SetRf sends the bytes and then polls the status byte until lock or timeout.
// Power state and config are just kept in the record for the getters and cause no bus traffic.
constexpr RMuint32 kIfHz = 36166667;
constexpr RMuint32 kStepHz = 166667;
constexpr RMuint32 kControl = 0xca;
constexpr RMuint32 kLockBit = 0x40;
constexpr RMuint32 kLockWaitMs = 50;

struct Unit : nxpbsl::UnitBase {
  tmbslI2cFn write = nullptr;
  tmbslI2cFn read = nullptr;
  RMuint32 config = 0;
  RMuint32 power = 0;
  RMuint32 rf = 0;
};
Unit g_units[TMBSL_UNITS];

Unit* Open(tmUnitSelect_t unit) { return nxpbsl::OpenUnit(g_units, unit); }

// The limits are exclusive, so 161000000 itself already selects 0x02. 474000000 gives 0x08 | 0x60
// = 0x68.
RMuint32 BandByte(RMuint32 hz) {
  RMuint32 band = hz < 161000000 ? 0x01 : (hz < 444000000 ? 0x02 : 0x08);
  return band | 0x60;
}

// Waits for bit 6 of the status byte for at most 50 ms of the hooks' clock.
tmErrorCode_t WaitLock(const Unit& u) {
  // The period hook is optional and is used as ticks per second; without it a tick counts as one
  // millisecond.
  const RMuint32 perSecond = u.period ? u.period() : 1000;
  // Multiplying before dividing keeps slow clocks usable: 100 ticks per second gives 5 ticks,
  // 90000 gives 4500.
  const RMuint32 limit = kLockWaitMs * perSecond / 1000;
  const RMuint32 start = u.tick();
  for (;;) {
    RMuint32 status = 0;
    // A failed read counts as "not locked yet" and is retried until the time is up. The status is
    // read before the clock is checked, so even a limit of 0 gets one attempt.
    if (u.read(u.address, 0, 1, &status) && (status & kLockBit)) return TM_OK;
    // Unsigned subtraction survives a tick wrap: from 0xfffffff0 to 0x10 is 32 ticks.
    if (u.tick() - start >= limit) return TM_ERR_TIMEOUT;
  }
}

}  // namespace

extern "C" {

tmErrorCode_t tmbslTDA6651Init(tmUnitSelect_t unit, RMuint32 address, tmbslTickFn getTickTime,
                               tmbslTickFn getTickPeriod, tmbslTickFn getCommErrors, tmbslI2cFn write,
                               tmbslI2cBitFn writeBit, tmbslI2cFn read) {
  if (unit >= TMBSL_UNITS) return TM_ERR_BAD_UNIT_NUMBER;
  if (!getTickTime || !write || !read) return TM_ERR_BAD_PARAMETER;
  Unit& u = g_units[unit];
  // A second Init needs no DeInit: old hooks, config and frequency are wiped. The fields below
  // must be set after this line or they would be lost.
  u = Unit{};
  u.open = true;
  nxpbsl::Bind(u, address, getTickTime, getTickPeriod, getCommErrors, writeBit);
  u.write = write;
  u.read = read;
  u.power = 1;
  return TM_OK;
}

tmErrorCode_t tmbslTDA6651DeInit(tmUnitSelect_t unit) { return nxpbsl::CloseUnit(g_units, unit); }

tmErrorCode_t tmbslTDA6651GetSWVersion(tmUnitSelect_t unit, RMuint32* version) {
  if (!Open(unit) || !version) return TM_ERR_NOT_INITIALIZED;
  *version = 0x0100;
  return TM_OK;
}

tmErrorCode_t tmbslTDA6651SetPowerState(tmUnitSelect_t unit, RMuint32 state) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  u->power = state;
  return TM_OK;
}

tmErrorCode_t tmbslTDA6651GetPowerState(tmUnitSelect_t unit, RMuint32* state) {
  return nxpbsl::GetKept(g_units, unit, &Unit::power, state);
}

tmErrorCode_t tmbslTDA6651SetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32 value) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  if (item != 0) return TM_ERR_BAD_PARAMETER;
  u->config = value;
  return TM_OK;
}

tmErrorCode_t tmbslTDA6651GetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32* value) {
  Unit* u = Open(unit);
  if (!u || !value) return TM_ERR_NOT_INITIALIZED;
  if (item != 0) return TM_ERR_BAD_PARAMETER;
  *value = u->config;
  return TM_OK;
}

tmErrorCode_t tmbslTDA6651Write(tmUnitSelect_t unit, RMuint32 count, const RMuint32* values) {
  Unit* u = Open(unit);
  if (!u || !values || count == 0 || count > 5) return TM_ERR_BAD_PARAMETER;
  // The hook type is shared with read and takes a writable buffer, so the caller's const values
  // are copied; the count check above keeps them within the array.
  RMuint32 copy[5];
  for (RMuint32 i = 0; i < count; ++i) copy[i] = values[i];
  return u->write(u->address, 0, count, copy) ? TM_OK : TM_ERR_IIC_ERR;
}

tmErrorCode_t tmbslTDA6651WriteBit(tmUnitSelect_t unit, RMuint32 index, RMuint32 mask, RMuint32 value) {
  Unit* u = Open(unit);
  // Init accepts a missing writeBit hook, so it is checked here at the time of use.
  if (!u || !u->writeBit) return TM_ERR_NOT_INITIALIZED;
  return u->writeBit(u->address, index, mask, value) ? TM_OK : TM_ERR_IIC_ERR;
}

tmErrorCode_t tmbslTDA6651Read(tmUnitSelect_t unit, RMuint32* status) {
  Unit* u = Open(unit);
  if (!u || !status) return TM_ERR_NOT_INITIALIZED;
  return u->read(u->address, 0, 1, status) ? TM_OK : TM_ERR_IIC_ERR;
}

tmErrorCode_t tmbslTDA6651SetRf(tmUnitSelect_t unit, RMuint32 hz) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  // The IF is added to get the oscillator frequency, and half a step rounds to the nearest
  // divider. 474000000 gives 510250000 / 166667 = 3061, or 0x0bf5, sent as 0x0b and 0xf5. The sum
  // needs 64 bits, as a large hz plus the IF can exceed 32.
  const RMuint32 n = static_cast<RMuint32>((static_cast<RMuint64>(hz) + kIfHz + kStepHz / 2) / kStepHz);
  RMuint32 bytes[4] = {(n >> 8) & 0x7f, n & 0xff, kControl, BandByte(hz)};
  if (!u->write(u->address, 0, 4, bytes)) return TM_ERR_IIC_ERR;
  // Stored before the lock wait: after a timeout GetRf reports the new frequency, after a failed
  // write still the old one.
  u->rf = hz;
  return WaitLock(*u);
}

tmErrorCode_t tmbslTDA6651GetRf(tmUnitSelect_t unit, RMuint32* hz) {
  return nxpbsl::GetKept(g_units, unit, &Unit::rf, hz);
}

}  // extern "C"

namespace nxpbsl {

RMuint32 OpenUnits6651() { return CountOpen(g_units); }

void Reset6651() { ResetUnits(g_units); }

}  // namespace nxpbsl
