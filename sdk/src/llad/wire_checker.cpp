// I2C rules over the recorded wire: START and STOP at byte boundaries only,
// set-up and hold times in virtual microseconds, and contention.
#include <cstdio>

#include "llad_internal.h"

namespace llad_sim {

namespace {

// Checks a recorded I2C wire against protocol timing and writes the same recording as a VCD
// waveform. CheckWire feeds neighbouring samples to a Checker, which remembers the last clock
// edges, START and STOP and adds a text line for each broken rule, then appends the contentions.
// The result is therefore not sorted by time as a whole. Samples must come in tick order, since
// times are unsigned differences.
constexpr std::uint64_t kTicksPerMicro = 27;

// Tenths of microseconds of the minimum times (standard mode).
constexpr std::uint64_t kHighMin = 40;      // tHIGH
constexpr std::uint64_t kLowMin = 47;       // tLOW
constexpr std::uint64_t kHoldStartMin = 40; // tHD;STA
constexpr std::uint64_t kSetupStartMin = 47;// tSU;STA (repeated START)
constexpr std::uint64_t kSetupStopMin = 40; // tSU;STO
constexpr std::uint64_t kBufferMin = 47;    // tBUF

// Both sides are scaled up instead of divided, so nothing is rounded away. For 4.7 us the limit is
// 47 * 27 = 1269 against ticks * 10: 126 ticks are too short, 127 pass.
bool Shorter(std::uint64_t ticks, std::uint64_t tenths) { return ticks * 10 < tenths * kTicksPerMicro; }

class Checker {
 public:
  std::vector<std::string> out;

  void Violation(std::uint64_t tick, const char* rule, std::uint64_t ticks) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f: %s (%.2f us)", static_cast<double>(tick) / kTicksPerMicro, rule,
                  static_cast<double>(ticks) / kTicksPerMicro);
    out.emplace_back(line);
  }
  void Violation(std::uint64_t tick, const char* rule) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f: %s", static_cast<double>(tick) / kTicksPerMicro, rule);
    out.emplace_back(line);
  }

  // A clock change is handled first and ends the step, so SDA moving in the same sample is not
  // taken for a START or STOP. SDA changes while SCL is low are ordinary data and are passed over.
  void Step(const WireSample& prev, const WireSample& now) {
    std::uint64_t t = now.tick;
    if (now.scl != prev.scl) {
      if (now.scl) {
        if (busy_ && haveFall_ && Shorter(t - lastFall_, kLowMin)) Violation(t, "tLOW", t - lastFall_);
        lastRise_ = t;
        haveRise_ = true;
        if (busy_) ++rises_;
      } else {
        if (busy_ && haveRise_ && Shorter(t - lastRise_, kHighMin)) Violation(t, "tHIGH", t - lastRise_);
        if (busy_ && afterStart_ && Shorter(t - startTick_, kHoldStartMin)) {
          Violation(t, "tHD;STA", t - startTick_);
        }
        // The START hold time is measured only up to the first clock fall after it.
        afterStart_ = false;
        lastFall_ = t;
        haveFall_ = true;
      }
      return;
    }
    if (now.sda == prev.sda || !now.scl) return;
    // The START or STOP follows its own clock rise: at a byte boundary the
    // rises since the START are 9n + 1 (or none at all).
    const bool boundary = rises_ % 9 == 1 || rises_ == 0;
    if (!now.sda) {  // START
      if (busy_) {
        if (!boundary) Violation(t, "START inside a byte");
        // Only a repeated START gets here; one from an idle bus is measured against the last STOP
        // instead.
        if (haveRise_ && Shorter(t - lastRise_, kSetupStartMin)) Violation(t, "tSU;STA", t - lastRise_);
      } else if (haveStop_ && Shorter(t - lastStop_, kBufferMin)) {
        Violation(t, "tBUF", t - lastStop_);
      }
      busy_ = true;
      afterStart_ = true;
      startTick_ = t;
      // Counting restarts at each START. One byte with its acknowledge makes 9 rises and the rise
      // before the STOP makes 10, and 10 % 9 is 1.
      rises_ = 0;
    } else if (busy_) {  // STOP
      if (!boundary) Violation(t, "STOP inside a byte");
      if (haveRise_ && Shorter(t - lastRise_, kSetupStopMin)) Violation(t, "tSU;STO", t - lastRise_);
      busy_ = false;
      haveStop_ = true;
      lastStop_ = t;
    }
  }

 private:
  bool busy_ = false;
  bool afterStart_ = false;
  // Separate flags say whether a time has been recorded, because 0 is also a possible tick.
  bool haveRise_ = false;
  bool haveFall_ = false;
  bool haveStop_ = false;
  std::uint64_t lastRise_ = 0;
  std::uint64_t lastFall_ = 0;
  std::uint64_t lastStop_ = 0;
  std::uint64_t startTick_ = 0;
  unsigned rises_ = 0;
};

}  // namespace

std::vector<std::string> CheckWire(const std::vector<WireSample>& wire, const std::vector<Contention>& contentions) {
  Checker c;
  for (std::size_t i = 1; i < wire.size(); ++i) c.Step(wire[i - 1], wire[i]);
  for (const auto& x : contentions) {
    // SDA contention is always reported; on SCL it is excused while a slave is stretching the
    // clock.
    if (x.line == 1) {
      c.Violation(x.tick, "SDA contention");
    } else if (!x.stretching) {
      c.Violation(x.tick, "SCL contention without a stretching slave");
    }
  }
  return c.out;
}

bool WriteVcd(const std::vector<WireSample>& wire, const char* path) {
  std::FILE* f = path ? std::fopen(path, "w") : nullptr;
  if (!f) return false;
  // 10 ns units; one tick of the 27 MHz counter is 3.7 units.
  std::fputs("$timescale 10 ns $end\n$scope module i2c $end\n"
             "$var wire 1 ! scl $end\n$var wire 1 \" sda $end\n$upscope $end\n$enddefinitions $end\n",
             f);
  std::uint64_t origin = wire.empty() ? 0 : wire.front().tick;
  bool first = true;
  long long lastTime = -1;
  bool scl = true;
  bool sda = true;
  for (const auto& s : wire) {
    // Multiplies before dividing to keep the fraction: 270 ticks are 10 us, or 1000 units.
    long long t = static_cast<long long>((s.tick - origin) * 100 / kTicksPerMicro);
    // Samples with equal times share one time stamp; the starting value -1 makes sure the first is
    // written.
    if (t != lastTime) std::fprintf(f, "#%lld\n", t);
    // The first sample writes both levels, so the waveform starts with known values.
    if (first || s.scl != scl) std::fprintf(f, "%d!\n", s.scl ? 1 : 0);
    if (first || s.sda != sda) std::fprintf(f, "%d\"\n", s.sda ? 1 : 0);
    first = false;
    scl = s.scl;
    sda = s.sda;
    lastTime = t;
  }
  // A closing stamp 10 us later gives the final levels a visible width.
  if (!wire.empty()) std::fprintf(f, "#%lld\n", lastTime + 1000);
  // Closing flushes buffered output, so a failed late write still shows up in the result.
  return std::fclose(f) == 0;
}

}  // namespace llad_sim
