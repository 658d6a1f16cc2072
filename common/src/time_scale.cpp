#include "common/time_scale.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kv {

namespace {

// The value read from the environment, in one of two slots: `g_slot` names
// the valid one (-1: not read yet). A re-read fills the other slot, so a
// reader of the old value never meets a write. (32-bit targets have no
// lock-free 8-byte atomics, hence no atomic double.)
double g_values[2] = {1.0, 1.0};
std::atomic<int> g_slot{-1};
// One re-read at a time (a plain pthread mutex: the libraries that carry
// this file must not need the C++ runtime).
pthread_mutex_t g_readLock = PTHREAD_MUTEX_INITIALIZER;
int g_next = 0;         // the slot the next re-read fills, under g_readLock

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
  int slot = g_slot.load(std::memory_order_acquire);
  if (slot >= 0) return g_values[slot];
  pthread_mutex_lock(&g_readLock);
  slot = g_slot.load(std::memory_order_acquire);
  if (slot < 0) {
    slot = g_next;
    g_next = 1 - g_next;
    g_values[slot] = ReadScale();
    g_slot.store(slot, std::memory_order_release);
  }
  const double v = g_values[slot];
  pthread_mutex_unlock(&g_readLock);
  return v;
}

// Under the read lock: a read in progress (the variable taken, its value not
// kept yet) ends first, so it cannot keep the old value over this reload.
void ReloadTimeScale() {
  pthread_mutex_lock(&g_readLock);
  g_slot.store(-1, std::memory_order_release);
  pthread_mutex_unlock(&g_readLock);
}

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
  return static_cast<std::uint64_t>(ts.tv_sec) * kMicrosPerSecond +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t MonotonicMillis() { return MonotonicMicros() / 1000u; }

void SleepNominalMicros(std::uint64_t nominal) {
  std::uint64_t us = ScaledMicros(nominal);
  timespec req{};
  req.tv_sec = static_cast<time_t>(us / kMicrosPerSecond);
  req.tv_nsec = static_cast<long>((us % kMicrosPerSecond) * 1000u);
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace kv
