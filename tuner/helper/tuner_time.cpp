#include "tuner_time.h"

#include <atomic>

#include "common/time_scale.h"

namespace tuner {

namespace {
std::atomic<std::uint64_t> g_slept{0};
}

void SleepMicros(std::uint64_t nominal) {
  g_slept.fetch_add(nominal, std::memory_order_relaxed);
  kv::SleepNominalMicros(nominal);
}

std::uint64_t NominalMillis() {
  return static_cast<std::uint64_t>(static_cast<double>(kv::MonotonicMillis()) / kv::TimeScale());
}

std::uint64_t SleptMicros() { return g_slept.load(std::memory_order_relaxed); }

}  // namespace tuner
