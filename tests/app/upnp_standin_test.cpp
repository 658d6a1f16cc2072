#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "upnp/rmupnp.h"

namespace {

// The stand-in keeps process-wide state, so each order runs in a child.
void StartThenStop() {
  std::atomic<bool> returned{false};
  std::thread t([&] {
    RMupnpStart();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (returned) std::_Exit(2);  // must block until the stop
  RMupnpStop();
  t.join();
  RMupnpExit();
  std::_Exit(returned ? 0 : 3);
}

void StopThenStart() {
  RMupnpStop();  // before the stack exists: remembered
  RMupnpStart();  // returns at once
  std::_Exit(0);
}

TEST(UpnpStandIn, StartBlocksUntilStop) {
  // "fast": the cross build has no binfmt to re-execute itself.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(StartThenStop(), testing::ExitedWithCode(0), "");
}

TEST(UpnpStandIn, StopBeforeStartIsRemembered) {
  // "fast": the cross build has no binfmt to re-execute itself.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(StopThenStart(), testing::ExitedWithCode(0), "");
}

}  // namespace
