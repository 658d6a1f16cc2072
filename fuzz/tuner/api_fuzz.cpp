// Sequences of tuner API calls on the simulated FQ1216ME module: opens of
// any model id, property ids and values, tunes, scans and closes. Every
// call must end and the sanitizers must stay quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "common/time_scale.h"
#include "llad.h"
#include "model_table.h"
#include "sim/sim_llad.h"
#include "tunerapi.h"

namespace {

using tunerfuzz::Input;

// Indexed by a byte modulo 8, so the repeated 0x10203 comes up twice as often as each other id;
// the modulo must follow the length of the list.
const RMuint32 kModels[] = {0x10203, 0x10203, 0x10202, 0x10204, 0x10207, 0x1020b, 0x1020d, 0x1020e};
const RMuint32 kStandards[] = {0x10101, 0x10102, 0x10103, 0x10104, 0x10105, 0x10106, 0x1010e};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set before the reload so that the reload can pick it up; the last argument replaces a value
  // already in the environment.
  setenv("SIM_TIME_SCALE", "0.000001", 1);
  kv::ReloadTimeScale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opens below hand over the address of the local bus, so no table entry may be carried from one
  // input to the next.
  tunerapi::ClearTable();
  sim_llad_reset();
  sim_llad_add_tda9885(0x86);
  sim_llad_add_pll(0xc2, 38900000);
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  SGpioI2cBus bus{g, 0x10000, 0, 1, 0x8000, 0};
  Input in{data, size};
  // The optional channel lies between 48.25 MHz and 64 MHz: a second byte of 63 gives 48250000 +
  // 63 * 250000 = 64000000.
  if (in.Byte() & 1) sim_rf_add_channel(48250000 + 250000u * (in.Byte() % 64), SIM_RF_ANALOG, 60, 40);
  // Starting with one handle value keeps the modulo below from dividing by zero and lets calls run
  // before the first successful open.
  std::vector<RMuint32> handles{0x80800000};
  for (int calls = 0; in.More() && calls < 32; ++calls) {
    const uint8_t op = in.Byte() % 6;
    // Closed handles stay in the list, so later calls can reuse them or close them twice; the
    // added 0 or 1 also tries the neighbouring value.
    const RMuint32 h = handles[in.Byte() % handles.size()] + (in.Byte() & 1);
    switch (op) {
      case 0: {
        STunerDeviceConfig c{kModels[in.Byte() % 8], kStandards[in.Byte() % 7], 0x10301, 0, &bus, 0x86, 0xc2};
        RMuint32 nh = 0;
        if (tunerapiOpen(&c, &nh) == RM_OK) handles.push_back(nh);
        break;
      }
      case 1: tunerapiClose(h); break;
      case 2: tunerapiTune(h, 48000000 + in.Word() % 820000000); break;
      case 3: {
        // Short ranges keep each scan to a few dozen steps.
        RMuint32 start = (in.Byte() & 1) ? 0 : 48000000 + 250000u * (in.Byte() % 3300);
        // A start of 0 counts the end from 48.25 MHz instead. The span is at most 39 * 250 kHz =
        // 9.75 MHz, and a remainder of 0 after a nonzero start makes both ends equal.
        RMuint32 end = (start ? start : 48250000) + 250000u * (in.Byte() % 40);
        RMuint32 result = 0;
        tunerapiScan(h, start, end, (in.Byte() & 1) ? &result : nullptr);
        break;
      }
      case 4: {
        RMuint32 v = 0;
        // Ids run from 0x10500 to 0x10515, and half of the calls pass a null result pointer.
        tunerapiGetProperty(h, 0x10500 + in.Byte() % 0x16, (in.Byte() & 1) ? &v : nullptr);
        break;
      }
      default: {
        RMuint32 v = in.Word();
        tunerapiSetProperty(h, 0x10500 + in.Byte() % 0x16, &v);
        break;
      }
    }
  }
  // Instances still open refer to the bus, so they go before the gbus under it is closed.
  tunerapi::ClearTable();
  gbus_close(g);
  llad_close(l);
  return 0;
}
