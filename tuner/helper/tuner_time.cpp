#include "tuner_time.h"

#include <pthread.h>
#include <time.h>

#include "common/time_scale.h"

namespace tuner {

namespace {
// A lock rather than a 64-bit atomic, which the 32-bit target lacks.
pthread_mutex_t g_sleptLock = PTHREAD_MUTEX_INITIALIZER;
std::uint64_t g_slept = 0;

// Scaled pauses shorter than this spin on the monotonic clock: a sleep
// call alone overshoots by about as much (timer slack), which would make
// a scaled run's many microsecond pauses cost more than the bus itself.
constexpr std::uint64_t kSpinBelowMicros = 50;

std::uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

void Spin(std::uint64_t micros) {
  const std::uint64_t end = MonotonicNanos() + micros * 1000u;
  while (MonotonicNanos() < end) {
  }
}

struct SleptLock {
  SleptLock() { pthread_mutex_lock(&g_sleptLock); }
  ~SleptLock() { pthread_mutex_unlock(&g_sleptLock); }
  SleptLock(const SleptLock&) = delete;
  SleptLock& operator=(const SleptLock&) = delete;
};
}  // namespace

void SleepMicros(std::uint64_t nominal) {
  {
    SleptLock lock;
    g_slept += nominal;
  }
  const std::uint64_t real = kv::ScaledMicros(nominal);
  if (real < kSpinBelowMicros) {
    Spin(real);
  } else {
    kv::SleepNominalMicros(nominal);
  }
}

std::uint64_t SleptNominalMicros() { return SleptMicros(); }

std::uint64_t NominalMillis() {
  return static_cast<std::uint64_t>(static_cast<double>(kv::MonotonicMillis()) / kv::TimeScale());
}

std::uint64_t SleptMicros() {
  SleptLock lock;
  return g_slept;
}

}  // namespace tuner
