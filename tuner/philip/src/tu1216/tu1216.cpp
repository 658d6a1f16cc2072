// TU1216 DVB-T driver: detection and DSP load over I2C, then the NXP
// BSLs for set-up, tuning, readings and the channel scan.
#include "tu1216.h"

#include "tmbsl10046.h"
#include "tu1216_params.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"
#include "word_bus.h"

using tu1216::Settings;

namespace {

constexpr const char* kModule = "philip/src/tu1216";
constexpr RMuint32 kLowest = 49000000;
constexpr RMuint32 kHighest = 861000000;
constexpr RMuint32 kChipId = 0x46;
constexpr RMuint32 kDspBit = 0x20;
// With kPollMicros this waits about 100 ms nominal, plus the time of the reads.
constexpr int kDspPolls = 100;
constexpr std::uint64_t kPollMicros = 1000;
constexpr RMuint32 kTunerConfig = 0x57540000;
constexpr RMuint32 kParallel = 0x57540010;
constexpr RMuint32 kSerial = 0x57540011;
// A BSL that keeps searching must not hold the caller: 2 s nominal of
// 1 ms polls per channel step of the range, at least 2 s.
constexpr RMuint32 kPollsPerStep = 2000;

// The states tmbsl10046Manager reports. The code treats a value outside these three as a failure.
enum Manager : RMuint32 { kLocked = 0, kNoSignal = 1, kSearching = 2 };

// Filled by position, so the order must match the fields of tmbslTunerFunc_t. The demodulator BSL
// receives this table in tu1216_Init and reaches the tuner through it.
const tmbslTunerFunc_t kTunerFuncs = {
    tmbslTDA6651Init,   tmbslTDA6651DeInit,    tmbslTDA6651GetSWVersion, tmbslTDA6651SetPowerState,
    tmbslTDA6651GetPowerState, tmbslTDA6651SetConfig, tmbslTDA6651GetConfig, tmbslTDA6651Write,
    tmbslTDA6651WriteBit, tmbslTDA6651Read, tmbslTDA6651SetRf, tmbslTDA6651GetRf};

// Every entry point serves its own instance's bus.
void Serve(const STunerInstance* inst) { g_pI2cContext = inst->bus; }

// Nonzero means success, as with the hook it calls. The hook uses g_pI2cContext, so Serve must
// have run first.
RMuint32 ReadDemod(const STunerInstance* inst, RMuint32 reg, RMuint32* value) {
  return tu1216_I2cReadSubaddress(inst->demodAddress, reg, 1, value);
}

// The RF reading: current frequency and offset value, or 9 with the
// current frequency cleared.
RMstatus RfReading(STunerInstance* inst, RMuint32* offsetValue) {
  RMuint32 hz = 0;
  RMuint32 code = 0;
  // Codes 1-9 become API values: code 1 gives 0x10a02 and code 9 gives 0x10a0a. A code outside
  // that range counts as a failed reading.
  if (tmbsl10046GetRF(inst->unit, &hz, &code) != TM_OK || code < 1 || code > 9) {
    inst->currentFrequency = 0;
    return RM_ERROR;
  }
  inst->currentFrequency = hz;
  if (offsetValue) *offsetValue = 0x10a01 + code;
  return RM_OK;
}

// The settings in the BSL's order; false at the first failure.
bool Apply(const STunerInstance* inst, RMuint32 f, const Settings& s) {
  using namespace tu1216;
  const RMuint32 u = inst->unit;
  return tmbsl10046SetCS(u, s.value[kSpacing]) == TM_OK && tmbsl10046SetRF(u, f, s.value[kOffset]) == TM_OK &&
         tmbsl10046SetSI(u, s.value[kInversion]) == TM_OK && tmbsl10046SetVRHP(u, s.value[kRateHP]) == TM_OK &&
         tmbsl10046SetVRLP(u, s.value[kRateLP]) == TM_OK &&
         tmbsl10046SetMod(u, s.value[kConstellation]) == TM_OK && tmbsl10046SetGI(u, s.value[kGuard]) == TM_OK &&
         tmbsl10046SetFFT(u, s.value[kMode]) == TM_OK && tmbsl10046SetHrch(u, s.value[kHierarchy]) == TM_OK &&
         tmbsl10046SetHPLP(u, s.value[kPriority]) == TM_OK;
}

// Polls the acquisition every 1 ms until it ends, at most `polls` times.
enum class Poll { Locked, NoSignal, Aborted, Failed, Bound };
Poll PollAcquisition(STunerInstance* inst, const RMuint8* abort, RMuint32 polls) {
  for (RMuint32 i = 0; i < polls; ++i) {
    // The flag is tested before the BSL is called, so one that is already set ends the poll at
    // once. Only the value 1 aborts, and a null pointer means the poll cannot be aborted.
    if (abort && *abort == 1) return Poll::Aborted;
    RMuint32 state = 0;
    if (tmbsl10046Manager(inst->unit, &state) != TM_OK) return Poll::Failed;
    if (state == kLocked) return Poll::Locked;
    if (state == kNoSignal) return Poll::NoSignal;
    if (state != kSearching) return Poll::Failed;
    tuner::SleepMicros(kPollMicros);
  }
  return Poll::Bound;
}

// From 474 MHz to 490 MHz at 8 MHz spacing this is 16 / 8 + 1 = 3 steps, so 6000 polls. An empty
// or reversed range, or a zero spacing, counts as one step.
RMuint32 PollBound(RMuint32 from, RMuint32 end, RMuint32 spacing) {
  RMuint32 steps = (end > from && spacing) ? (end - from) / spacing + 1 : 1;
  // Saturates instead of wrapping: above 2147483 steps the product would no longer fit 32 bits and
  // could come out as a very short bound.
  return steps > 0xffffffffu / kPollsPerStep ? 0xffffffffu : steps * kPollsPerStep;
}

}  // namespace

extern "C" {

// Compares register 0 with the chip id. A failed read and a wrong id both give RM_ERROR, which
// tu1216_Init reports as TUNER_NOTHING_FOUND.
RMstatus tu1216_Detect(STunerInstance* inst) {
  RMuint32 id = 0;
  if (!ReadDemod(inst, 0x00, &id)) return RM_ERROR;
  return id == kChipId ? RM_OK : RM_ERROR;
}

// A failed read ends the wait at once; only a clear bit is polled again.
RMstatus tu1216_DspReady(STunerInstance* inst) {
  for (int i = 0; i < kDspPolls; ++i) {
    RMuint32 v = 0;
    if (!ReadDemod(inst, 0x06, &v)) return RM_ERROR;
    if (v & kDspBit) return RM_OK;
    tuner::SleepMicros(kPollMicros);
  }
  return RM_ERROR;
}

// The register writes come before the program is streamed to 0x58, and the first failed transfer
// ends the load. Success means only that the bytes were sent, so the caller must still ask
// tu1216_DspReady whether the program runs.
RMstatus tu1216_LoadDsp(STunerInstance* inst) {
  const RMuint32 a = inst->demodAddress;
  RMuint32 zero = 0;
  if (!tu1216_I2cWriteBitSubaddress(a, 0x3b, 0x01, 0x00)) return RM_ERROR;
  if (!tu1216_I2cWriteBitSubaddress(a, 0x07, 0x08, 0x08)) return RM_ERROR;
  if (!tu1216_I2cWriteSubaddress(a, 0x57, 1, &zero)) return RM_ERROR;
  if (!tuner::ByteWriteSub(g_pI2cContext, static_cast<RMuint8>(a), 0x58, progoak_host_v26, TU1216_DSP_SIZE,
                           &g_uI2cErrors)) {
    return RM_ERROR;
  }
  return RM_OK;
}

// A full Init detects the chip, gets the DSP running and opens both BSL units. With reinitialise
// set, those units must still be open from an earlier call, and only the output mode and the
// instance's limits are set again.
RMstatus tu1216_Init(STunerInstance* inst, RMuint8 reinitialise) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Serve(inst);
  if (!reinitialise) {
    if (tu1216_Detect(inst) != RM_OK) return TUNER_NOTHING_FOUND;
    // A DSP that is already running skips the load. Otherwise the first check uses up its whole
    // wait before the program is sent, and the second one confirms that it started.
    if (tu1216_DspReady(inst) != RM_OK) {
      if (tu1216_LoadDsp(inst) != RM_OK || tu1216_DspReady(inst) != RM_OK) return RM_ERROR;
    }
    // The tuner BSL is opened first because the demodulator BSL is given its unit and function
    // table.
    if (tmbslTDA6651Init(inst->unit, inst->tunerAddress, tu1216_GetTickTime, tu1216_GetTickPeriod,
                         tu1216_GetCommErrors, tu1216_I2cWrite, tu1216_I2cWriteBit, tu1216_I2cRead) != TM_OK) {
      return RM_ERROR;
    }
    if (tmbslTDA6651SetConfig(inst->unit, 0, kTunerConfig) != TM_OK ||
        tmbsl10046Init(inst->unit, inst->demodAddress, tu1216_GetTickTime, tu1216_GetTickPeriod,
                       tu1216_GetCommErrors, tu1216_I2cWriteSubaddress, tu1216_I2cWriteBitSubaddress,
                       tu1216_I2cReadSubaddress, inst->unit, &kTunerFuncs) != TM_OK) {
      // Reached when the tuner's configuration or the demodulator's Init failed, so only the tuner
      // unit is closed.
      tmbslTDA6651DeInit(inst->unit);
      return RM_ERROR;
    }
  }
  // Zero stays for a standard that is neither parallel nor serial, and takes the same exit as a
  // failed SetConfig.
  RMuint32 mode = 0;
  if (inst->standard == TunerMode_DvbT_Parallel) {
    mode = kParallel;
  } else if (inst->standard == TunerMode_DvbT_Serial) {
    mode = kSerial;
  }
  if (mode == 0 || tmbsl10046SetConfig(inst->unit, TMBSL10046_CONFIG_MODE, mode) != TM_OK) {
    // The API forgets a unit whose Init failed: leave no BSL unit open.
    tmbsl10046DeInit(inst->unit);
    tmbslTDA6651DeInit(inst->unit);
    return RM_ERROR;
  }
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  inst->defaultStep = 0;
  inst->currentFrequency = 0;
  return RM_OK;
}

// Starts tuning but does not wait for lock: the Manager state is read once and dropped. Callers
// learn the outcome from SignalStatus, or from the polling in tu1216_Scan.
RMstatus tu1216_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Serve(inst);
  if (frequency < kLowest || frequency > kHighest) return TUNER_INVALID_ARGUMENT;
  Settings s{};
  // Translated before the first BSL call, so a word out of range leaves the chip's settings as
  // they were. Null params select the defaults.
  if (!tu1216::Translate(params, &s)) return TUNER_INVALID_ARGUMENT;
  RMuint32 state = 0;
  if (!Apply(inst, frequency, s) || tmbsl10046Manager(inst->unit, &state) != TM_OK) return RM_ERROR;
  inst->currentFrequency = frequency;
  return RM_OK;
}

// Also refreshes currentFrequency from the BSL, or clears it when the reading fails.
RMstatus tu1216_GetRfOffset(STunerInstance* inst, RMuint32* offsetValue) {
  Serve(inst);
  return RfReading(inst, offsetValue);
}

}  // extern "C"

namespace {

RMstatus SignalStatusOf(STunerInstance* inst, RMuint32* value) {
  RMuint32 state = 0;
  if (tmbsl10046Manager(inst->unit, &state) != TM_OK) return RM_ERROR;
  switch (state) {
    case kLocked:
    case kNoSignal:
      *value = state == kLocked ? TunerSignal_Locked : TunerSignal_NoSignal;
      // Once the search has ended, currentFrequency is brought up to date. If that reading fails
      // the call returns RM_ERROR, although the value is already written.
      return RfReading(inst, nullptr);
    case kSearching:
      *value = TunerSignal_Searching;
      return RM_OK;
    default:
      *value = TunerSignal_Failed;
      return RM_ERROR;
  }
}

// Signed level as a percentage: a negative byte reads 0, not 2^32 - 1.
RMstatus StrengthOf(const STunerInstance* inst, RMuint32* value) {
  // The byte reaches 127, so levels from 101 up are cut to 100.
  RMint8 level = 0;
  if (tmbsl10046GetLVL(inst->unit, &level) != TM_OK) return RM_ERROR;
  *value = level < 0 ? 0 : (level > 100 ? 100 : static_cast<RMuint32>(level));
  return RM_OK;
}

RMstatus CodeOf(const STunerInstance* inst, const tu1216::ParamRow& row, RMuint32* value) {
  using Getter = tmErrorCode_t (*)(tmUnitSelect_t, RMuint32*);
  struct Entry {
    RMuint32 property;
    Getter get;
  };
  // Covers the rows that RowOf can return, from SpectralInversion to CodeRateLP. A property added
  // there needs a getter here, or it ends as TUNER_INVALID_ARGUMENT.
  static const Entry kGetters[] = {{SpectralInversion, tmbsl10046GetSI}, {Constellation, tmbsl10046GetMod},
                                   {GuardInterval, tmbsl10046GetGI},     {TransmissionMode, tmbsl10046GetFFT},
                                   {Hierarchy, tmbsl10046GetHrch},       {StreamPriority, tmbsl10046GetHPLP},
                                   {CodeRateHP, tmbsl10046GetVRHP},      {CodeRateLP, tmbsl10046GetVRLP}};
  for (const auto& e : kGetters) {
    if (e.property != row.property) continue;
    RMuint32 code = 0;
    // The BSL may report a code with no API value, and that is an error, not a result. A
    // GuardInterval code of 2 lies within 1-4 and gives 0x10d01 + 2 = 0x10d03.
    if (e.get(inst->unit, &code) != TM_OK || code < 1 || code > row.highestRead) return RM_ERROR;
    *value = row.base + code;
    return RM_OK;
  }
  return TUNER_INVALID_ARGUMENT;
}

RMstatus ExactFrequencyOf(STunerInstance* inst, RMuint32* value) {
  RMuint32 error = 0;
  RMuint32 offset = 0;
  if (tmbsl10046GetConfig(inst->unit, TMBSL10046_CONFIG_FREQ_ERR, &error) != TM_OK) return RM_ERROR;
  // The reading is 0x10a01 plus the code, so the base comes off before OffsetHz. The sum is
  // unsigned and wraps, which makes negative offsets work: code 3 is -125000 Hz and turns
  // 474000000 into 473875000 before the error is added.
  if (RfReading(inst, &offset) != RM_OK || inst->currentFrequency == 0) return RM_ERROR;
  *value = inst->currentFrequency + static_cast<RMuint32>(tu1216::OffsetHz(offset - 0x10a01)) + error;
  return RM_OK;
}

// The end of a poll in the scan: 6 with the result, 18, or 9.
RMstatus Finish(STunerInstance* inst, Poll p, RMuint32* result) {
  switch (p) {
    case Poll::Locked:
      // The result is the frequency the BSL reports, not the one that was requested.
      if (RfReading(inst, nullptr) != RM_OK) {
        *result = 0;
        return RM_ERROR;
      }
      *result = inst->currentFrequency;
      return RM_OK;
    case Poll::Aborted:
    case Poll::NoSignal:
      *result = 0;
      // The frequency is read even without a signal, so currentFrequency follows the BSL and a
      // later scan with start 0 can go on from there. A failed reading turns 18 into 9.
      return RfReading(inst, nullptr) == RM_OK ? TUNER_NOTHING_FOUND : RM_ERROR;
    // Running out of polls takes no reading, so currentFrequency stays as it was.
    case Poll::Bound:
      *result = 0;
      return TUNER_NOTHING_FOUND;
    case Poll::Failed:
      break;
  }
  inst->currentFrequency = 0;
  *result = 0;
  return RM_ERROR;
}

}  // namespace

extern "C" {

RMstatus tu1216_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && value != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Serve(inst);
  switch (property) {
    case SignalStatus:
      return SignalStatusOf(inst, value);
    case SignalStrength:
      return StrengthOf(inst, value);
    case ChannelSpacing:
      return tmbsl10046GetCS(inst->unit, value) == TM_OK ? RM_OK : RM_ERROR;
    case FrequencyOffset:
      return RfReading(inst, value);
    case ExactFrequency:
      return ExactFrequencyOf(inst, value);
    default:
      break;
  }
  // ChannelSpacing and FrequencyOffset have been answered above, and RowOf leaves them out.
  const tu1216::ParamRow* row = tu1216::RowOf(property);
  return row ? CodeOf(inst, *row, value) : TUNER_INVALID_ARGUMENT;
}

// With a start frequency, that channel is tried first and the BSL scan follows only if it has no
// signal. With start 0 the scan goes on from currentFrequency, which must not be zero.
RMstatus tu1216_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort, RMuint32* result) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && result != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Serve(inst);
  // Used here only to size the poll bound; 8 MHz matches the default of the spacing word.
  RMuint32 spacing = inst->tuneParams[tu1216::kSpacing] ? inst->tuneParams[tu1216::kSpacing] : 8000000;
  if (start) {
    if (tu1216_SetFrequency(inst, start, inst->tuneParams) != RM_OK) return RM_ERROR;
    Poll p = PollAcquisition(inst, abort, PollBound(start, start, spacing));
    // A lock, an abort, a failure or an exhausted bound ends the call here.
    if (p != Poll::NoSignal) return Finish(inst, p, result);
  } else if (inst->currentFrequency == 0) {
    *result = 0;
    return RM_ERROR;
  }
  const RMuint32 from = inst->currentFrequency;
  if (tmbsl10046StartScan(inst->unit, end) != TM_OK) {
    inst->currentFrequency = 0;
    *result = 0;
    return RM_ERROR;
  }
  // From 474 MHz to 858 MHz at 8 MHz this allows 49 steps, or 98000 polls.
  return Finish(inst, PollAcquisition(inst, abort, PollBound(from, end, spacing)), result);
}

RMstatus tu1216_Close(STunerInstance* inst) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Serve(inst);
  // Both results are stored before they are combined, so a failure of the first DeInit does not
  // skip the second.
  const bool tuner = tmbslTDA6651DeInit(inst->unit) == TM_OK;
  const bool demod = tmbsl10046DeInit(inst->unit) == TM_OK;
  return tuner && demod ? RM_OK : RM_ERROR;
}

}  // extern "C"
