// TUV1236D module: the NXT2004 kit runs the demodulator; the driver
// programs the tuner PLL and the analogue IF demodulator through the kit's
// gated transfers (NxtIicXfer).
#include "tuv1236d.h"

#include "nxt2004.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

constexpr const char* kModule = "philip/src/tuv1236d";

constexpr RMuint32 kLowest = 55250000;
constexpr RMuint32 kHighest = 864000000;
constexpr RMuint32 kStep = 250000;
constexpr RMuint32 kBandLowTop = 159999999;
constexpr RMuint32 kBandMidTop = 441999999;
// Added to the band byte for TunerInput_3, so band 2 becomes 10.
constexpr RMuint8 kSecondInputBand = 8;
constexpr RMuint32 kAnalogIf = 45750000;
constexpr RMuint32 kDigitalIf = 44000000;
constexpr RMuint32 kAuxLowTop = 213000000;
constexpr RMuint8 kAuxAnalogLow = 0x50;
constexpr RMuint8 kAuxAnalogHigh = 0x40;
constexpr RMuint8 kAuxDigital = 0xa0;
constexpr RMuint8 kAuxControl = 0xde;
constexpr RMuint8 kControl = 0xce;
constexpr RMuint8 kFineControl = 0xca;
constexpr RMuint8 kIfDemod = 0x86;
constexpr RMuint8 kLockBit = 0x40;
constexpr RMuint32 kIicSpeed = 127;
constexpr std::uint64_t kTunerSettleMicros = 1024;
constexpr std::uint64_t kAfcSettleMicros = 50000;
// Tried in this order; FindTuner keeps the first address that answers.
constexpr RMuint8 kProbe[] = {0xc0, 0xc2, 0xc4, 0xc6};
constexpr RMuint32 kStrengthCoarseWeight = 11;
constexpr RMuint32 kStrengthScale = 55;
constexpr RMuint32 kPercentMax = 100;

struct RStep {
  RMuint32 code;
  RMuint32 step;
};
// Indexed directly by step code, so entry i must hold code i. kTuneStepCode belongs with kControl
// and kAuxControl, and kFineStepCode with kFineControl.
const RStep TUV1236D_RStable[] = {{0, 50000}, {1, 31250}, {2, 166700}, {3, 62500}};
constexpr RMuint32 kTuneStepCode = 3;
constexpr RMuint32 kFineStepCode = 1;

struct GpioOp {
  RMuint32 operation;
  RMuint32 digital;
  RMuint32 analog;
};
// Sent in this order, each with the value for the instance's kind of standard.
const GpioOp kGpioOps[] = {{NXT_GPIO_DIRECTION, 68, 4}, {NXT_GPIO_OUTPUT, 68, 4}, {NXT_GPIO_MASK, 4, 0}};
const RMuint8 kIfDemodSetup[4] = {0x00, 0x16, 0x10, 0x44};

bool Digital(RMuint32 standard) { return standard == TunerMode_Vsb_Parallel || standard == TunerMode_Vsb_Serial; }

// The kit reports success as 0, turned into true here. One buffer serves both directions, so
// constant data has to be copied before it is written.
bool Xfer(STunerInstance* inst, RMuint32 direction, RMuint8 address, RMuint8* data, RMuint32 count) {
  return NxtIicXfer(inst, direction, kIicSpeed, count, address, data) == 0;
}

// Sends the low 15 bits of n, high byte first. The largest divider used is 909750000 / 31250 =
// 29112, which fits.
bool WriteTuner(STunerInstance* inst, RMuint32 n, RMuint8 control, RMuint8 last) {
  RMuint8 bytes[4] = {static_cast<RMuint8>((n >> 8) & 0x7f), static_cast<RMuint8>(n & 0xff), control, last};
  return Xfer(inst, NXT_IIC_WRITE, inst->tunerAddress, bytes, 4);
}

// Refuses an unsupported standard before the first GPIO change. A digital standard then sets the
// AGC data and the MPEG output, an analogue one the IF demodulator.
RMstatus SetupStandard(STunerInstance* inst) {
  const bool digital = Digital(inst->standard);
  if (!digital && inst->standard != TunerMode_Analog_NTSC) return TUNER_INVALID_ARGUMENT;
  for (const auto& op : kGpioOps) {
    RMuint32 v = digital ? op.digital : op.analog;
    if (NxtGpioControl(inst, op.operation, &v) != 0) return RM_ERROR;
  }
  if (digital) {
    if (NxtSetFatAgcData(inst, tuv1236d_FatAgcData) != 0) return RM_ERROR;
    RMuint32 parallel = inst->standard == TunerMode_Vsb_Parallel ? 1 : 0;
    if (NxtSetMpegMode(inst, 1, 0, parallel, 1) != 0) return RM_ERROR;
    return RM_OK;
  }
  RMuint8 setup[4] = {kIfDemodSetup[0], kIfDemodSetup[1], kIfDemodSetup[2], kIfDemodSetup[3]};
  if (!Xfer(inst, NXT_IIC_WRITE, kIfDemod, setup, 4)) return RM_ERROR;
  // Set only for the analogue standard; tuv1236d_GetAnalogSignalStatus reads from this address.
  inst->ifDemodAddress = kIfDemod;
  return RM_OK;
}

RMstatus FindTuner(STunerInstance* inst) {
  RMuint8 b = 0;
  for (RMuint8 address : kProbe) {
    if (Xfer(inst, NXT_IIC_READ, address, &b, 1)) {
      inst->tunerAddress = address;
      // The address must answer a second time. If it does not, the search ends with RM_ERROR and
      // does not try the next address.
      return Xfer(inst, NXT_IIC_READ, address, &b, 1) ? RM_OK : RM_ERROR;
    }
  }
  return TUNER_NOTHING_FOUND;
}

// A failed full Init gives back what the kit took.
RMstatus Undo(STunerInstance* inst, RMstatus result) {
  // The results of both calls are dropped, so the caller gets the failure that led here.
  NxtCoreControl(inst, NXT_CORE_OFF);
  NxtExitDriver(inst);
  return result;
}

}  // namespace

extern "C" {

const RMint32 tuv1236d_FatAgcData[TUV1236D_AGC_WORDS] = {
    0x42, 1,    0x70, 0x57, 1, 7,    0x58, 2,  0x10, 0,    0x5c, 2,    0x68, 0,    0x43, 1,    5,    0x46, 2,
    0,    0,    0x4b, 2,    0x80, 0, 0x4d, 1,  0,    0x55, 1,    0x44, 0x41, 1,    4,    -4,   0x5c, 2,    0xf0,
    0,    -2,   0x5c, 2,    0x60, 0, -3,   0x5c, 2,    0x60, 0,    -5,   0x87, 0xad, 0x42, 0x8f, -1};

// A full Init starts the kit, sets up the standard and searches for the tuner. A reinitialisation
// only repeats the set-up and relies on the running kit and the tuner address found before.
RMstatus tuv1236d_Init(STunerInstance* inst, RMuint8 reinitialise) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  const bool full = reinitialise == 0;
  if (full) {
    if (NxtInit2004Driver(inst) != 0) return RM_ERROR;
    if (NxtCoreControl(inst, NXT_CORE_ON) != 0) return Undo(inst, RM_ERROR);
  }
  RMstatus r = SetupStandard(inst);
  if (r == RM_OK && full) r = FindTuner(inst);
  // Only a full Init is undone. After a failed reinitialisation the kit stays up, and
  // tuv1236d_Close is still needed to release it.
  if (r != RM_OK) return full ? Undo(inst, r) : r;
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  inst->defaultStep = kStep;
  inst->currentFrequency = 0;
  return RM_OK;
}

RMstatus tuv1236d_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* /*params*/) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (frequency < kLowest || frequency > kHighest) return TUNER_INVALID_ARGUMENT;
  // The limits are inclusive: 159999999 gives 1 and 160000000 gives 2.
  RMuint8 band = frequency <= kBandLowTop ? 1 : frequency <= kBandMidTop ? 2 : 4;
  if (inst->input == TunerInput_3) {
    band = static_cast<RMuint8>(band + kSecondInputBand);
  } else if (inst->input != TunerInput_1 && inst->input != TunerInput_2) {
    return TUNER_INVALID_ARGUMENT;
  }
  RMuint32 ifHz;
  RMuint8 aux;
  RMuint32 mode;
  if (inst->standard == TunerMode_Analog_NTSC) {
    ifHz = kAnalogIf;
    aux = frequency <= kAuxLowTop ? kAuxAnalogLow : kAuxAnalogHigh;
    mode = NXT_START_ANALOG;
  } else if (Digital(inst->standard)) {
    ifHz = kDigitalIf;
    aux = kAuxDigital;
    mode = NXT_START_DIGITAL;
  } else {
    return TUNER_INVALID_ARGUMENT;
  }
  // The input, standard and frequency are checked before this, so a refused call does not stop a
  // running acquisition. From here on, a failure leaves the acquisition stopped.
  if (NxtStop(inst, NXT_STOP_ACQUISITION) != 0) return RM_ERROR;
  // The lowest digital channel gives (55250000 + 44000000) / 62500 = 1588, or 0x0634. Remainders
  // are dropped.
  const RMuint32 n = (frequency + ifHz) / TUV1236D_RStable[kTuneStepCode].step;
  // The same divider goes out twice because the last byte depends on the control byte: first the
  // auxiliary byte, then the band.
  if (!WriteTuner(inst, n, kAuxControl, aux) || !WriteTuner(inst, n, kControl, band)) return RM_ERROR;
  if (mode == NXT_START_ANALOG) {
    tuner::SleepMicros(kTunerSettleMicros);
    RMuint8 status = 0;
    if (!Xfer(inst, NXT_IIC_READ, inst->tunerAddress, &status, 1)) return RM_ERROR;
    // The finer step is used only once the tuner reports lock; without lock the 62500 Hz setting
    // stays and the call goes on. At 55250000 Hz the PLL frequency is 101000000, so the divider
    // goes from 1616 to 3232 with the step halved.
    if (status & kLockBit) {
      const RMuint32 fine = (frequency + ifHz) / TUV1236D_RStable[kFineStepCode].step;
      if (!WriteTuner(inst, fine, kFineControl, band)) return RM_ERROR;
    }
  }
  // Set before the start because the tuner is already on this frequency, even if NxtStart then
  // fails.
  inst->currentFrequency = frequency;
  RMuint32 started = 0;
  return NxtStart(inst, mode, &started) == 0 ? RM_OK : RM_ERROR;
}

// Needs the tuner address from FindTuner and the demodulator address from SetupStandard, so the
// instance must have been initialised for the analogue standard.
RMstatus tuv1236d_GetAnalogSignalStatus(STunerInstance* inst, RMuint8* lock, RMuint8* status) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && lock != nullptr && status != nullptr, kModule)) {
    return TUNER_INVALID_ARGUMENT;
  }
  RMuint8 t = 0;
  RMuint8 d = 0;
  tuner::SleepMicros(kTunerSettleMicros);
  if (!Xfer(inst, NXT_IIC_READ, inst->tunerAddress, &t, 1)) return RM_ERROR;
  tuner::SleepMicros(kAfcSettleMicros);
  if (!Xfer(inst, NXT_IIC_READ, inst->ifDemodAddress, &d, 1)) return RM_ERROR;
  const RMuint8 nibble = (d >> 1) & 0x0f;
  // Nibbles 13, 14 and 15 stand for -3, -2 and -1, so lock accepts 13-15 and 0-2 when both lock
  // bits are set. The status byte keeps the raw nibble and adds 0x20 for an unlocked tuner and
  // 0x10 for an unlocked demodulator.
  const int afc = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
  *status = static_cast<RMuint8>(((t & kLockBit) ? 0 : 0x20) | ((d & kLockBit) ? 0 : 0x10) | nibble);
  *lock = ((t & kLockBit) && (d & kLockBit) && afc >= -3 && afc <= 2) ? 1 : 0;
  return RM_OK;
}

RMstatus tuv1236d_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && value != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // Answered before the standard is looked at, so it works in both modes.
  if (property == ChannelSpacing) return generic_GetData_ChannelSpacing(inst, value);
  if (inst->standard == TunerMode_Analog_NTSC) {
    RMuint8 lock = 0;
    RMuint8 status = 0;
    if (tuv1236d_GetAnalogSignalStatus(inst, &lock, &status) != RM_OK) return RM_ERROR;
    if (property == SignalStatus) {
      *value = lock == 1 ? TunerSignal_Locked : TunerSignal_NoSignal;
    } else if (property == AnalogStatus) {
      *value = status;
    } else {
      return TUNER_INVALID_ARGUMENT;
    }
    return RM_OK;
  }
  // With a standard that is neither analogue nor digital there is no source to read from.
  if (!Digital(inst->standard)) return RM_ERROR;
  if (property == SignalStatus) {
    RMuint32 locked = 0;
    if (NxtGetFatLockStatus(inst, &locked) != 0) return RM_ERROR;
    *value = locked == 1 ? TunerSignal_Locked : TunerSignal_NoSignal;
    return RM_OK;
  }
  if (property == SignalStrength) {
    RMuint32 coarse = 0;
    NxtFatSignalRecord record{};
    if (NxtGetFatSignalStatus(inst, &coarse, &record) != 0) return RM_ERROR;
    // A coarse value of 3 with a fine value of 10 gives (10 + 33) * 100 / 55 = 78. The sum is 64
    // bits wide so that large readings cannot wrap before the cut to 100.
    const std::uint64_t v =
        (static_cast<std::uint64_t>(record.fine) + kStrengthCoarseWeight * static_cast<std::uint64_t>(coarse)) *
        kPercentMax / kStrengthScale;
    *value = v > kPercentMax ? kPercentMax : static_cast<RMuint32>(v);
    return RM_OK;
  }
  return TUNER_INVALID_ARGUMENT;
}

RMstatus tuv1236d_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort, RMuint32* result) {
  return generic_Scan(inst, start, end, abort, result);
}

RMstatus tuv1236d_Close(STunerInstance* inst) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // The core is switched off before the driver is left, as in Undo. Only the result of
  // NxtExitDriver decides what is returned.
  NxtCoreControl(inst, NXT_CORE_OFF);
  return NxtExitDriver(inst) == 0 ? RM_OK : RM_ERROR;
}

}  // extern "C"
