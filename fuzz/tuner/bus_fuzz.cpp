// The bit-banged bus against a scripted slave: the input sets the slave's
// answers (ACK/NACK, clock stretching, read data, a held data line) before
// each I2Cal_* or register call. Every call must end, no count may exceed
// the request, and the sanitizers must stay quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gpio_i2c.h"
#include "common/time_scale.h"
#include "fuzz_input.h"
#include "llad.h"
#include "sim/sim_llad.h"
#include "tunerdrv.h"

namespace {

using tunerfuzz::Input;

constexpr RMuint8 kDev = 0xa0;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIM_TIME_SCALE", "0.000001", 1);  // busy-flag sleeps
  kv::ReloadTimeScale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim_llad_reset();
  sim_llad_add_regfile(kDev, 8, 1);
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  Input in{data, size};
  SGpioI2cBus bus{g, 0x10000, 0, 1, static_cast<RMuint32>(in.Byte()) << 8, 0};
  RMuint8 buf[32];
  for (int calls = 0; in.More() && calls < 24; ++calls) {
    // Slave behaviour for this call.
    uint8_t faults = in.Byte();
    sim_llad_fault_nack(kDev, (faults & 1) ? in.Byte() % 40 : -1);
    int stretchAt = (faults & 2) ? in.Byte() % 40 : -1;
    sim_llad_fault_stretch(kDev, stretchAt, in.Byte());
    sim_llad_fault_stuck_sda(kDev, (faults & 4) != 0);
    sim_llad_fault_absent(kDev, (faults & 8) != 0);
    uint8_t script[8];
    size_t scripted = (faults >> 4) & 7;
    for (size_t i = 0; i < scripted; ++i) script[i] = in.Byte();
    sim_llad_read_script(kDev, script, scripted);

    const uint8_t op = in.Byte() % 10;
    const RMuint32 want = 1 + in.Byte() % sizeof buf;
    const RMuint8 addr = static_cast<RMuint8>(kDev | (in.Byte() & 1));
    const RMuint8 sub = in.Byte();
    for (auto& b : buf) b = in.Byte();
    RMuint32 count = want;
    RMuint8 v = 0;
    switch (op) {
      case 0: I2Cal_Write(&bus, addr, buf, &count); break;
      case 1: I2Cal_Read(&bus, addr, buf, &count); break;
      case 2: I2Cal_Write_Subaddress(&bus, addr, sub, buf, &count); break;
      case 3: I2Cal_Read_Subaddress(&bus, addr, sub, buf, &count); break;
      case 4: I2Cal_Write_Subaddress_16bit(&bus, addr, static_cast<RMuint16>(sub << 8 | buf[0]), buf, &count); break;
      case 5: I2Cal_Read_Subaddress_16bit(&bus, addr, static_cast<RMuint16>(sub << 8 | buf[0]), buf, &count); break;
      case 6: tuner_read_i2c(&bus, addr, sub, &v); break;
      case 7: tuner_write_i2c(&bus, addr, sub, buf[0]); break;
      case 8: tda9885_read_i2c(&bus, addr, &v); break;
      default: {
        SEmi2cLine line{g, 0x10000, 0, 1, 0, 25};
        emi2c_read_subaddress(&line, addr, sub, buf, &count, 0);
        break;
      }
    }
    Check(count <= want);
  }
  gbus_close(g);
  llad_close(l);
  return 0;
}
