// TDA6650 model driver over the VA1T5ED5070 NIM: register hooks on the
// instance's bus, tuning in whole MHz, lock and level readings.
#include "tda6650.h"

#include <cstdio>

#include "tu1216.h"
#include "tuner_assert.h"
#include "tunerapi.h"
#include "word_bus.h"
#include "../../va1t5ed5070/va1t5ed5070.h"

namespace {

// Connects the tuner API to the NIM adapter, which does the actual tuning and measuring. Init
// claims the single NIM image, resets it and hands the adapter two register hooks; Close releases
// the claim. The hooks find their bus through a global, so the entry points that reach the chip
// first point it at their own instance.
constexpr const char* kModule = "sharp/src/tda6650";
constexpr RMuint32 kLowest = 146000000;
constexpr RMuint32 kHighest = 862000000;
constexpr RMuint32 kStep = 8;
// VA1T5ED5070_set_InputBw has no case for 8 and falls to its default, 9142.857 kHz, which reads
// back as an 8000 kHz bandwidth.
constexpr RMuint32 kBandwidthCode = 8;
bool g_open = false;  // one NIM image: one module at a time

}  // namespace

extern "C" {

RMuint32 tda6650_register_read(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count) {
  // The hook signature has no instance argument, so the bus must already be in g_pI2cContext when
  // the NIM layer calls.
  return tuner::RegisterHookRead(g_pI2cContext, address, reg, buffer, count, &g_uI2cErrors, kModule, 93);
}

RMuint32 tda6650_register_write(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count) {
  return tuner::RegisterHookWrite(g_pI2cContext, address, reg, buffer, count, &g_uI2cErrors, kModule, 56);
}

RMstatus tda6650_Init(STunerInstance* inst, RMuint8) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (g_open) return RM_ERROR;  // the one NIM image is in use
  g_pI2cContext = inst->bus;
  // Must come before nim_open_adapter, which copies the saved image into the working one.
  va1t5ed5070::ResetImages();
  nim_open_adapter(tda6650_register_read, tda6650_register_write);
  inst->defaultStep = kStep;
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  g_open = true;
  return RM_OK;
}

RMstatus tda6650_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32*) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  std::fprintf(stderr, "------Set Frequency Hz: %ld\n", static_cast<long>(frequency));
  std::fprintf(stderr, "------Set Frequency Mhz: %ld\n", static_cast<long>(frequency / 1000000));
  // The division drops the part below 1 MHz: 474500000 Hz tunes 474 MHz. RM_OK then means the tune
  // steps ran, not that the signal locked; SignalStatus tells that.
  nim_freq_tune(frequency / 1000000, kBandwidthCode);
  return RM_OK;
}

RMstatus tda6650_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && value != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  switch (property) {
    case SignalStatus: {
      const bool locked = nim_get_signal_locked() != 0;
      std::fprintf(stderr, locked ? "Locked Is OK\n" : "Locked Is not OK\n");
      *value = locked ? TunerSignal_Locked : TunerSignal_NoSignal;
      return RM_OK;
    }
    // Ranges from 0 to 99, and is 0 while the demodulator is not locked.
    case SignalQuality:
      *value = nim_get_signal_quality();
      return RM_OK;
    case SignalStrength:
      // The level itself (61-100): five times it left the API's range.
      *value = nim_get_signal_level();
      return RM_OK;
    default:
      return TUNER_INVALID_ARGUMENT;
  }
}

RMstatus tda6650_Scan(STunerInstance*, RMuint32, RMuint32, RMuint8*, RMuint32*) { return RM_OK; }

RMstatus tda6650_Close(STunerInstance* inst) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  nim_close_adapter();
  // Lets the next tda6650_Init succeed; until then it answers RM_ERROR.
  g_open = false;
  return RM_OK;
}

}  // extern "C"
