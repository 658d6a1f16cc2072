// Stand-in for the AU8524 driver kit: channel parameters, the PLL
// programmed through the port layer, the lock poll, quality and level.
// Registers as the simulated AU8524 answers them (sim/sim_llad_kits.h).
#include <cstring>

#include "au8524.h"
#include "kit_internal.h"

namespace {

using tunerkits::kAu8524;

// Drives the simulated demodulator and its tuner through the Auvitek port functions. AU_SetPara
// stores the channel parameters in g_para, and AU_SetChannel turns the stored frequency into PLL
// bytes, starts an acquisition and polls for lock, so the parameters must be set first. Quality
// and level are read from registers, after which a scripted value may replace them. Most calls can
// be made to fail by name through the shared fail list.
enum : RMuint16 {
  kRegChipId = 0x0000,
  kRegReset = 0x0010,
  kRegAcquisition = 0x0020,
  kRegLock = 0x0030,
  kRegSnrHigh = 0x0031,
  kRegSnrLow = 0x0032,
  kRegLevel = 0x0033,
};
constexpr RMuint8 kChipId = 0x24;
constexpr RMuint32 kStepHz = 62500;
constexpr RMuint32 kIfHz = 44000000;
constexpr RMuint8 kControl = 0xce;
constexpr RMuint32 kLowBandTopMHz = 160;
constexpr RMuint32 kMidBandTopMHz = 442;
constexpr int kLockPolls = 10;
constexpr RMuint32 kLockPollMs = 10;
// Equal to kFailed, so a caller sees the same 1 for a missed lock and for a refused channel.
constexpr RMuint16 kNotLocked = 1;
constexpr RMuint16 kFailed = 1;

// Starts zeroed, so AU_SetChannel before any AU_SetPara finds frequency 0 and fails.
AU_ChannelPara g_para;

RMuint8 Band(RMuint32 mhz) {
  if (mhz < kLowBandTopMHz) return 0x01;
  if (mhz < kMidBandTopMHz) return 0x02;
  return 0x04;
}

}  // namespace

extern "C" {

RMuint16 AU_Initialize(AU_ChannelPara* para) {
  tunerkits::Log(kAu8524, "AU_Initialize");
  if (!para || tunerkits::ShouldFail("AU_Initialize")) return kFailed;
  std::memset(para, 0, sizeof *para);
  para->kit2[0] = 0x5a;  // the kit's own defaults
  para->kit24[0] = 0x08;
  Auvitek_ResetChip();
  RMuint8 id = 0;
  // The ID is read only if the reset write succeeded.
  if (Auvitek_WriteReg(kRegReset, 1) || Auvitek_ReadReg(kRegChipId, &id)) return AU_BUS_FAILURE;
  if (id != kChipId) return kFailed;
  return 0;
}

RMuint16 AU_SetPara(AU_ChannelPara para) {
  tunerkits::Log(kAu8524, "AU_SetPara %u %u %u %u %.0f", para.inputMode, para.enable, para.tsMode, para.setFreq,
                 para.frequencyMHz);
  if (tunerkits::ShouldFail("AU_SetPara")) return kFailed;
  g_para = para;
  return 0;
}

RMuint16 AU_SetChannel(void) {
  tunerkits::Log(kAu8524, "AU_SetChannel");
  if (tunerkits::ShouldFail("AU_SetChannel")) return kFailed;
  double mhz = g_para.frequencyMHz;
  // Written as a negation so that NaN is refused too. The 1000 MHz limit keeps the sum below
  // within 32 bits and the divider within 15 bits.
  if (!(mhz > 0.0) || mhz > 1000.0) return kFailed;
  RMuint32 whole = static_cast<RMuint32>(mhz);
  // The divider counts 62.5 kHz steps of channel plus IF. For 473 MHz, 517000000 / 62500 = 8272 or
  // 0x2050, sent as high byte 0x20 and low byte 0x50.
  RMuint32 n = (whole * 1000000u + kIfHz) / kStepHz;
  const RMuint8 bytes[3] = {static_cast<RMuint8>(n & 0xff), kControl, Band(whole)};
  if (Auvitek_WriteTuner(nullptr, static_cast<RMuint16>((n >> 8) & 0x7f), bytes, 3)) return AU_BUS_FAILURE;
  if (Auvitek_WriteReg(kRegAcquisition, 1)) return AU_BUS_FAILURE;
  // Ten reads with 10 ms after each give the lock about 100 ms to appear.
  for (int i = 0; i < kLockPolls; ++i) {
    RMuint8 lock = 0;
    if (Auvitek_ReadReg(kRegLock, &lock)) return AU_BUS_FAILURE;
    if (lock & 1) return 0;
    Auvitek_TimeDelay(kLockPollMs);
  }
  return kNotLocked;
}

RMuint16 AU_Timer(void) {
  tunerkits::Log(kAu8524, "AU_Timer");
  RMuint8 lock = 0;
  return Auvitek_ReadReg(kRegLock, &lock);
}

RMuint16 AU_GetATSCSignalQuality(double* snr) {
  tunerkits::Log(kAu8524, "AU_GetATSCSignalQuality");
  if (!snr || tunerkits::ShouldFail("AU_GetATSCSignalQuality")) return kFailed;
  RMuint8 hi = 0;
  RMuint8 lo = 0;
  // The two bytes form a count of tenths: 0x01 and 0x2c make 300, which is 30.0.
  if (Auvitek_ReadReg(kRegSnrHigh, &hi) || Auvitek_ReadReg(kRegSnrLow, &lo)) return AU_BUS_FAILURE;
  *snr = static_cast<double>((hi << 8) | lo) / 10.0;
  tunerkits::ScriptDouble("au_quality", snr);
  return 0;
}

RMuint16 AU_GetSignalLevel(RMuint16* level) {
  tunerkits::Log(kAu8524, "AU_GetSignalLevel");
  if (!level || tunerkits::ShouldFail("AU_GetSignalLevel")) return kFailed;
  RMuint8 v = 0;
  if (Auvitek_ReadReg(kRegLevel, &v)) return AU_BUS_FAILURE;
  RMuint32 scripted = v;
  // Applied after the register read, so a bus failure is still reported when a level is scripted.
  tunerkits::ScriptU32("au_level", &scripted);
  *level = static_cast<RMuint16>(scripted);
  return 0;
}

}  // extern "C"
