#include "common/time_scale.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kv {

namespace {

// 0: not read yet.
std::atomic<double> g_scale{0.0};

double ReadScale() {
  const char* env = std::getenv("SIM_TIME_SCALE");
  if (!env || !*env) return 1.0;
  char* end = nullptr;
  double v = std::strtod(env, &end);
  if (end == env || !(v > 0.0) || v > 1e6) return 1.0;
  return v;
}

}  // namespace

double TimeScale() {
  double v = g_scale.load(std::memory_order_relaxed);
  if (v > 0.0) return v;
  v = ReadScale();
  g_scale.store(v, std::memory_order_relaxed);
  return v;
}

void ReloadTimeScale() { g_scale.store(0.0, std::memory_order_relaxed); }

std::uint64_t ScaledMicros(std::uint64_t nominal) {
  if (nominal == 0) return 0;
  double real = static_cast<double>(nominal) * TimeScale();
  if (real < 1.0) return 1;
  if (real > 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(real);
}

std::uint64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t MonotonicMillis() { return MonotonicMicros() / 1000u; }

void SleepNominalMicros(std::uint64_t nominal) {
  std::uint64_t us = ScaledMicros(nominal);
  timespec req{};
  req.tv_sec = static_cast<time_t>(us / 1000000u);
  req.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace kv
