#include "tuner_time.h"

#include <pthread.h>

#include "common/time_scale.h"

namespace tuner {

namespace {
// A lock rather than a 64-bit atomic, which the 32-bit target lacks.
pthread_mutex_t g_sleptLock = PTHREAD_MUTEX_INITIALIZER;
std::uint64_t g_slept = 0;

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
  kv::SleepNominalMicros(nominal);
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
