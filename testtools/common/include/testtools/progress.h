// The bound on every wait loop of the tools: a loop that has waited 60 s
// nominal (the sum of the waits it asked for) without progress gives up.
#pragma once

#include <cstdint>

namespace testtools {

constexpr std::uint64_t kNoProgressLimitUs = 60000000;
// Pause between the reads of a poll that has no wait of its own.
constexpr std::uint64_t kPollPauseUs = 10000;

class ProgressLimit {
 public:
  // Counts a wait that brought nothing; false (after printing the time-out
  // line) once the limit is reached.
  bool Spend(std::uint64_t nominalUs);
  void Progress() { waited_ = 0; }

 private:
  std::uint64_t waited_ = 0;
};

// Sleeps the poll pause (scaled by SIM_TIME_SCALE) and counts it.
bool PollPause(ProgressLimit* limit);

}  // namespace testtools
