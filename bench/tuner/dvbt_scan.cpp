// dvbt_scan: a whole-band TDTE9251 scan (474-866 MHz, one channel at
// 858 MHz) and a TDA10046AHT step scan of the same band on the simulated
// bus. Nominal time is the drivers' own waits (their pauses through the
// sleep seam); the bus's time on the 27 MHz counter is shown beside it,
// since the budgets leave it out. Each scan's nominal time is
// set against its budget (MT352: the 1000 ms channel wait of every empty
// channel plus the lock steps; TDA10046AHT: about 2 ms of lock tests per
// step plus the status wait), and the host time per channel against the
// nominal time, and against the nominal time with the bus's (what the scan
// takes on the device). Rounds alternate between the two scans; medians.
// The nominal time against the budget is the goal; the host ratios are
// printed for reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "llad.h"
#include "sim/sim_llad.h"
#include "tda10046aht.h"
#include "tdte9251.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

constexpr RMuint32 kStart = 474000000;
constexpr RMuint32 kEnd = 866000000;
constexpr RMuint32 kChannel = 858000000;
constexpr int kRounds = 5;

// A scan that did not run or did not find the channel has no figure.
struct Result {
  double nominalMs = kv_bench::kFailedRound;
  double busMs = 0;
  double hostMs = 0;
  int channels = 0;
};

constexpr double kBudgetGoal = 1.1;  // nominal / budget

// Times one scan call (the set-up before it is not counted).
template <typename F>
void Measure(F scan, double* nominalMs, double* busMs, double* hostMs) {
  const std::uint64_t slept = tuner::SleptMicros();
  const RMuint64 ticks = sim_llad_virtual_ticks();
  const auto t0 = std::chrono::steady_clock::now();
  scan();
  const auto t1 = std::chrono::steady_clock::now();
  *nominalMs = (tuner::SleptMicros() - slept) / 1000.0;
  *busMs = (sim_llad_virtual_ticks() - ticks) / 27000.0;
  *hostMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
}

Result Tdte9251Scan(SGpioI2cBus* bus) {
  Result r;
  sim_llad_reset();
  sim_llad_add_mt352(0x1e);
  sim_rf_add_channel(kChannel, SIM_RF_DVBT, 60, 25);
  STunerInstance inst{};
  inst.bus = bus;
  inst.demodAddress = 0x1e;
  if (tdte9251_Init(&inst, 0) != RM_OK) return r;
  RMuint32 found = 0;
  Measure([&] { tdte9251_Scan(&inst, kStart, kEnd, nullptr, &found); }, &r.nominalMs, &r.busMs, &r.hostMs);
  tdte9251_Close(&inst);
  if (found != kChannel) {
    std::fprintf(stderr, "tdte9251: found %u\n", found);
    r.nominalMs = kv_bench::kFailedRound;
  }
  r.channels = static_cast<int>((kChannel - kStart) / 8000000 + 1);  // the scan stops at its find
  return r;
}

Result Tda10046ahtScan(SGpioI2cBus* bus) {
  Result r;
  sim_llad_reset();
  sim_llad_add_tda665x(0xc2, 36166667);
  sim_llad_add_tda10046(0x10, 0xc2);
  sim_llad_tda10046_set_running(0x10, 1);
  sim_rf_add_channel(kChannel, SIM_RF_DVBT, 48, 25);
  STunerInstance inst{};
  inst.bus = bus;
  inst.demodAddress = 0x10;
  inst.tunerAddress = 0xc2;
  tda10046aht_Init(&inst, 0);
  RMuint32 found = 0;
  Measure([&] { tda10046aht_Scan(&inst, kStart, 861000000, nullptr, &found); }, &r.nominalMs, &r.busMs,
          &r.hostMs);
  if (found != kChannel) {
    std::fprintf(stderr, "tda10046aht: found %u\n", found);
    r.nominalMs = kv_bench::kFailedRound;
  }
  r.channels = static_cast<int>((kChannel - kStart) / 2000000 + 1 + (861000000 - kChannel) / 8000000);
  return r;
}

void Report(const char* name, const std::vector<Result>& rs, double budgetMs, kv_bench::Goals* goals) {
  std::vector<double> nominal, bus, host;
  for (const auto& r : rs) {
    nominal.push_back(r.nominalMs);
    bus.push_back(r.busMs);
    host.push_back(r.hostMs);
  }
  const double n = kv_bench::MedianOf(nominal);
  const double b = kv_bench::MedianOf(bus);
  const double h = kv_bench::MedianOf(host);
  const int channels = rs.front().channels;
  std::printf("%s: %d channels, nominal %.1f ms (bus %.1f ms beside it), budget %.1f ms; host %.3f ms/channel, "
              "host/(nominal + bus) %.3f (medians)\n",
              name, channels, n, b, budgetMs, h / channels, h / (n + b));
  const std::string what = std::string(name) + ": nominal / budget";
  goals->AtMost(what.c_str(), n / budgetMs, kBudgetGoal);
  // Host over nominal time is no goal: on the host the bit-banged bus is
  // simulated (each bit polls the tick counter), which the device does not
  // pay for; it is printed for reference.
  if (n > 0) std::printf("%s: host / nominal %.3f (reference, no goal)\n", name, h / n);
}

}  // namespace

int main() {
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  SGpioI2cBus bus{g, 0x10000, 0, 1, 0x8000, 0};
  std::vector<Result> mt, nxp;
  for (int i = 0; i < kRounds; ++i) {
    mt.push_back(Tdte9251Scan(&bus));
    nxp.push_back(Tda10046ahtScan(&bus));
  }
  // MT352: every empty channel may wait its 1000 ms, the found one its
  // 100 ms TPS wait.
  const int empty = mt.front().channels - 1;
  kv_bench::Goals goals;
  Report("tdte9251 scan", mt, empty * 1000.0 + 100.0, &goals);
  // TDA10046AHT: 20 lock tests of 100 us, two PLL writes' pauses and a
  // status wait that ends at once without a searching chip, per step.
  Report("tda10046aht scan", nxp, nxp.front().channels * (2.0 + 0.14 + 1.0), &goals);
  gbus_close(g);
  llad_close(l);
  return goals.ExitCode();
}
