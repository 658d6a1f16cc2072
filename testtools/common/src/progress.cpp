/*
 * Adds up nominal waiting time so that polling loops give up once the no-progress limit is
 * reached.
 */
#include "testtools/progress.h"

#include <cstdio>

#include "common/time_scale.h"

namespace testtools {

bool ProgressLimit::Spend(std::uint64_t nominalUs) {
  waited_ += nominalUs;
  // Reaching the limit exactly already counts as a time-out.
  if (waited_ < kNoProgressLimitUs) return true;
  std::printf("Time-out: no progress for 60 s, terminating program...\n");
  std::fflush(stdout);
  return false;
}

bool PollPause(ProgressLimit* limit) {
  kv::SleepNominalMicros(kPollPauseUs);
  return limit->Spend(kPollPauseUs);
}

}  // namespace testtools
