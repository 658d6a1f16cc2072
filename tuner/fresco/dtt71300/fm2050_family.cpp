// Init, SetFrequency, GetData and Close of the FM2050 modules: the kit
// instance, the firmware, the PLL through the demodulator's host I2C, lock
// and SNR figures.
#include "fm2050_family.h"

#include <cstdio>

#include "tuner_time.h"
#include "tunerapi.h"

namespace fm2050 {

namespace {

// Brings up, tunes and reads one FM2050 demodulator through the Fm_* kit. Init opens the device
// access, fills the bus description, opens the kit instance and loads the firmware; SetFrequency
// tunes and ends in Report, which refreshes the lock flag kept in Driver. GetData answers from
// that stored flag and reads only the SNR from the device. g_familyOwner admits one Driver at a
// time, so Close has to run before another member can pass Init.
constexpr RMuint32 kChipId = FM2050_CHIP_ID_FIRST;
constexpr RMuint32 kAgcReference = 20480;
constexpr RMuint32 kAgcTime = 20;
constexpr RMuint32 kTunerAddress = 0xc2;
constexpr RMuint32 kTunerFlags = 3;
constexpr RMuint32 kIfHz = 36000000;
constexpr RMuint32 kBandwidth = 8000000;
constexpr RMuint32 kDemodMode = 2;
constexpr std::uint64_t kDemodSettleMicros = 500000;
constexpr RMuint16 kRegMicroReserve = 0x620;
constexpr RMstatus kInitFailed = static_cast<RMstatus>(1);
constexpr double kBerUnit = 1.0 / 16777216.0;  // 2^-24
constexpr RMuint32 kPercentMax = 100;
// Highest SNR that still divides to 100: 302 / 3 is 100, while 303 / 3 would give 101 percent.
constexpr RMuint32 kStrengthTop = 302;

// Pointer and size belong together and are changed together by SetFirmware; Init reads both when
// it loads.
const RMuint8* g_image = FM2050_Firmware.bytes;
RMuint32 g_imageSize = FM2050_FIRMWARE_SIZE;

// Set while one member of the family holds the port layer.
const Driver* g_familyOwner = nullptr;

void Banner() {
  std::printf("****************************************************************\n");
  std::printf(" FM2050 DVB-T Demodulator Driver Kit, Version 0.01\n");
  std::printf(" Copyright (c) Fresco Microchip Inc. All rights reserved.\n");
  std::printf("****************************************************************\n");
}

// A kit result of 0 means success. Callers preset or clear their variable, so a failed read ends
// in a defined value.
bool Get(const Driver* d, RMuint32 parameter, RMuint32* values) {
  return Fm_Parameter_Get(d->kit, parameter, values) == 0;
}

// Accepts a driver whose kit never opened, which happens on Init's failure path.
void CloseKit(Driver* d) {
  if (d->kit) Fm_Demod_Close(d->kit);
  d->kit = nullptr;
}

// Both callers run CloseKit first, while the bus that carries the kit's traffic is still open.
void CloseAccess(Driver* d) {
  Fresco_I2CDeInit();
  mum_exit(d->pGBus, d->pLLAD);
  d->pGBus = nullptr;
  d->pLLAD = nullptr;
}

// SNR figure as read, negative values as 0.
RMuint32 Snr(const Driver* d) {
  RMuint32 v = 0;
  if (!Get(d, FM_PARM_SNR, &v)) v = 0;
  std::printf("SNR =   %ld\n\r", static_cast<long>(static_cast<RMint32>(v)));
  // The word is signed: without this test -1 would count as 4294967295 and show as 100 percent
  // quality and strength.
  return static_cast<RMint32>(v) < 0 ? 0 : v;
}

// Piecewise scale without gaps or steps back: 49 gives 49, 50 gives 50, 199 gives 149 / 6 + 50 =
// 74, 200 gives 75, 249 gives 49 / 2 + 75 = 99, and from 250 on it stays at 100.
RMuint32 QualityOf(RMuint32 v) {
  if (v <= 49) return v;
  if (v <= 199) return (v - 50) / 6 + 50;
  if (v <= 249) return (v - 200) / 2 + 75;
  return kPercentMax;
}

// More than a printout: after Init has cleared d->locked, this is where it gets its value, so
// dropping the call would freeze GetData's answers.
void Report(Driver* d) {
  std::printf("Parameter               Value\n\r");
  std::printf("-------------------     --------------------\n\r");
  RMuint32 frq[FM2050_VID_FRQ_WORDS] = {};
  if (Get(d, FM_PARM_VID_FRQ, frq)) {
    // Label i names word i of the parameter, so both must keep the same order.
    static const char* const kLines[FM2050_VID_FRQ_WORDS] = {
        "               FR1 =   %ld\n\r", "               FR2 =   %ld\n\r", "     inp_frequency =   %ld\n\r",
        "          PF1_tinc =   %ld\n\r", "          PF2_tinc =   %ld\n\r", "      FR1_delta_ph =   %ld\n\r",
        "      FR2_delta_ph =   %ld\n\r"};
    std::printf(" FM_PARM_VID_FRQ\n\r");
    for (RMuint32 i = 0; i < FM2050_VID_FRQ_WORDS; ++i) {
      std::printf(kLines[i], static_cast<long>(static_cast<RMint32>(frq[i])));
    }
  }
  RMuint32 v = 0;
  if (Get(d, FM_PARM_VID_BNDW, &v)) std::printf(" FM_PARM_VID_BNDW      %ld\n\r", static_cast<long>(v));
  // Cleared so that the bandwidth just read cannot stand in for the status if the next read fails;
  // anything but exactly 1 counts as unlocked.
  v = 0;
  Get(d, FM_PARM_STATUS, &v);
  d->locked = v == 1 ? 1 : 0;
  std::printf("           status      %s\n\r", d->locked ? "locked" : "unlocked");
  // The raw figure counts in steps of 2^-24: 16777 prints as about 1.0e-3.
  if (Get(d, FM_PARM_BER, &v)) std::printf(" -----> BER Current = %e  \n", static_cast<double>(v) * kBerUnit);
}

}  // namespace

// A null image restores the built-in one and ignores size. The bytes are not copied, so the
// caller's buffer must stay valid until Init has loaded it.
void SetFirmware(const RMuint8* image, RMuint32 size) {
  g_image = image ? image : FM2050_Firmware.bytes;
  g_imageSize = image ? size : FM2050_FIRMWARE_SIZE;
}

RMstatus Init(Driver* d, STunerInstance* inst) {
  if (!d || !inst) return TUNER_INVALID_ARGUMENT;
  if (g_familyOwner) return RM_ERROR;  // the port layer drives one device at a time
  Fresco_I2CInit(&d->bus, inst->demodAddress, inst->tunerAddress2);
  RMstatus r = mum_init(0, &d->pLLAD, &d->pGBus);
  if (r != RM_OK) {
    std::printf("main !mum_init FAILED %d\ncheck your 86xx driver\n", static_cast<int>(r));
    return RM_ERROR;
  }
  // Filled once mum_init has supplied the gbus and before the first kit call, which needs it. SCL
  // is pin 0 and SDA pin 1; timing 0x8000 means no extra delay and a stretch limit of 0x80 = 128.
  d->bus = SGpioI2cBus{d->pGBus, 0x10000, 0, 1, 0x8000, 0};
  d->kit = nullptr;
  if (Fm_Demod_Open(kChipId, d->config, FM2050_CONFIG_BYTES, &d->kit) != 0) {
    // Not final yet: with a null kit the parameter read below returns 2, answers stays 0, and Init
    // closes the access and returns kInitFailed.
    d->kit = nullptr;
    std::printf("WARNING: Fresco firmware failed to open demodulator instance!\n\r");
  } else {
    Fm_Parameter_Set(d->kit, FM_PARM_AGC_REFERENCE, &kAgcReference, 0);
    Fm_Parameter_Set(d->kit, FM_PARM_AGC_TIME, &kAgcTime, 0);
  }
  // Built after the kit is opened, because the record carries the kit pointer.
  d->tuner = FmTunerRecord{0, kTunerAddress, 0, d->kit, 0, 0, 0, kTunerFlags};
  Fm_Tuner_Open(&d->tuner);
  d->locked = 0;

  RMuint32 answers = 0;
  if (!Get(d, FM_PARM_DEVICE_ANSWERS, &answers)) answers = 0;
  if (answers == 0) {
    std::printf("CRITICAL ERROR: Fresco device is not responding!!!\n\r");
    CloseKit(d);
    CloseAccess(d);
    return kInitFailed;
  }
  std::printf("Firmware download start...\n\r");
  Fm_Firmware_Load(d->kit, g_image, g_imageSize);
  std::printf("Firmware download complete!\n\r");
  RMuint32 reserve = 0;
  Fm_Register_Set(d->kit, kRegMicroReserve, 1, 0);
  Fm_Register_Get(d->kit, kRegMicroReserve, 1, &reserve);
  std::printf("\n-->MICRORESERVE = 0x%lx\n", static_cast<unsigned long>(reserve));
  RMuint32 running = 0;
  bool read = Get(d, FM_PARM_MICRO_RUNNING, &running);
  // A micro that does not report itself running costs only a warning; Init still succeeds.
  if (running == 0) {
    std::printf("WARNING: Fresco firmware might not be loaded properly!\n\r");
  } else if (read && running == 1) {
    std::printf("Micro is running!!!\n\r");
  }
  // Set only on full success, so after a failed Init both SetFrequency and Close refuse the
  // driver.
  d->open = true;
  g_familyOwner = d;
  return RM_OK;
}

// RM_OK means the tune sequence ran, not that a signal was found; the caller asks GetData for
// SignalStatus.
RMstatus SetFrequency(Driver* d, STunerInstance* /*inst*/, RMuint32 frequency) {
  if (!d || !d->open) return RM_ERROR;
  Banner();
  Fm_Parameter_Set(d->kit, FM_PARM_VID_BNDW, &kBandwidth, 0);
  d->tuner.frequency = frequency;
  d->tuner.ifHz = kIfHz;
  Fm_Tuner_Tune(&d->tuner);
  Fm_Demodulate(d->kit, kDemodMode, 0, 0);
  // Gives the demodulator a nominal half second before Report takes the lock state that GetData
  // serves until the next tune.
  tuner::SleepMicros(kDemodSettleMicros);
  Report(d);
  return RM_OK;
}

RMstatus GetData(Driver* d, STunerInstance* /*inst*/, RMuint32 property, RMuint32* value) {
  if (!d || !value) return TUNER_INVALID_ARGUMENT;
  switch (property) {
    case TuneFrequency:
      *value = d->tuner.frequency;
      return RM_OK;
    case SignalStatus:
      *value = d->locked == 1 ? TunerSignal_Locked : TunerSignal_NoSignal;
      return RM_OK;
    case SignalQuality:
      *value = d->locked == 1 ? QualityOf(Snr(d)) : 0;
      return RM_OK;
    case SignalStrength: {
      if (d->locked != 1) {
        *value = 0;
        return RM_OK;
      }
      // Same SNR as for quality on a plain scale: 120 gives strength 40, but quality 70 / 6 + 50 =
      // 61.
      RMuint32 v = Snr(d);
      *value = v > kStrengthTop ? kPercentMax : v / 3;
      return RM_OK;
    }
    default:
      return RM_OK;  // answered without a value
  }
}

RMstatus Close(Driver* d, STunerInstance* /*inst*/) {
  if (!d || !d->open) return RM_ERROR;
  CloseKit(d);
  CloseAccess(d);
  d->open = false;
  if (g_familyOwner == d) g_familyOwner = nullptr;
  return RM_OK;
}

}  // namespace fm2050
