// The one sleep seam of the library and its nominal millisecond clock:
// every pause of the helpers and drivers goes through here, so
// SIM_TIME_SCALE shortens it while the code keeps its nominal values.
#pragma once

#include <cstdint>

namespace tuner {

void SleepMicros(std::uint64_t nominal);
// Nominal microseconds slept through the seam since the library loaded
// (for tests of the drivers' pauses).
std::uint64_t SleptNominalMicros();
// Monotonic milliseconds divided by the time scale.
std::uint64_t NominalMillis();
// Nominal microseconds paused through the seam since the start: the
// time a wait costs by its own rules, whatever the host spends around it.
std::uint64_t SleptMicros();

}  // namespace tuner
