// Time hooks of the SDK: microseconds since the first call, and a short
// sleep that busy-waits below 20 ms.
#include <cerrno>
#include <ctime>

#include "app/time_hooks.h"
#include "common/time_scale.h"
#include "rmhooks.h"

namespace {

// Monotonic, so a clock set back cannot stretch the busy wait. Set once.
const std::uint64_t& Origin() {
  static const std::uint64_t origin = kv::MonotonicMicros();
  return origin;
}

SleepCall g_sleep = ::nanosleep;

}  // namespace

SleepCall SetSleepCall(SleepCall call) {
  const SleepCall old = g_sleep;
  g_sleep = call ? call : ::nanosleep;
  return old;
}

extern "C" {

RMuint64 LocalGetTimeInMicroSeconds(void) {
  const std::uint64_t origin = Origin();  // first: the first call sets it
  return kv::MonotonicMicros() - origin;
}

void LocalMicroSecondSleep(RMuint64 microseconds) {
  if (microseconds < 20000) {
    const RMuint64 start = LocalGetTimeInMicroSeconds();
    while (LocalGetTimeInMicroSeconds() - start < microseconds) {
    }
    return;
  }
  timespec ts{static_cast<time_t>(microseconds / 1000000u),
              static_cast<long>((microseconds % 1000000u) * 1000u)};
  while (g_sleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}
