#include "tuner_time.h"

#include "common/time_scale.h"

namespace tuner {

void SleepMicros(std::uint64_t nominal) { kv::SleepNominalMicros(nominal); }

std::uint64_t NominalMillis() {
  return static_cast<std::uint64_t>(static_cast<double>(kv::MonotonicMillis()) / kv::TimeScale());
}

}  // namespace tuner
