// dvbt_scan: whole-band scans of the TDTE9251 (474-866 MHz) and the
// TDA10046AHT (474-861 MHz) on the simulated bus, over one RF world of four
// carriers (498, 522, 746 and 858 MHz) that both find: the TDTE9251 scans
// on from each find (its scan stops at a find), the TDA10046AHT's one scan
// tests every step and grades each lock. So both tune the whole band and
// lock on every carrier. Nominal time is the drivers' own time: the
// TDA10046AHT's pauses through the sleep seam, the TDTE9251's state-machine
// clock, on which its waits are polled without pause. The bus's time on
// the 27 MHz counter is shown beside it, since the budgets leave it out.
// Each scan's nominal time is set against its budget (MT352: the 1000 ms
// channel wait of every empty channel and the 100 ms TPS wait of every
// find; TDA10046AHT: about 2 ms of lock tests per step plus the status
// wait), and the host time per channel against the nominal time, and
// against the nominal time with the bus's (what the scan takes on the
// device). Rounds alternate between the two scans; medians. The nominal
// time against the budget is the goal; the host ratios are printed for
// reference.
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
constexpr RMuint32 kAhtEnd = 861000000;
constexpr RMuint32 kCarriers[] = {498000000, 522000000, 746000000, 858000000};
constexpr int kCarrierCount = sizeof kCarriers / sizeof kCarriers[0];
constexpr RMuint32 kStep = 8000000;
constexpr RMint32 kLevel = 48, kSnr = 25;
constexpr RMuint8 kMt352 = 0x1e, kPll = 0xc2;
constexpr int kAhtPllWritesPerStep = 2;
constexpr int kRounds = 5;

// A scan that did not run or did not find the channel has no figure.
struct Result {
  double nominalMs = kv_bench::kFailedRound;
  double busMs = 0;
  double hostMs = 0;
  int channels = 0;  // tunings
  int found = 0;
};

void AddCarriers() {
  for (RMuint32 hz : kCarriers) sim_rf_add_channel(hz, SIM_RF_DVBT, kLevel, kSnr);
}

constexpr double kBudgetGoal = 1.1;  // nominal / budget

// Times one scan (the set-up before it is not counted); nominal time is
// the slept time, or with `byClock` the nominal clock's.
template <typename F>
void Measure(F scan, bool byClock, Result* r) {
  const std::uint64_t slept = tuner::SleptMicros();
  const std::uint64_t clock = tuner::NominalMillis();
  const RMuint64 ticks = sim_llad_virtual_ticks();
  const auto t0 = std::chrono::steady_clock::now();
  scan();
  const auto t1 = std::chrono::steady_clock::now();
  r->nominalMs = byClock ? double(tuner::NominalMillis() - clock) : (tuner::SleptMicros() - slept) / 1000.0;
  r->busMs = (sim_llad_virtual_ticks() - ticks) / 27000.0;
  r->hostMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
}

Result Tdte9251Scan(SGpioI2cBus* bus) {
  Result r;
  sim_llad_reset();
  sim_llad_add_mt352(kMt352);
  AddCarriers();
  STunerInstance inst{};
  inst.bus = bus;
  inst.demodAddress = kMt352;
  if (tdte9251_Init(&inst, 0) != RM_OK) return r;
  const RMuint32 tunings = sim_llad_tuner_port_writes(kMt352);
  Measure(
      [&] {
        RMuint32 found = 0;
        for (RMuint32 start = kStart; start <= kEnd; start = found + kStep) {
          if (tdte9251_Scan(&inst, start, kEnd, nullptr, &found) != RM_OK || found < start) break;
          ++r.found;
        }
      },
      true, &r);
  r.channels = static_cast<int>(sim_llad_tuner_port_writes(kMt352) - tunings);
  tdte9251_Close(&inst);
  if (r.found != kCarrierCount) {
    std::fprintf(stderr, "tdte9251: found %d of %d\n", r.found, kCarrierCount);
    r.nominalMs = kv_bench::kFailedRound;
  }
  return r;
}

Result Tda10046ahtScan(SGpioI2cBus* bus) {
  Result r;
  sim_llad_reset();
  sim_llad_add_tda665x(kPll, 36166667);
  sim_llad_add_tda10046(0x10, kPll);
  sim_llad_tda10046_set_running(0x10, 1);
  AddCarriers();
  STunerInstance inst{};
  inst.bus = bus;
  inst.demodAddress = 0x10;
  inst.tunerAddress = kPll;
  tda10046aht_Init(&inst, 0);
  const RMuint32 writes = sim_llad_pll_writes(kPll);
  RMuint32 found = 0;
  Measure([&] { tda10046aht_Scan(&inst, kStart, kAhtEnd, nullptr, &found); }, false, &r);
  r.channels = static_cast<int>(sim_llad_pll_writes(kPll) - writes) / kAhtPllWritesPerStep;
  r.found = found == kCarriers[0] ? kCarrierCount : 0;  // the first of the best grade
  if (found != kCarriers[0]) {
    std::fprintf(stderr, "tda10046aht: found %u\n", found);
    r.nominalMs = kv_bench::kFailedRound;
  }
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
  // MT352: every empty channel may wait its 1000 ms, every find its
  // 100 ms TPS wait.
  const int finds = mt.front().found;
  const int empty = mt.front().channels - finds;
  kv_bench::Goals goals;
  Report("tdte9251 scan", mt, empty * 1000.0 + finds * 100.0, &goals);
  // TDA10046AHT: 20 lock tests of 100 us, two PLL writes' pauses and a
  // status wait that ends at once without a searching chip, per step.
  Report("tda10046aht scan", nxp, nxp.front().channels * (2.0 + 0.14 + 1.0), &goals);
  gbus_close(g);
  llad_close(l);
  return goals.ExitCode();
}
