// VA1T5ED5070 NIM adapter: open, the tune steps with the PLL arithmetic
// and the control sequence, readings for the model driver.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "tuner_time.h"
#include "va1t5ed5070.h"

namespace {

constexpr const char* kModule = "sharp/va1t5ed5070/NIM";
RMuint8* const R = tuner_VA1T5ED5070_Register;

struct ChargePump {
  RMuint32 below;  // kHz
  RMuint8 band;
  RMuint8 code;
};
const ChargePump kChargePump[] = {{147000, 1, 2}, {240000, 2, 1}, {310000, 2, 2}, {380000, 2, 3},
                                  {430000, 2, 4}, {578000, 4, 4}, {650000, 4, 5}, {0xffffffffu, 4, 6}};

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

void Write2(RMuint8 reg) { LINK_setdata_2byte(reg, R[reg], R[reg + 1]); }

void WriteTps() {
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, 0x51, &R[0x51], 5);
}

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

// Reads the register and writes the new value.
void Replace(RMuint8 reg, RMuint8 value) {
  LINK_getdata(reg);
  LINK_setdata(reg, value);
}

bool InputBw8000() { return calculate_input_bw(static_cast<RMuint32>(R[0x54] << 8 | R[0x55])) == 8000; }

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
  std::printf("BER PROGRESS: %ld%%\n", ber > 0 ? static_cast<long>((std::log10(ber) + 10) * 10) : 0L);
  const RMuint32 ubc = calculate_rs_ubc();
  std::printf("RS_UBC: %ld\n", static_cast<long>(ubc));
  bool valid = false;
  const double vber = calculate_VBER(&valid);
  if (valid && ubc == 0 && vber < 1) {
    std::printf("VBER: %5.3e\n", vber);
  } else {
    std::printf("VBER: -\n");
  }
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

double calculate_pll_step(RMuint8 control1) {
  static const double kRatios[5] = {64, 28, 24, 80, 32};
  const unsigned r = control1 & 7;
  return _pll_xtal / (r < 5 ? kRatios[r] : 1) + 0.0005;
}

RMuint32 calculate_pll_divider(double fkHz, RMuint8 control1) {
  return static_cast<RMuint32>(std::lround((fkHz + _if_frequency) / calculate_pll_step(control1)));
}

// Charge pump and band by frequency; bit 4 for an 8000 kHz input bandwidth.
RMuint8 VA1T5ED5070_optimize_parameter(RMuint32 fkHz, RMuint8 control2) {
  const ChargePump* cp = kChargePump;
  while (fkHz >= cp->below) ++cp;
  RMuint8 c = static_cast<RMuint8>(cp->code << 5 | (control2 & 0x18) | cp->band);
  c = static_cast<RMuint8>(c & ~0x10);
  if (InputBw8000()) c |= 0x10;
  return c;
}

RMuint32 VA1T5ED5070_InputFreq(void) {
  double c = 4793.3;
  if (_link_xtal == 20480000.0 && std::fabs(_if_frequency - 43000.0) < 1) c = 4496.6;
  if (_link_xtal == 20480000.0 && std::fabs(_if_frequency - 4000.0) < 1) c = 4570.0;
  return static_cast<RMuint32>(0x4000 - std::lround(c / 20480.0 * 16384));
}

void VA1T5ED5070_tuner_init(void) {
  LINK_setdata(0x89, 0x20);
  LINK_setdata(0x8a, 0x08);
  LINK_setdata(0x8a, 0x2f);
  LINK_setdata(0x89, 0x30);
  Pause(1000);
  const RMuint8 seq[][2] = {{0x50, 0x80}, {0x8e, 0x40}, {0x68, 0x19}, {0x58, 0xc2}, {0x59, 0x0b},
                            {0x5a, 0xf5}, {0x5b, 0x80}, {0x5c, 0x94}, {0x5d, 0x01}};
  for (const auto& s : seq) LINK_setdata(s[0], s[1]);
  Pause(10000);
  LINK_setdata(0x56, 0x31);
  LINK_setdata(0x57, 0x06);
  LINK_setdata(0x7d, R[0x7d]);
}

void initialize(void) {
  static const RMuint8 kRegs[] = {0x5e, 0x65, 0x66, 0x71, 0x72, 0x73, 0x74, 0x76,
                                  0x77, 0x78, 0x7b, 0x7e, 0x93, 0xb5, 0x79, 0x7a};
  for (RMuint8 r : kRegs) LINK_setdata(r, R[r]);
}

void murvin_tuner_status(void) {
  std::printf("TPS stauts 0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X\n", LINK_getdata(0x20), LINK_getdata(0x21),
              LINK_getdata(0x1e), LINK_getdata(0x1f), LINK_getdata(0x51), LINK_getdata(0x52));
}

void VA1T5ED5070_UserControlSequence(RMuint32 n) {
  LINK_setdata(0x89, InputBw8000() ? 0x30 : 0x38);
  LINK_setdata(0x8a, R[0x8a]);
  Pause(1000);
  LINK_setdata(0x8e, 0x40);
  RMuint8 agcTarget[10] = {0x28, 0xa0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x40, 0x00};
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, 0x67, agcTarget, 10);
  LINK_setdata(0x53, static_cast<RMuint8>((R[0x53] & 0x0f) | 0xf0));
  WriteTps();
  const RMuint32 w = VA1T5ED5070_InputFreq();
  LINK_setdata_2byte(0x56, static_cast<RMuint8>(w >> 8), static_cast<RMuint8>(w));
  LINK_setdata(0x58, g_pllBlock[0]);
  R[0x59] = R[0x80] = static_cast<RMuint8>((n >> 8) & 0x7f);
  R[0x5a] = R[0x81] = static_cast<RMuint8>(n);
  R[0x5b] = g_pllBlock[3];
  R[0x5c] = g_pllBlock[4];
  for (RMuint8 reg : {0x59, 0x5a, 0x80, 0x81, 0x5b, 0x5c}) LINK_setdata(reg, R[reg]);
  Write2(0x5b);
  Write2(0x59);
  Write2(0x80);
  Write2(0x54);
  LINK_setdata(0x8c, 0x8f);
  LINK_setdata(0x75, 0x31);
  Replace(0x51, 0x40);
  Replace(0x52, 0x89);
  Replace(0x53, R[0x53]);
  Replace(0x7b, 0x03);
  LINK_setdata(0x5d, 0x04);
  Pause(10000);
  murvin_tuner_status();
}

RMuint32 nim_open_adapter(NimRegisterFn read, NimRegisterFn write) {
  pfRegisterRead = read;
  pfRegisterWrite = write;
  _link_xtal = 20480000.0;
  _if_frequency = 36166.66;
  _pll_xtal = 4000.0;
  PLL_MANUAL_FLAG = 0;
  va1t5ed5070::LoadSaved();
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
  if (g_nimTps.acquisition == 1 || g_nimTps.acquisition == 2) {
    const RMuint8 v = g_nimTps.acquisition == 1 ? 0x50 : 0x5f;
    va1t5ed5070::SetSavedReg(0x53, v);
    R[0x53] = v;
  }
  g_nimTps.inputBw = bandwidthCode;
  ApplySettings();
  WriteTps();
  if (bandwidthCode == 2 || bandwidthCode == 3) g_pllBlock[4] = static_cast<RMuint8>(g_pllBlock[4] & ~0x10);
  if (bandwidthCode == 1) g_pllBlock[4] |= 0x10;
  const RMuint32 n = calculate_pll_divider(fkHz, g_pllBlock[3]);
  g_pllBlock[1] = static_cast<RMuint8>((n >> 8) & 0x7f);
  g_pllBlock[2] = static_cast<RMuint8>(n);
  if (!PLL_MANUAL_FLAG) g_pllBlock[4] = VA1T5ED5070_optimize_parameter(fkHz, g_pllBlock[4]);
  VA1T5ED5070_UserControlSequence(n);
  Pause(100000);
  VA1T5ED5070_update();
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
  const RMuint32 q = calculate_snr() * 100 / 208;
  return q > 99 ? 99 : q;
}

RMuint32 nim_get_signal_level(void) {
  const RMuint32 a = static_cast<RMuint32>(calculate_agc() / 4095.0 * 255) * 100 / 256;
  return a < 60 ? 100 : 160 - a;
}

RMuint32 nim_close_adapter(void) { return 0; }
