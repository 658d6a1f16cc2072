// FQ1216ME analogue tuner module: a PLL tuner and a TDA9885 IF demodulator
// on the GPIO I2C bus.
#include "fq1216me.h"

#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

// The I2C helpers report through RMstatus, and each caller maps a bus failure to RM_ERROR.
// TUNER_INVALID_ARGUMENT is kept for bad pointers, standards, frequencies and properties.
constexpr const char* kModule = "philip/src/fq1216me";

constexpr RMuint32 kLowest = 48250000;
constexpr RMuint32 kHighest = 863250000;
constexpr RMuint32 kStep = 250000;
constexpr RMuint32 kBandLowTop = 159999999;   // band byte 1 up to here
constexpr RMuint32 kBandMidTop = 441999999;   // 2 up to here, then 4
constexpr RMuint8 kControl = 0xce;            // step code 3: 62500 Hz
constexpr RMuint8 kInitControl = 0xde;
constexpr RMuint8 kLockBit = 0x40;            // tuner and IF demodulator status
constexpr RMuint8 kPowerOnBit = 0x01;         // IF demodulator status
constexpr std::uint64_t kTunerSettleMicros = 1024;
constexpr std::uint64_t kAfcSettleMicros = 50000;

struct RStep {
  RMuint32 code;
  RMuint32 step;
};
// Indexed directly by step code, so entry i must hold code i. kStepCode must also name the step
// that kControl selects, or the divider would be computed for a step the PLL does not use.
const RStep FQ1216_RStable[] = {{0, 50000}, {1, 31250}, {2, 166700}, {3, 62500}};
constexpr RMuint32 kStepCode = 3;

// One row per analogue standard. ifHz is added to the channel frequency to form the PLL frequency,
// so it must suit the demodulator bytes of the same row.
struct TvSystem {
  RMuint32 standard;
  RMuint8 bytes[3];
  RMuint32 ifHz;
  RMuint8 auxByte;  // fourth byte of the tuner's initial write
};
const TvSystem kSystems[] = {
    {TunerMode_Analog_BG, {0x16, 0x70, 0x49}, 38900000, 0x40},
    {TunerMode_Analog_I, {0x16, 0x70, 0x4a}, 38900000, 0x40},
    {TunerMode_Analog_DK, {0x16, 0x70, 0x4b}, 38900000, 0x40},
    {TunerMode_Analog_L, {0x06, 0x50, 0x4b}, 38900000, 0x50},
    {TunerMode_Analog_Lp, {0x86, 0x50, 0x53}, 33950000, 0x50},
};

// Returns a pointer into the static table, or null for a standard without a row, which the callers
// report as TUNER_INVALID_ARGUMENT.
const TvSystem* SystemOf(RMuint32 standard) {
  for (const auto& s : kSystems) {
    if (s.standard == standard) return &s;
  }
  return nullptr;
}

bool ReadByte(const SGpioI2cBus* bus, RMuint8 address, RMuint8* byte) {
  RMuint32 count = 1;
  return I2Cal_Read(bus, address, byte, &count) == RM_OK;
}

// Both limits are inclusive: 159999999 gives 1, 160000000 gives 2 and 442000000 gives 4. The range
// check is left to the caller.
RMuint8 BandByte(RMuint32 f) {
  if (f <= kBandLowTop) return 1;
  if (f <= kBandMidTop) return 2;
  return 4;
}

}  // namespace

extern "C" {

// Runs the whole sequence on each call, as the reinitialise flag is ignored. The instance's limits
// are written only after both chips have answered.
RMstatus fq1216me_Init(STunerInstance* inst, RMuint8 /*reinitialise*/) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  const TvSystem* sys = SystemOf(inst->standard);
  if (!sys) return TUNER_INVALID_ARGUMENT;

  RMuint32 count = 3;
  if (I2Cal_Write_Subaddress(inst->bus, inst->ifDemodAddress, 0, sys->bytes, &count) != RM_OK) return RM_ERROR;
  RMuint8 status = 0;
  if (!ReadByte(inst->bus, inst->ifDemodAddress, &status)) return RM_ERROR;
  if (status & kPowerOnBit) {
    // The power-on flag clears on the first read; still set means no chip.
    if (!ReadByte(inst->bus, inst->ifDemodAddress, &status) || (status & kPowerOnBit)) return RM_ERROR;
  }

  // Reading before the write shows that the tuner answers at its address, and reading after it
  // shows that it still does. The status values themselves are not examined.
  RMuint8 tunerStatus = 0;
  if (!ReadByte(inst->bus, inst->tunerAddress, &tunerStatus)) return RM_ERROR;
  const RMuint8 init[4] = {0x00, 0x00, kInitControl, sys->auxByte};
  count = 4;
  if (I2Cal_Write(inst->bus, inst->tunerAddress, init, &count) != RM_OK) return RM_ERROR;
  if (!ReadByte(inst->bus, inst->tunerAddress, &tunerStatus)) return RM_ERROR;

  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  inst->defaultStep = kStep;
  // Zero means that nothing has been tuned since Init.
  inst->currentFrequency = 0;
  return RM_OK;
}

RMstatus fq1216me_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* /*params*/) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (frequency < kLowest || frequency > kHighest) return TUNER_INVALID_ARGUMENT;
  const RMuint8 band = BandByte(frequency);
  const TvSystem* sys = SystemOf(inst->standard);
  if (!sys) return TUNER_INVALID_ARGUMENT;
  // The division truncates to whole 62500 Hz steps. For 48250000 Hz with a 38900000 Hz IF,
  // 87150000 / 62500 gives 1394, or 0x0572, sent as 0x05 and 0x72. The highest channel gives
  // 14434, which still fits the 15 bits sent.
  const RMuint32 n = (frequency + sys->ifHz) / FQ1216_RStable[kStepCode].step;
  const RMuint8 bytes[4] = {static_cast<RMuint8>((n >> 8) & 0x7f), static_cast<RMuint8>(n & 0xff), kControl, band};
  RMuint32 count = 4;
  if (I2Cal_Write(inst->bus, inst->tunerAddress, bytes, &count) != RM_OK) return RM_ERROR;
  // Set only after the write succeeded, so a failed call leaves the earlier frequency in place.
  inst->currentFrequency = frequency;
  return RM_OK;
}

RMstatus fq1216me_GetAnalogSignalStatus(STunerInstance* inst, RMuint8* lock, RMuint8* status) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && lock != nullptr && status != nullptr, kModule)) {
    return TUNER_INVALID_ARGUMENT;
  }
  RMuint8 t = 0;
  RMuint8 d = 0;
  // The two waits run on every call, so one status reading takes at least about 51 ms nominal.
  tuner::SleepMicros(kTunerSettleMicros);
  if (!ReadByte(inst->bus, inst->tunerAddress, &t)) return RM_ERROR;
  tuner::SleepMicros(kAfcSettleMicros);
  if (!ReadByte(inst->bus, inst->ifDemodAddress, &d)) return RM_ERROR;
  const RMuint8 nibble = (d >> 1) & 0x0f;
  // Bits 1-4 are a signed four-bit value: nibble 13 becomes -3 and 8 becomes -8. Lock needs both
  // lock bits and a value from -3 to 2. In the status byte a set 0x20 or 0x10 means no lock, so a
  // locked tuner, an unlocked demodulator and nibble 5 give 0x15.
  const int afc = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
  *status = static_cast<RMuint8>(((t & kLockBit) ? 0 : 0x20) | ((d & kLockBit) ? 0 : 0x10) | nibble);
  *lock = ((t & kLockBit) && (d & kLockBit) && afc >= -3 && afc <= 2) ? 1 : 0;
  return RM_OK;
}

RMstatus fq1216me_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && value != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (property == ChannelSpacing) return generic_GetData_ChannelSpacing(inst, value);
  // Unknown properties are refused here, before the slow status reading.
  if (property != SignalStatus && property != AnalogStatus) return TUNER_INVALID_ARGUMENT;
  RMuint8 lock = 0;
  RMuint8 status = 0;
  if (fq1216me_GetAnalogSignalStatus(inst, &lock, &status) != RM_OK) return RM_ERROR;
  if (property == SignalStatus) {
    *value = lock ? TunerSignal_Locked : TunerSignal_NoSignal;
  } else {
    *value = status;
  }
  return RM_OK;
}

RMstatus fq1216me_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort, RMuint32* result) {
  return generic_Scan(inst, start, end, abort, result);
}

// Init takes nothing that has to be given back, so there is nothing to release.
RMstatus fq1216me_Close(STunerInstance* /*inst*/) { return RM_OK; }

}  // extern "C"
