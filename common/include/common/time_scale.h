// Simulated time: SIM_TIME_SCALE (unset: 1) multiplies every wait the
// programs make, so tests can run minutes of nominal time in seconds.
// Traces and printed texts keep the nominal values.
#pragma once

#include <cstdint>

namespace kv {

// Microseconds in a second, for waits given in seconds.
constexpr std::uint64_t kMicrosPerSecond = 1000000;

// The factor, > 0. "0.01" makes a nominal 5 s wait last 50 ms. Read from
// the environment at the first use; later changes of the variable count
// only after ReloadTimeScale (tests that change it in-process call it).
double TimeScale();
void ReloadTimeScale();

// Nominal microseconds -> real microseconds (at least 1 for a non-zero wait).
std::uint64_t ScaledMicros(std::uint64_t nominal);

// Monotonic clock in microseconds and milliseconds (64-bit on every target).
std::uint64_t MonotonicMicros();
std::uint64_t MonotonicMillis();

// Sleeps the scaled time, restarting after signals.
void SleepNominalMicros(std::uint64_t nominal);

}  // namespace kv
