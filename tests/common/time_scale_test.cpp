// The time scale read again after a change of SIM_TIME_SCALE, also while
// other threads read it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/time_scale.h"

namespace {

// A reload that meets a read in progress (the variable taken, the value not
// yet kept) must not be lost: the read after the reload sees the new value.
TEST(TimeScale, ReloadDuringReadsIsNeverLost) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) (void)kv::TimeScale();
    });
  int lost = 0;
  for (int round = 0; round < 20000 && lost == 0; ++round) {
    // A change the readers start to take, then the one that counts.
    ::setenv("SIM_TIME_SCALE", "0.5", 1);
    kv::ReloadTimeScale();
    for (volatile int spin = 0; spin < round % 64; ++spin) {
    }
    ::setenv("SIM_TIME_SCALE", "0.25", 1);
    kv::ReloadTimeScale();
    if (kv::TimeScale() != 0.25) ++lost;
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  ::unsetenv("SIM_TIME_SCALE");
  kv::ReloadTimeScale();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(kv::TimeScale(), 1.0);
}

}  // namespace
