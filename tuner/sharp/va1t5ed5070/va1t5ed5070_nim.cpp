// VA1T5ED5070 NIM adapter: open, the tune steps, the status report and
// the readings for the model driver.
#include <cmath>
#include <cstdio>
#include <cstdint>

#include "tuner_time.h"
#include "va1t5ed5070.h"

namespace {

// Opens the NIM, tunes it and reports the result, using the register layer for the image and the
// readings. A tune loads the saved image, applies the settings to it, runs the control sequence
// with a fresh PLL block, waits, then reads the chip back and prints a report. The settings and
// the PLL block are globals that carry over from one tune to the next, so each tune starts from
// what the last one left. The adapter must be opened before any tune or reading.
constexpr const char* kModule = "sharp/va1t5ed5070/NIM";
RMuint8* const R = tuner_VA1T5ED5070_Register;

// Gives the chip 100 ms between the control sequence and the read-back of its registers.
constexpr std::uint64_t kReadBackMicros = 100000;

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

// Changes the working image only, so it must follow LoadSaved, which would wipe it. The
// acquisition and spectral setters share 0x53 but use separate bits.
void ApplySettings() {
  VA1T5ED5070_set_TpsMode(g_nimTps.mode);
  VA1T5ED5070_set_TpsLpCodeRate(g_nimTps.lpCodeRate);
  VA1T5ED5070_set_TpsHpCodeRate(g_nimTps.hpCodeRate);
  VA1T5ED5070_set_TpsGuard(g_nimTps.guard);
  VA1T5ED5070_set_TpsConstellation(g_nimTps.constellation);
  VA1T5ED5070_set_InputBw(g_nimTps.inputBw);
  VA1T5ED5070_set_SelectLp(g_nimTps.selectLp);
  VA1T5ED5070_set_AcquisitionControl(g_nimTps.acquisition);
  VA1T5ED5070_set_Spectral(g_nimTps.spectral);
}

const char* RateText(RMuint32 v) {
  static const char* const k[] = {"-", "1/2", "2/3", "3/4", "5/6", "7/8"};
  return v <= 5 ? k[v] : "-";
}

void Report(RMuint32 fkHz) {
  const RMuint32 agc = calculate_agc();
  std::printf("AGC: %ld\n", static_cast<long>(agc));
  std::printf("AGC PROGRESS: %ld%%\n", static_cast<long>(agc * 100 / 4095));
  const double ber = calculate_BER();
  if (ber < 1) {
    std::printf("BER: %5.3e\n", ber);
  } else {
    std::printf("BER: -\n");
  }
  // A logarithmic scale: 1e-4 gives (-4 + 10) x 10 = 60%. A rate of 0 is handled apart because its
  // logarithm is minus infinity.
  std::printf("BER PROGRESS: %ld%%\n", ber > 0 ? static_cast<long>((std::log10(ber) + 10) * 10) : 0L);
  const RMuint32 ubc = calculate_rs_ubc();
  std::printf("RS_UBC: %ld\n", static_cast<long>(ubc));
  bool valid = false;
  const double vber = calculate_VBER(&valid);
  // The rate is shown only when the RS_UBC reading is 0 and the period is valid; otherwise a dash
  // is printed.
  if (valid && ubc == 0 && vber < 1) {
    std::printf("VBER: %5.3e\n", vber);
  } else {
    std::printf("VBER: -\n");
  }
  // The order in which these arguments are evaluated is not fixed; that does no harm, as each call
  // fetches the registers it decodes.
  std::printf("Const %ld HP %s LP %s Guard %ld Mode %ld\n", static_cast<long>(VA1T5ED5070_TpsReceivedConst()),
              RateText(VA1T5ED5070_TpsReceivedHpCodeRate()), RateText(VA1T5ED5070_TpsReceivedLpCodeRate()),
              static_cast<long>(VA1T5ED5070_TpsReceivedGuardRatio()),
              static_cast<long>(VA1T5ED5070_TpsReceivedMode()));
  std::printf(" dF : %.3f[MHz]\n", calculate_df() / 1000.0);
  const double snr = calculate_snr() / 8.0;
  const RMuint32 sel = calculate_snr_select();
  if (sel == 0xffff) {
    std::printf(" SNR = %3.1f[dB] : Mean\n", snr);
  } else {
    std::printf(" SNR = %3.1f[dB] : C=%ld\n", snr, static_cast<long>(sel));
  }
  std::printf(VA1T5ED5070_locked() ? "Tuner Locked\n" : "Tuner UnLocked\n");
  // The low three bits of control byte 2 carry the band; any value but 1 and 2 prints as HIGH.
  const RMuint8 band = g_pllBlock[4] & 7;
  std::printf(band == 1 ? " band : LOW\n" : (band == 2 ? " band : MID\n" : " band : HIGH\n"));
  std::printf("%ld kHz: %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", static_cast<long>(fkHz),
              static_cast<long>(g_nimTps.mode), static_cast<long>(g_nimTps.lpCodeRate),
              static_cast<long>(g_nimTps.hpCodeRate), static_cast<long>(g_nimTps.guard),
              static_cast<long>(g_nimTps.constellation), static_cast<long>(g_nimTps.inputBw),
              static_cast<long>(g_nimTps.selectLp), static_cast<long>(g_nimTps.acquisition),
              static_cast<long>(g_nimTps.spectral));
}

}  // namespace

RMuint32 VA1T5ED5070_InputFreq(void) {
  double c = 4793.3;
  if (_link_xtal == 20480000.0 && std::fabs(_if_frequency - 43000.0) < 1) c = 4496.6;
  if (_link_xtal == 20480000.0 && std::fabs(_if_frequency - 4000.0) < 1) c = 4570.0;
  // A negative value in 14-bit two's complement: the default 4793.3 gives 16384 - 3835 = 12549
  // (0x3105).
  return static_cast<RMuint32>(0x4000 - std::lround(c / 20480.0 * 16384));
}

// The PLL block for the frequency, then the control sequence.
void VA1T5ED5070_tuner_set(RMuint32 fkHz, RMuint32 bandwidthCode) {
  // Bit 4 is cleared for codes 2 and 3 and set for 1. Other codes, such as the 8 the TDA6650
  // driver passes, leave it as it was.
  if (bandwidthCode == 2 || bandwidthCode == 3) g_pllBlock[4] = static_cast<RMuint8>(g_pllBlock[4] & ~0x10);
  if (bandwidthCode == 1) g_pllBlock[4] |= 0x10;
  const RMuint32 n = calculate_pll_divider(fkHz, g_pllBlock[3]);
  g_pllBlock[1] = static_cast<RMuint8>((n >> 8) & 0x7f);
  g_pllBlock[2] = static_cast<RMuint8>(n);
  // Must follow the bandwidth edit, since it takes the edited byte as input. A set PLL_MANUAL_FLAG
  // keeps that byte as it is.
  if (!PLL_MANUAL_FLAG) g_pllBlock[4] = VA1T5ED5070_optimize_parameter(fkHz, g_pllBlock[4]);
  VA1T5ED5070_UserControlSequence(n);
}

RMuint32 nim_open_adapter(NimRegisterFn read, NimRegisterFn write) {
  // The hooks come first because the register functions used by the init steps do nothing without
  // them.
  pfRegisterRead = read;
  pfRegisterWrite = write;
  calculate_link_xtal();
  calculate_if();
  calculate_pll_xtal();
  PLL_MANUAL_FLAG = 0;
  va1t5ed5070::LoadSaved();
  // Works back from the divider in the PLL block to a frequency in kHz: n times the step, less the
  // IF. After an earlier tune this is that tune's divider, not the initial one.
  const RMuint32 n = static_cast<RMuint32>(g_pllBlock[1] << 8 | g_pllBlock[2]);
  g_pllBlock[4] = VA1T5ED5070_optimize_parameter(static_cast<RMuint32>((n * calculate_pll_step(g_pllBlock[3])) -
                                                                       _if_frequency),
                                                 g_pllBlock[4]);
  VA1T5ED5070_tuner_init();
  initialize();
  std::printf("%s %d Succesfully inialized TUNER module\n", kModule, __LINE__);
  return 0;
}

RMuint32 nim_freq_tune(RMuint32 mhz, RMuint32 bandwidthCode) {
  const RMuint32 fkHz = mhz * 1000;
  va1t5ed5070::LoadSaved();
  // Seeds 0x53 in both images so a later load keeps it. With acquisition 2, 0x5f becomes 0x1f in
  // the acquisition setter, and spectral code 1 then makes it 0x13.
  if (g_nimTps.acquisition == 1 || g_nimTps.acquisition == 2) {
    const RMuint8 v = g_nimTps.acquisition == 1 ? 0x50 : 0x5f;
    va1t5ed5070::SetSavedReg(0x53, v);
    R[0x53] = v;
  }
  // Has to be stored before ApplySettings, which takes the bandwidth from here.
  g_nimTps.inputBw = bandwidthCode;
  ApplySettings();
  VA1T5ED5070_OFDMParameters();
  VA1T5ED5070_tuner_set(fkHz, bandwidthCode);
  Pause(kReadBackMicros);
  VA1T5ED5070_update();
  // The codes read back replace the requested ones and are applied at the next tune. A code of 0,
  // an unknown value, makes the matching setter clear its field.
  g_nimTps.mode = VA1T5ED5070_TpsGivenMode();
  g_nimTps.lpCodeRate = VA1T5ED5070_TpsGivenLpCodeRate();
  g_nimTps.hpCodeRate = VA1T5ED5070_TpsGivenHpCodeRate();
  g_nimTps.guard = VA1T5ED5070_TpsGivenGuardRatio();
  g_nimTps.constellation = VA1T5ED5070_TpsGivenConst();
  g_nimTps.spectral = VA1T5ED5070_TpsSpectral();
  Report(fkHz);
  return 0;
}

RMuint32 nim_get_signal_locked(void) {
  const bool locked = VA1T5ED5070_locked();
  std::printf(locked ? "Tuner Locked\n" : "Tuner UnLocked\n");
  return locked ? 1 : 0;
}

RMuint32 nim_get_signal_quality(void) {
  if (!VA1T5ED5070_locked()) return 0;
  // The reading is one byte, so 104 gives 50, while 255 would give 122 and is capped at 99.
  const RMuint32 q = calculate_snr() * 100 / 208;
  return q > 99 ? 99 : q;
}

RMuint32 nim_get_signal_level(void) {
  // Scales the AGC to 0-255, then to 0-99, dropping fractions. A higher AGC means a lower level:
  // 3000 gives 186, then 72, then 88. Below 60 the level stays 100, and the lowest result is 61,
  // at 4095.
  const RMuint32 a = static_cast<RMuint32>(calculate_agc() / 4095.0 * 255) * 100 / 256;
  return a < 60 ? 100 : 160 - a;
}

// Leaves the hooks, images and PLL block as they are; the next open installs its hooks over the
// old ones.
RMuint32 nim_close_adapter(void) { return 0; }
