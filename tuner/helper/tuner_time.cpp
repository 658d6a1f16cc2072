#include "tuner_time.h"

#include "common/time_scale.h"

namespace tuner {

namespace {
std::uint64_t g_slept = 0;
}  // namespace

void SleepMicros(std::uint64_t nominal) {
  g_slept += nominal;
  kv::SleepNominalMicros(nominal);
}

std::uint64_t SleptNominalMicros() { return g_slept; }

std::uint64_t NominalMillis() {
  return static_cast<std::uint64_t>(static_cast<double>(kv::MonotonicMillis()) / kv::TimeScale());
}

}  // namespace tuner
