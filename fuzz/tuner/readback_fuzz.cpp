// The demodulator drivers' readings against hostile chips: the input picks
// a driver, opens it on its chip model, then scripts every register read
// and calls GetData for every property, the TPS and status readers and
// one tune. Every call must end, every quality and strength stay 0-100,
// and the sanitizers stay quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ce6353.h"
#include "common/time_scale.h"
#include "fuzz_input.h"
#include "lgdt3303.h"
#include "llad.h"
#include "sim/sim_llad.h"
#include "sim/sim_nxpbsl.h"
#include "tda10046aht.h"
#include "tda6650.h"
#include "tdte9251.h"
#include "tu1216.h"
#include "tunerapi.h"

namespace {

using tunerfuzz::Input;

enum Driver { kTu1216, kTdte9251, kTda6650, kCe6353, kLgdt3303, kTda10046aht, kDrivers };

constexpr size_t kScriptBytes = 64;
constexpr int kNoTail = -1;
// The TDA10046's status byte with bit 3 (lock) set: the driver's status wait
// after a tune ends at once. Repeated "searching" would keep that wait on
// its 2000 bit-banged polls (seconds per input under the sanitizers).
constexpr int kTda10046Locked = 0xff;

struct Entry {
  TunerInitFn init;
  TunerSetFrequencyFn set;
  TunerGetDataFn get;
  TunerCloseFn close;
  RMuint8 demod;
  RMuint32 standard;
  int tail;  // answered once the input's bytes are used up (kNoTail: the last repeats)
};
const Entry kEntries[kDrivers] = {
    {tu1216_Init, tu1216_SetFrequency, tu1216_GetData, tu1216_Close, 0x10, TunerMode_DvbT_Parallel, kNoTail},
    {tdte9251_Init, tdte9251_SetFrequency, tdte9251_GetData, tdte9251_Close, 0x1e, TunerMode_DvbT_Parallel,
     kNoTail},
    {tda6650_Init, tda6650_SetFrequency, tda6650_GetData, tda6650_Close, 0x1e, TunerMode_DvbT_Parallel, kNoTail},
    {ce6353_Init, ce6353_SetFrequency, ce6353_GetData, ce6353_Close, 0x1e, TunerMode_DvbT_Parallel, kNoTail},
    {lgdt3303_Init, lgdt3303_SetFrequency, lgdt3303_GetData, lgdt3303_Close, 0x1c, TunerMode_Vsb_Parallel,
     kNoTail},
    {tda10046aht_Init, tda10046aht_SetFrequency, tda10046aht_GetData, tda10046aht_Close, 0x10,
     TunerMode_DvbT_Parallel, kTda10046Locked},
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void AddChip(int d, RMuint8 demod) {
  switch (d) {
    case kTu1216:
    case kTda10046aht:
      sim_llad_add_tda665x(0xc2, 36166667);
      sim_llad_add_tda10046(demod, 0xc2);
      sim_llad_tda10046_set_running(demod, 1);
      break;
    case kTdte9251: sim_llad_add_mt352(demod); break;
    case kTda6650: sim_llad_add_va1t5ed5070(demod); break;
    case kCe6353: sim_llad_add_ce6353(demod); break;
    default:
      sim_llad_add_lgdt3303(demod);
      sim_llad_add_tda9885(0x86);
      sim_llad_add_pll(0xc2, 44000000);
      break;
  }
}

void Readers(int d, Input& in) {
  RMuint8 tps[6];
  switch (d) {
    case kTda10046aht:
      P10046_GetTPS(tps);
      P10046_GetSignalCN();
      P10046_GetError();
      if (in.Byte() & 1) P10046_GetBER();
      break;
    case kLgdt3303: {
      double snr = 0;
      if (lgdt3303_getSNR(&snr) == RM_OK) Check(snr >= 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIM_TIME_SCALE", "0.000001", 1);
  kv::ReloadTimeScale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const int d = in.Byte() % kDrivers;
  const Entry& e = kEntries[d];
  sim_llad_reset();
  sim_nxpbsl_reset();
  AddChip(d, e.demod);
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  SGpioI2cBus bus{g, 0x10000, 0, 1, 0x8000, 0};
  STunerInstance inst{};
  inst.standard = e.standard;
  inst.bus = &bus;
  inst.demodAddress = e.demod;
  inst.tunerAddress = 0xc2;
  if (e.init(&inst, 0) == RM_OK) {
    // From here on the chip answers every read from the input.
    RMuint8 script[kScriptBytes + 1];
    size_t n = 0;
    while (n < kScriptBytes && in.More()) script[n++] = in.Byte();
    if (e.tail != kNoTail) script[n++] = static_cast<RMuint8>(e.tail);
    sim_llad_read_script(e.demod, script, n);
    for (RMuint32 p = TuneFrequency; p <= ExactFrequency + 1; ++p) {
      RMuint32 v = 0;
      if (e.get(&inst, p, &v) == RM_OK && (p == SignalQuality || p == SignalStrength)) Check(v <= 100);
    }
    Readers(d, in);
    RMuint32 block[TUNER_PARAM_WORDS] = {};
    for (auto& w : block) w = 0x10a00 + in.Byte();
    block[1] = 8000000;
    e.set(&inst, 474000000, (in.Byte() & 1) ? block : nullptr);
    RMuint32 v = 0;
    if (e.get(&inst, SignalStrength, &v) == RM_OK) Check(v <= 100);
    e.close(&inst);
  }
  gbus_close(g);
  llad_close(l);
  return 0;
}
