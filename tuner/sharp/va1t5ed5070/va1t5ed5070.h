// The VA1T5ED5070 NIM: the register layer over a 256-byte image of the
// demodulator ("LINK" at 0x1e), its TPS codec and readings, and the NIM
// adapter that tunes the TDA6650 PLL through the demodulator.
#pragma once

#include "rmdef.h"

typedef RMuint32 (*NimRegisterFn)(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count);

constexpr RMuint8 kLinkAddress = 0x1e;
constexpr int kImageSize = 256;  // indexed up to 0xff

extern RMuint8 tuner_VA1T5ED5070_Register[kImageSize];
extern double _link_xtal;
extern double _if_frequency;
extern double _pll_xtal;
extern RMuint32 PLL_MANUAL_FLAG;
extern NimRegisterFn pfRegisterRead;
extern NimRegisterFn pfRegisterWrite;

// The nine settings applied at each tune (codes of the TPS table).
struct NimTps {
  RMuint32 mode, lpCodeRate, hpCodeRate, guard, constellation, inputBw, selectLp, acquisition, spectral;
};
extern NimTps g_nimTps;
// The PLL parameter block: address, divider high and low, control 1 and 2.
extern RMuint8 g_pllBlock[5];

namespace va1t5ed5070 {
// Working image <-> saved image.
void LoadSaved();
void SetSavedReg(RMuint8 reg, RMuint8 value);
void ResetImages();
// The image's input bandwidth word is 8000 kHz.
bool InputBw8000();
}  // namespace va1t5ed5070

void LINK_setdata(RMuint8 reg, RMuint8 value);
void LINK_setdata_2byte(RMuint8 reg, RMuint8 high, RMuint8 low);
RMuint8 LINK_getdata(RMuint8 reg);

// Readings (each reads the chip into the image).
RMuint32 calculate_sync_status(void);
bool VA1T5ED5070_locked(void);
RMuint32 calculate_agc(void);
RMuint32 calculate_snr(void);
RMuint32 calculate_snr_select(void);
double calculate_BER(void);
double calculate_VBER(bool* valid);
RMuint32 calculate_rs_ubc(void);
double calculate_df(void);
RMuint32 VA1T5ED5070_TpsGivenConst(void);
RMuint32 VA1T5ED5070_TpsGivenHpCodeRate(void);
RMuint32 VA1T5ED5070_TpsGivenLpCodeRate(void);
RMuint32 VA1T5ED5070_TpsGivenGuardRatio(void);
RMuint32 VA1T5ED5070_TpsGivenMode(void);
RMuint32 VA1T5ED5070_TpsReceivedConst(void);
RMuint32 VA1T5ED5070_TpsReceivedHpCodeRate(void);
RMuint32 VA1T5ED5070_TpsReceivedLpCodeRate(void);
RMuint32 VA1T5ED5070_TpsReceivedGuardRatio(void);
RMuint32 VA1T5ED5070_TpsReceivedMode(void);
RMuint32 VA1T5ED5070_TpsGivenSelectLP(void);
RMuint32 VA1T5ED5070_TpsSpectral(void);
RMuint32 VA1T5ED5070_AcquisitionControl(void);
RMuint32 VA1T5ED5070_InputBw(void);
void VA1T5ED5070_update(void);
// The Viterbi error count 0x0d-0x0f and period 0x7c-0x7d.
void VA1T5ED5070_update_vber(void);

// Image setters (no chip access): each clears its field first.
void VA1T5ED5070_set_TpsMode(RMuint32 v);
void VA1T5ED5070_set_TpsLpCodeRate(RMuint32 v);
void VA1T5ED5070_set_TpsHpCodeRate(RMuint32 v);
void VA1T5ED5070_set_TpsGuard(RMuint32 v);
void VA1T5ED5070_set_TpsConstellation(RMuint32 v);
void VA1T5ED5070_set_InputBw(RMuint32 code);
void VA1T5ED5070_set_SelectLp(RMuint32 v);
void VA1T5ED5070_set_AcquisitionControl(RMuint32 v);
void VA1T5ED5070_set_Spectral(RMuint32 v);

// Arithmetic. The three constants set their global and answer it.
double calculate_link_xtal(void);  // Hz
double calculate_if(void);         // kHz
double calculate_pll_xtal(void);   // kHz
RMuint32 calculate_pll_divider(double fkHz, RMuint8 control1);
double calculate_pll_step(RMuint8 control1);
RMuint32 calculate_pll_band(RMuint32 fkHz);   // 1 low, 2 mid, 4 high
RMuint32 calculate_pll_ic(RMuint32 fkHz);     // charge-pump current, uA
RMuint32 calculate_uv_cp(RMuint32 microAmps);  // its code in control byte 2
RMuint32 calculate_input_bw(RMuint32 word);
RMuint32 VA1T5ED5070_InputFreq(void);
RMuint8 VA1T5ED5070_optimize_parameter(RMuint32 fkHz, RMuint8 control2);

// Sequences and their steps.
void VA1T5ED5070_tuner_init(void);
void initialize(void);
void VA1T5ED5070_tuner_set(RMuint32 fkHz, RMuint32 bandwidthCode);
void VA1T5ED5070_UserControlSequence(RMuint32 n);
void VA1T5ED5070_ClockCtl_Config(void);
void VA1T5ED5070_InitializeAdc(void);
void VA1T5ED5070_AGCTargetCtl(void);
void VA1T5ED5070_ACQ_Auto(void);
void VA1T5ED5070_OFDMParameters(void);
void VA1T5ED5070_TunerAddr(void);
void VA1T5ED5070_InputStart(RMuint32 n);
void VA1T5ED5070_InputCont_TA1(void);
void VA1T5ED5070_InputCont_TA0(void);
void VA1T5ED5070_TunerGo(void);
void VA1T5ED5070_soft_reset(void);
void VA1T5ED5070_soft_reset_part(void);
RMuint32 VA1T5ED5070_tun_test(void);
void murvin_tuner_status(void);
void show_interrupt(void);

// NIM adapter.
RMuint32 nim_open_adapter(NimRegisterFn read, NimRegisterFn write);
RMuint32 nim_freq_tune(RMuint32 mhz, RMuint32 bandwidthCode);
RMuint32 nim_get_signal_locked(void);
RMuint32 nim_get_signal_level(void);
RMuint32 nim_get_signal_quality(void);
RMuint32 nim_close_adapter(void);
