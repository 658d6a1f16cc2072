// Sleeping: nominal microseconds, shortened by SIM_TIME_SCALE.
#include "common/time_scale.h"
#include "rmcore.h"

extern "C" void RMMicroSecondSleep(RMuint64 microseconds) {
  if (microseconds == 0) return;
  kv::SleepNominalMicros(microseconds);
}
