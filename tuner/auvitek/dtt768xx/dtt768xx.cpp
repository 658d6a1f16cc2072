// DTT768XX module: the AU8524 kit sets the channel from the parameter
// record `para1`; the driver keeps the last frequency and channel status.
#include "dtt768xx.h"

#include <cmath>
#include <cstdio>

#include "auvitek_userdef.h"
#include "tunerapi.h"

extern "C" {
RMuint8 bDebugFlags = 0;
}

namespace {

constexpr RMuint32 kHzPerMHz = 1000000;
constexpr double kQualityFull = 40.0;
constexpr RMuint32 kPercentMax = 100;
constexpr RMuint32 kLevelToPercent = 10;

RMuint32 uFreq = 0;
RMuint16 status = 0;
AU_ChannelPara para1;
SGpioI2cBus i2cConfig;
struct llad* pLLAD = nullptr;
struct gbus* pGBus = nullptr;
// Set as the last step of a successful Init and cleared by Close, so an Init that fails part way
// leaves the module free for another attempt.
bool g_open = false;  // the module globals serve one instance

void Banner() {
  std::printf("****************************************************************\n");
  std::printf(" AU8524 ATSC Demodulator Driver Kit, Version 0.01\n");
  std::printf(" Copyright (c) Auvitek International Ltd. All rights reserved.\n");
  std::printf("****************************************************************\n");
}

// Undoes mum_init for Close and for an Init that fails after the bus was opened. It leaves g_open
// to the caller.
void CloseAccess() {
  Auvitek_I2CDeInit();
  mum_exit(pGBus, pLLAD);
  pGBus = nullptr;
  pLLAD = nullptr;
}

// Scales 0 to 40 linearly onto 0 to 100 and cuts off above that: 25.5 gives 2550 / 40 = 63. NaN
// has to be sorted out before the cast, since converting it to an integer is undefined. A failed
// read counts as 0.
RMuint32 Quality() {
  double q = 0.0;
  if (AU_GetATSCSignalQuality(&q) != 0) return 0;
  if (std::isnan(q) || q < 0.0) return 0;
  if (q >= kQualityFull) return kPercentMax;
  return static_cast<RMuint32>(q * 100.0) / static_cast<RMuint32>(kQualityFull);
}

// Ten percent per level step, so 7 gives 70 and anything from 10 up gives 100. The level is
// widened to 32 bits first, so even 65535 * 10 does not wrap.
RMuint32 Strength() {
  RMuint16 level = 0;
  if (AU_GetSignalLevel(&level) != 0) return 0;
  RMuint32 v = static_cast<RMuint32>(level) * kLevelToPercent;
  return v > kPercentMax ? kPercentMax : v;
}

}  // namespace

extern "C" {

RMstatus dtt768xx_Init(STunerInstance* inst, RMuint8 /*reinitialise*/) {
  if (!inst) return TUNER_INVALID_ARGUMENT;
  if (g_open) return RM_ERROR;
  Banner();
  // Only the address of i2cConfig is stored here, so the struct can be filled in further down,
  // once mum_init has delivered pGBus.
  Auvitek_I2CInit(&i2cConfig, inst->demodAddress, inst->tunerAddress2);
  if (bDebugFlags) {
    std::printf("\n [Darmeth]:: Init: \n\t Demodulator address = 0x%x \n\t RF address = 0x%x\n", inst->demodAddress,
                inst->tunerAddress2);
  }
  RMstatus r = mum_init(0, &pLLAD, &pGBus);
  if (r != RM_OK) {
    std::printf("main !mum_init FAILED %d\ncheck your 86xx driver\n", static_cast<int>(r));
    return RM_ERROR;
  }
  i2cConfig = SGpioI2cBus{pGBus, 0x10000, 0, 1, 0x8000, 0};
  // The fields below are set after this call, so nothing it writes to the record can replace them.
  AU_Initialize(&para1);
  para1.reserved = 0;
  para1.inputMode = AU_INPUT_AIR;
  para1.enable = 1;
  para1.setFreq = 1;
  if (inst->standard == TunerMode_Vsb_Parallel) {
    para1.tsMode = AU_TS_PARALLEL;
  } else if (inst->standard == TunerMode_Vsb_Serial) {
    para1.tsMode = AU_TS_SERIAL;
  } else {
    CloseAccess();  // the API frees the instance without a Close
    return RM_ERROR;
  }
  uFreq = 0;
  status = 0;
  g_open = true;
  return RM_OK;
}

RMstatus dtt768xx_SetFrequency(STunerInstance* /*inst*/, RMuint32 frequency, RMuint32* /*params*/) {
  if (!g_open) return RM_ERROR;
  uFreq = frequency;
  // The division is done in integers and drops everything below 1 MHz: 473500000 gives 473.0.
  // uFreq keeps the full value for GetData.
  para1.frequencyMHz = static_cast<double>(frequency / kHzPerMHz);
  if (bDebugFlags) {
    std::printf("\n [Darmeth]:: SetFrequency:");
    std::printf("\n\t Input Mode = %s", para1.inputMode == AU_INPUT_CABLE ? "CABLE_MODE" : "AIR_MODE");
    std::printf(para1.tsMode == AU_TS_PARALLEL ? "\n\t Tuner Mode = PARALLEL" : "\n\t Tuner Mode = SERIAL");
    std::printf("\n\t Set Freq   = %d", para1.setFreq);
    std::printf("\n\t Freq MHz   = %d", static_cast<int>(para1.frequencyMHz));
    std::printf("\n\t TV Format  = TV_VSB\n");
  }
  AU_SetPara(para1);
  // A channel that fails to tune is not an error of this call: the result is kept in status, and
  // the caller learns of it through GetData.
  status = AU_SetChannel();
  AU_Timer();
  return RM_OK;
}

// The signal status is the one kept from the last tuning, not a fresh reading. Quality and
// strength ask the chip only while that status is 0 and are otherwise reported as 0.
RMstatus dtt768xx_GetData(STunerInstance* /*inst*/, RMuint32 property, RMuint32* value) {
  if (!value) return TUNER_INVALID_ARGUMENT;
  switch (property) {
    case TuneFrequency:
      *value = uFreq;
      return RM_OK;
    case SignalStatus:
      *value = status == 0 ? TunerSignal_Locked : TunerSignal_NoSignal;
      return RM_OK;
    case SignalQuality:
      *value = status == 0 ? Quality() : 0;
      return RM_OK;
    case SignalStrength:
      *value = status == 0 ? Strength() : 0;
      return RM_OK;
    default:
      return RM_OK;  // answered without a value
  }
}

RMstatus dtt768xx_Scan(STunerInstance* /*inst*/, RMuint32 /*start*/, RMuint32 /*end*/, RMuint8* /*abort*/,
                       RMuint32* /*result*/) {
  return RM_OK;  // the module does not scan
}

RMstatus dtt768xx_Close(STunerInstance* /*inst*/) {
  // A second Close stops here, so mum_exit runs once for each successful Init.
  if (!g_open) return RM_ERROR;
  CloseAccess();
  g_open = false;
  return RM_OK;
}

}  // extern "C"
