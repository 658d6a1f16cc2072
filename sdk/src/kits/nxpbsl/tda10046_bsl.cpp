// TDA10046 demodulator BSL stand-in: parameters per unit, the tuner
// programmed through its BSL behind the demodulator's I2C gate, the
// acquisition step and the channel scan.
#include "nxpbsl_internal.h"
#include "tmbsl10046.h"

namespace {

// Models the demodulator per unit and reaches its tuner through the function table given at Init.
// SetRF tunes the PLL and starts an acquisition, StartScan adds an end frequency, and the caller
// then calls Manager repeatedly. Manager counts down the search steps, checks the front-end lock,
// tries the other RF offsets if detection is on, and in a scan moves to the next channel. The
// state between calls sits in g_units, and calls on a unit that is not open are refused.
constexpr RMuint32 kChipIdReg = 0x00;
constexpr RMuint32 kChipId = 0x46;
constexpr RMuint32 kControlReg = 0x01;   // bit 6 starts an acquisition
constexpr RMuint32 kTpsReg = 0x04;
constexpr RMuint32 kTpsRatesReg = 0x05;
constexpr RMuint32 kStatusReg = 0x06;    // bit 3 front-end lock
constexpr RMuint32 kGateReg = 0x07;      // bit 1 opens the gate to the tuner
constexpr RMuint32 kAgcReg = 0x52;
constexpr RMuint32 kDefaultSpacing = 8000000;

// RF offset codes: 0 detects, trying 1-9 in turn until the front end locks.
constexpr RMuint32 kOffsetDetect = 0, kFirstOffset = 1, kLastOffset = 9;
// Indexed by offset code. Codes 0 and 1 both mean no shift; code 3 tunes 125 kHz below the
// channel.
constexpr RMint32 kOffsetHz[kLastOffset + 1] = {0,      0,       125000, -125000, 166666,
                                                -166666, 333333, -333333, 500000,  -500000};

enum State : RMuint32 { kLocked = 0, kNoSignal = 1, kSearching = 2 };

// An entry of g_units is replaced as a whole by Init and by a reset, so these defaults are what a
// new unit starts from.
struct Unit : nxpbsl::UnitBase {
  tmbslI2cSubFn write = nullptr;
  tmbslI2cSubFn read = nullptr;
  tmUnitSelect_t tunerUnit = 0;
  tmbslTunerFunc_t tuner{};
  RMuint32 mode = 0;
  RMuint32 freqError = 0;
  RMuint32 cs = kDefaultSpacing;
  // The channel's nominal frequency without the offset; 0 until a first tuning succeeds, which
  // StartScan uses as its test.
  RMuint32 rf = 0;
  RMuint32 offset = 0;     // as set: 0 detects
  RMuint32 tuned = kFirstOffset;  // the code the PLL is tuned with
  // Keeps the offset sweep to one run per tuning; Tune clears it.
  bool offsetsTried = false;
  // 0 means no code was set, and the getters then ask the chip where it can tell.
  RMuint32 si = 0, mod = 0, gi = 0, fft = 0, hrch = 0, hplp = 0, vrhp = 0, vrlp = 0;
  // Manager calls still to be answered with kSearching before the lock is looked at.
  RMuint32 searchLeft = 0;
  bool scanning = false;
  RMuint32 scanEnd = 0;
};
Unit g_units[TMBSL_UNITS];

Unit* Open(tmUnitSelect_t unit) { return nxpbsl::OpenUnit(g_units, unit); }

tmErrorCode_t ReadReg(const Unit& u, RMuint32 reg, RMuint32* value) {
  return u.read(u.address, reg, 1, value) ? TM_OK : TM_ERR_IIC_ERR;
}

// The hook answers nonzero for success, the reverse of TM_OK style codes.
tmErrorCode_t Bits(const Unit& u, RMuint32 reg, RMuint32 mask, RMuint32 value) {
  return u.writeBit(u.address, reg, mask, value) ? TM_OK : TM_ERR_IIC_ERR;
}

// Tunes the PLL for `hz` moved by the offset of `code`, with the gate open.
tmErrorCode_t SetPll(Unit& u, RMuint32 hz, RMuint32 code) {
  if (Bits(u, kGateReg, 0x02, 0x02) != TM_OK) return TM_ERR_IIC_ERR;
  // Added in signed 64 bits so that negative offsets work: 474000000 with code 3 gives 473875000.
  const RMuint32 pllHz = static_cast<RMuint32>(static_cast<RMint64>(hz) + kOffsetHz[code]);
  tmErrorCode_t r = u.tuner.SetRf ? u.tuner.SetRf(u.tunerUnit, pllHz) : TM_ERR_NOT_INITIALIZED;
  // The gate is closed even if the tuner failed; the tuner's own error is then the one reported.
  tmErrorCode_t closed = Bits(u, kGateReg, 0x02, 0x00);
  if (r != TM_OK) return r;
  if (closed != TM_OK) return closed;
  u.tuned = code;
  return TM_OK;
}

// Tunes the channel `hz` (a detected offset starts at code 1), then
// starts an acquisition.
tmErrorCode_t Tune(Unit& u, RMuint32 hz) {
  tmErrorCode_t r = SetPll(u, hz, u.offset == kOffsetDetect ? kFirstOffset : u.offset);
  if (r != TM_OK) return r;
  // Stored after the PLL is set, so a failed tuning keeps the previous channel.
  u.rf = hz;
  u.offsetsTried = false;
  u.searchLeft = nxpbsl::SearchSteps();
  return Bits(u, kControlReg, 0x40, 0x40);
}

// False can mean no lock or a failed read, so callers must look at the error before trusting it.
bool FrontEndLocked(const Unit& u, tmErrorCode_t* error) {
  RMuint32 status = 0;
  *error = ReadReg(u, kStatusReg, &status);
  return *error == TM_OK && (status & 0x08);
}

// Offset detection once per tuning: the codes after the first in turn
// until one locks; none back to the channel's own frequency.
tmErrorCode_t TryOffsets(Unit& u, bool* locked) {
  *locked = false;
  if (u.offset != kOffsetDetect || u.offsetsTried) return TM_OK;
  // Set before the loop, so a sweep broken off by a bus error is not repeated until the next
  // tuning.
  u.offsetsTried = true;
  tmErrorCode_t r = TM_OK;
  for (RMuint32 code = kFirstOffset + 1; code <= kLastOffset; ++code) {
    // Each code is applied to the channel's nominal frequency, so the shifts do not add up.
    if ((r = SetPll(u, u.rf, code)) != TM_OK) return r;
    if (FrontEndLocked(u, &r)) {
      *locked = true;
      return TM_OK;
    }
    if (r != TM_OK) return r;
  }
  return SetPll(u, u.rf, kFirstOffset);
}

// Stores the code in the unit and sends nothing to the chip. 0 passes the range check and returns
// the field to its unset state.
tmErrorCode_t Setter(tmUnitSelect_t unit, RMuint32 Unit::*field, RMuint32 code, RMuint32 highest) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  if (code > highest) return TM_ERR_BAD_PARAMETER;
  u->*field = code;
  return TM_OK;
}

// A set code, or the one the chip's TPS bits give (`map` by field value).
tmErrorCode_t Getter(tmUnitSelect_t unit, RMuint32 Unit::*field, RMuint32* code, RMuint32 reg, unsigned shift,
                     RMuint32 mask, const RMuint32* map) {
  Unit* u = Open(unit);
  if (!u || !code) return TM_ERR_NOT_INITIALIZED;
  // A set code wins over the chip. Without a map there is no register to ask, and an unset field
  // answers 1.
  if (u->*field != 0 || !map) {
    *code = u->*field != 0 ? u->*field : 1;
    return TM_OK;
  }
  RMuint32 v = 0;
  // The field is shifted down, masked and looked up. For the guard interval, shift 2 and mask 3
  // turn 0x0c into index 3, which kPlusOne maps to code 4.
  if (ReadReg(*u, reg, &v) != TM_OK) return TM_ERR_IIC_ERR;
  *code = map[(v >> shift) & mask];
  return TM_OK;
}

// Indexed by the two-bit field. The fourth value has no modulation and gives 0.
const RMuint32 kModCodes[4] = {2, 5, 7, 0};  // QPSK, 16-QAM, 64-QAM
const RMuint32 kPlusOne[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const RMuint32 kRateCodes[8] = {1, 2, 3, 5, 7, 0, 0, 0};  // 1/2, 2/3, 3/4, 5/6, 7/8

}  // namespace

namespace nxpbsl {

std::uint32_t OpenUnits10046() { return CountOpen(g_units); }

void Reset10046() { ResetUnits(g_units); }

}  // namespace nxpbsl

extern "C" {

tmErrorCode_t tmbsl10046Init(tmUnitSelect_t unit, RMuint32 address, tmbslTickFn getTickTime,
                             tmbslTickFn getTickPeriod, tmbslTickFn getCommErrors, tmbslI2cSubFn write,
                             tmbslI2cBitFn writeBit, tmbslI2cSubFn read, tmUnitSelect_t tunerUnit,
                             const tmbslTunerFunc_t* tuner) {
  if (unit >= TMBSL_UNITS) return TM_ERR_BAD_UNIT_NUMBER;
  if (!write || !writeBit || !read || !tuner) return TM_ERR_BAD_PARAMETER;
  // Built in a local and stored only after the chip ID matched, so a failed Init leaves the table
  // entry alone. A successful one replaces a unit that was already open.
  Unit u;
  nxpbsl::Bind(u, address, getTickTime, getTickPeriod, getCommErrors, writeBit);
  u.write = write;
  u.read = read;
  u.tunerUnit = tunerUnit;
  u.tuner = *tuner;
  RMuint32 id = 0;
  if (ReadReg(u, kChipIdReg, &id) != TM_OK) return TM_ERR_IIC_ERR;
  if (id != kChipId) return TM_ERR_BAD_PARAMETER;
  u.open = true;
  g_units[unit] = u;
  return TM_OK;
}

// Only the open flag changes, yet the unit's values can no longer be read, as each getter needs an
// open unit.
tmErrorCode_t tmbsl10046DeInit(tmUnitSelect_t unit) { return nxpbsl::CloseUnit(g_units, unit); }

tmErrorCode_t tmbsl10046SetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32 value) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  if (item == TMBSL10046_CONFIG_MODE) {
    u->mode = value;
  } else if (item == TMBSL10046_CONFIG_FREQ_ERR) {
    u->freqError = value;
  } else {
    return TM_ERR_BAD_PARAMETER;
  }
  return TM_OK;
}

tmErrorCode_t tmbsl10046GetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32* value) {
  Unit* u = Open(unit);
  if (!u || !value) return TM_ERR_NOT_INITIALIZED;
  if (item == TMBSL10046_CONFIG_MODE) {
    *value = u->mode;
  } else if (item == TMBSL10046_CONFIG_FREQ_ERR) {
    *value = u->freqError;
  } else {
    return TM_ERR_BAD_PARAMETER;
  }
  return TM_OK;
}

tmErrorCode_t tmbsl10046SetCS(tmUnitSelect_t unit, RMuint32 hz) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  if (hz != 6000000 && hz != 7000000 && hz != 8000000) return TM_ERR_BAD_PARAMETER;
  u->cs = hz;
  return TM_OK;
}

tmErrorCode_t tmbsl10046SetRF(tmUnitSelect_t unit, RMuint32 hz, RMuint32 offsetCode) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  if (offsetCode > 9) return TM_ERR_BAD_PARAMETER;
  // Must come before Tune, which picks the first code from it. The new offset stays even if the
  // tuning fails.
  u->offset = offsetCode;
  // Choosing a channel by hand ends a running scan.
  u->scanning = false;
  return Tune(*u, hz);
}

tmErrorCode_t tmbsl10046SetSI(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::si, code, 2); }
tmErrorCode_t tmbsl10046SetVRHP(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::vrhp, code, 8); }
tmErrorCode_t tmbsl10046SetVRLP(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::vrlp, code, 8); }
tmErrorCode_t tmbsl10046SetMod(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::mod, code, 11); }
tmErrorCode_t tmbsl10046SetGI(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::gi, code, 4); }
tmErrorCode_t tmbsl10046SetFFT(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::fft, code, 2); }
tmErrorCode_t tmbsl10046SetHrch(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::hrch, code, 4); }
tmErrorCode_t tmbsl10046SetHPLP(tmUnitSelect_t unit, RMuint32 code) { return Setter(unit, &Unit::hplp, code, 2); }

tmErrorCode_t tmbsl10046GetCS(tmUnitSelect_t unit, RMuint32* hz) {
  return nxpbsl::GetKept(g_units, unit, &Unit::cs, hz);
}

// Reports the nominal channel and the code in use, not the one requested. With detection on and a
// lock at code 3, a channel of 474000000 comes back with 3.
tmErrorCode_t tmbsl10046GetRF(tmUnitSelect_t unit, RMuint32* hz, RMuint32* offsetCode) {
  Unit* u = Open(unit);
  if (!u || !hz || !offsetCode) return TM_ERR_NOT_INITIALIZED;
  *hz = u->rf;
  *offsetCode = u->tuned;
  return TM_OK;
}

tmErrorCode_t tmbsl10046GetSI(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::si, code, 0, 0, 0, nullptr);
}
tmErrorCode_t tmbsl10046GetMod(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::mod, code, kTpsReg, 0, 3, kModCodes);
}
tmErrorCode_t tmbsl10046GetGI(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::gi, code, kTpsReg, 2, 3, kPlusOne);
}
tmErrorCode_t tmbsl10046GetFFT(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::fft, code, kTpsReg, 4, 1, kPlusOne);
}
tmErrorCode_t tmbsl10046GetHrch(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::hrch, code, kTpsReg, 5, 3, kPlusOne);
}
tmErrorCode_t tmbsl10046GetHPLP(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::hplp, code, 0, 0, 0, nullptr);
}
tmErrorCode_t tmbsl10046GetVRHP(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::vrhp, code, kTpsRatesReg, 0, 7, kRateCodes);
}
tmErrorCode_t tmbsl10046GetVRLP(tmUnitSelect_t unit, RMuint32* code) {
  return Getter(unit, &Unit::vrlp, code, kTpsRatesReg, 3, 7, kRateCodes);
}

tmErrorCode_t tmbsl10046GetLVL(tmUnitSelect_t unit, RMint8* level) {
  Unit* u = Open(unit);
  if (!u || !level) return TM_ERR_NOT_INITIALIZED;
  RMuint32 v = 0;
  // The level is the distance from 154, taken as a signed byte: 154 gives 0, 200 gives 46 and 100
  // gives -54.
  if (ReadReg(*u, kAgcReg, &v) != TM_OK) return TM_ERR_IIC_ERR;
  *level = static_cast<RMint8>(static_cast<RMuint8>(v - 154));
  return TM_OK;
}

tmErrorCode_t tmbsl10046StartScan(tmUnitSelect_t unit, RMuint32 endHz) {
  Unit* u = Open(unit);
  if (!u) return TM_ERR_NOT_INITIALIZED;
  // A scan starts from the channel already tuned, so SetRF must have succeeded before. An end
  // equal to that channel is allowed and checks it alone.
  if (u->rf == 0 || endHz < u->rf) return TM_ERR_BAD_PARAMETER;
  u->scanning = true;
  u->scanEnd = endHz;
  u->searchLeft = nxpbsl::SearchSteps();
  return TM_OK;
}

// Does one step per call and never waits. The order is countdown, lock, offsets, then next
// channel, and a lock at either check ends a scan on that channel.
tmErrorCode_t tmbsl10046Manager(tmUnitSelect_t unit, RMuint32* state) {
  Unit* u = Open(unit);
  if (!u || !state) return TM_ERR_NOT_INITIALIZED;
  if (u->searchLeft > 0) {
    // With two steps, two calls answer kSearching and the third reads the lock. kSearchForever is
    // never counted down, so that search does not end.
    if (u->searchLeft != nxpbsl::kSearchForever) --u->searchLeft;
    *state = kSearching;
    return TM_OK;
  }
  tmErrorCode_t r = TM_OK;
  bool locked = FrontEndLocked(*u, &r);
  if (r != TM_OK) return TM_ERR_IIC_ERR;
  // The whole sweep happens inside this one call and leaves the PLL at the code that locked, or
  // back at code 1.
  if (!locked && (r = TryOffsets(*u, &locked)) != TM_OK) return r;
  if (locked) {
    u->scanning = false;
    *state = kLocked;
    return TM_OK;
  }
  if (!u->scanning) {
    *state = kNoSignal;
    return TM_OK;
  }
  // Compared by subtraction, which cannot wrap because a scan keeps rf at or below scanEnd. From
  // 474 to 490 MHz in 8 MHz steps it visits 482 and 490, then stops as 8 MHz exceeds the 0 left.
  if (u->cs > u->scanEnd - u->rf) {  // the next channel lies past the end
    u->scanning = false;
    *state = kNoSignal;
    return TM_OK;
  }
  // Tune also refills the search steps and allows a new offset sweep, so each channel gets the
  // full treatment.
  if ((r = Tune(*u, u->rf + u->cs)) != TM_OK) return r;
  *state = kSearching;
  return TM_OK;
}

}  // extern "C"
