// i2c_bitbang: 4 KiB written and read through I2Cal_Write_Subaddress and
// I2Cal_Read_Subaddress on the simulated bus. Reports the bus's own time
// per byte (virtual microseconds of the 27 MHz counter) and the host time
// per byte, each against a nominal 100 kHz bus (9 bit times, 90 µs a byte).
// Rounds alternate writes and reads; medians are reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "gpio_i2c.h"
#include "llad.h"
#include "sim/sim_llad.h"

namespace {

constexpr RMuint8 kDev = 0xa0;
constexpr RMuint32 kTotal = 4096;
constexpr RMuint32 kChunk = 256;  // one register-file page per transfer
constexpr double kReferenceMicrosPerByte = 90.0;
constexpr int kRounds = 7;

struct Sample {
  double busMicros;
  double hostMicros;
};

template <typename F>
Sample Measure(F transfer) {
  sim_llad_wire_clear();  // keeps the trace small
  RMuint64 t0 = sim_llad_virtual_ticks();
  auto h0 = std::chrono::steady_clock::now();
  for (RMuint32 done = 0; done < kTotal; done += kChunk) {
    if (!transfer()) std::fprintf(stderr, "transfer failed\n");
  }
  auto h1 = std::chrono::steady_clock::now();
  RMuint64 ticks = sim_llad_virtual_ticks() - t0;
  return {static_cast<double>(ticks) / 27.0 / kTotal,
          std::chrono::duration<double, std::micro>(h1 - h0).count() / kTotal};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  sim_llad_reset();
  sim_llad_add_regfile(kDev, 8, 0);
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  SGpioI2cBus bus{g, 0x10000, 0, 1, 0x8000, 0};
  std::vector<RMuint8> page(kChunk);
  for (RMuint32 i = 0; i < kChunk; ++i) page[i] = static_cast<RMuint8>(i * 7);

  std::vector<double> busW, hostW, busR, hostR;
  for (int round = 0; round < kRounds; ++round) {
    Sample w = Measure([&] {
      RMuint32 n = kChunk;
      return I2Cal_Write_Subaddress(&bus, kDev, 0, page.data(), &n) == RM_OK;
    });
    Sample r = Measure([&] {
      RMuint32 n = kChunk;
      return I2Cal_Read_Subaddress(&bus, kDev, 0, page.data(), &n) == RM_OK && n == kChunk;
    });
    busW.push_back(w.busMicros);
    hostW.push_back(w.hostMicros);
    busR.push_back(r.busMicros);
    hostR.push_back(r.hostMicros);
  }
  gbus_close(g);
  llad_close(l);

  bool ok = true;
  auto report = [&](const char* what, double busTime, double host) {
    double busRatio = busTime / kReferenceMicrosPerByte;
    double hostRatio = host / kReferenceMicrosPerByte;
    bool met = busRatio >= 1.0 && busRatio <= 1.3 && hostRatio <= 0.25;
    ok = ok && met;
    std::printf("%s: bus %.1f us/byte, 100 kHz reference %.1f us/byte, ratio %.2f (target 1.00-1.30); "
                "host %.2f us/byte, ratio %.3f (target <= 0.25): %s\n",
                what, busTime, kReferenceMicrosPerByte, busRatio, host, hostRatio, met ? "met" : "MISSED");
  };
  report("write", Median(busW), Median(hostW));
  report("read", Median(busR), Median(hostR));
  return ok ? 0 : 3;  // a missed goal
}
