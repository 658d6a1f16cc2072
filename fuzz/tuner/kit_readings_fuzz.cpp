// Every reading the three tuner kits hand to their drivers, scripted from
// the input (FM2050 parameters 2, 14, 15, 17, 33, 34; the AU8524 quality
// as raw double bits and its level; the NXT2004 coarse and fine levels),
// then each driver's GetData for every property: the sanitizers stay
// quiet and quality and strength always lie in 0-100.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/time_scale.h"
#include "dtt768xx.h"
#include "fm2050_drivers.h"
#include "fuzz_input.h"
#include "llad.h"
#include "sim/sim_llad.h"
#include "sim/sim_llad_kits.h"
#include "sim/sim_tunerkits.h"
#include "tunerapi.h"
#include "tuv1236d.h"

namespace {

using tunerfuzz::Input;

constexpr RMuint32 kFirstProperty = 0x10501;
constexpr RMuint32 kLastProperty = 0x10512;

struct Setup {
  SGpioI2cBus bus;
  STunerInstance nxt, fm, au;
};
Setup g;

STunerInstance Instance(RMuint32 standard, RMuint8 demod, RMuint8 tuner) {
  STunerInstance inst{};
  inst.bus = &g.bus;
  inst.standard = standard;
  inst.input = TunerInput_1;
  inst.demodAddress = demod;
  inst.tunerAddress = tuner;
  inst.tunerAddress2 = tuner;
  return inst;
}

void Check(STunerInstance* inst, TunerGetDataFn get) {
  for (RMuint32 p = kFirstProperty; p <= kLastProperty; ++p) {
    RMuint32 v = 0;
    if (get(inst, p, &v) == RM_OK && (p == SignalQuality || p == SignalStrength) && v > 100) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIM_TIME_SCALE", "0.000001", 1);
  kv::ReloadTimeScale();
  sim_llad_reset();
  sim_llad_add_nxt2004(0x14);
  sim_llad_add_pll(0xc2, 44000000);
  sim_llad_behind(0xc2, 0x14);
  sim_llad_add_fm2050(0x1e);
  sim_llad_add_pll_fm(0xc4, 36000000);
  sim_llad_behind(0xc4, 0x1e);
  sim_llad_add_au8524(0x8e);
  sim_llad_add_pll(0xc6, 44000000);
  static struct llad* l = llad_open("0");
  g.bus = SGpioI2cBus{gbus_open(l), 0x10000, 0, 1, 0x8000, 0};
  g.nxt = Instance(TunerMode_Vsb_Parallel, 0x14, 0xc2);
  g.fm = Instance(TunerMode_DvbT_Parallel, 0x1e, 0xc4);
  g.au = Instance(TunerMode_Vsb_Parallel, 0x8e, 0xc6);
  // The firmware's bytes go out bit by bit: the kit refuses the load here.
  sim_kit_fail_set("Fm_Firmware_Load");
  if (tuv1236d_Init(&g.nxt, 0) != RM_OK || dtt71300_Init(&g.fm, 0) != RM_OK || dtt768xx_Init(&g.au, 0) != RM_OK) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  // The bus keeps every edge and transfer: start each input afresh.
  sim_llad_wire_clear();
  sim_llad_log_clear();
  sim_kit_log_clear();
  sim_kit_script_clear();
  sim_kit_fail_set("Fm_Firmware_Load");
  const RMuint32 params[] = {2, 14, 15, 17, 33, 34};
  for (RMuint32 p : params) {
    char name[24];
    std::snprintf(name, sizeof name, "fm_param_%u", p);
    if (in.Byte() & 1) sim_kit_script_u32(name, in.Word());
  }
  std::uint64_t bits = static_cast<std::uint64_t>(in.Word()) << 32 | in.Word();
  double quality = 0;
  std::memcpy(&quality, &bits, sizeof quality);
  sim_kit_script_double("au_quality", quality);
  sim_kit_script_u32("au_level", in.Word() & 0xffff);
  sim_kit_script_u32("nxt_coarse", in.Word());
  sim_kit_script_u32("nxt_fine", in.Byte());

  // The FM2050 reads its lock flag while tuning; the others read live.
  if (in.Byte() & 1) dtt71300_SetFrequency(&g.fm, 474000000, g.fm.tuneParams);
  if (in.Byte() & 1) dtt768xx_SetFrequency(&g.au, 473000000 + (in.Byte() & 1) * 100000000u, g.au.tuneParams);
  Check(&g.nxt, tuv1236d_GetData);
  Check(&g.fm, dtt71300_GetData);
  Check(&g.au, dtt768xx_GetData);
  return 0;
}
