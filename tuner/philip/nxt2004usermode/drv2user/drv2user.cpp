// Port layer of the NXT2004 kit: the kit's device context is the tuner
// instance; bus access through I2Cal_*, critical sections over heap-held
// mutexes, sleeps through the library's seam, process priority.
#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "nxt2004.h"
#include "nxt_priority.h"
#include "tuner_time.h"
#include "tunerdrv.h"

namespace {

constexpr RMuint8 kBusOk = 0;
constexpr RMuint8 kBusFailed = 255;
constexpr RMuint8 kSuspendResult = 6;
constexpr int kHighPriorityRaise = 5;

const STunerInstance* Inst(void* dev) { return static_cast<const STunerInstance*>(dev); }

// Priority state: the niceness before the first raise, while raised.
bool g_raised = false;
int g_baseNice = 0;

bool CurrentNice(int* nice) {
  errno = 0;
  int v = getpriority(PRIO_PROCESS, 0);
  if (v == -1 && errno != 0) return false;
  *nice = v;
  return true;
}

RMuint8 NiceResult(int nice) { return static_cast<RMuint8>(nice & 0xff); }

}  // namespace

extern "C" {

RMuint8 iicWrite(void* dev, RMuint8 address, RMuint32 count, RMuint8* bytes) {
  if (!dev) return kBusFailed;
  RMuint32 n = count;
  return I2Cal_Write(Inst(dev)->bus, address, bytes, &n) == RM_OK && n == count ? kBusOk : kBusFailed;
}

RMuint8 iicRead(void* dev, RMuint8 address, RMuint32 count, RMuint8* bytes) {
  if (!dev) return kBusFailed;
  RMuint32 n = count;
  return I2Cal_Read(Inst(dev)->bus, address, bytes, &n) == RM_OK && n == count ? kBusOk : kBusFailed;
}

RMuint8 iicRegWrite(void* dev, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint8* bytes) {
  if (count > 0 && !bytes) return kBusFailed;
  // The register byte and the data in one transfer.
  auto* buffer = static_cast<RMuint8*>(std::malloc(static_cast<size_t>(count) + 1));
  if (!buffer) return kBusFailed;
  buffer[0] = reg;
  if (count) std::memcpy(buffer + 1, bytes, count);
  RMuint8 r = iicWrite(dev, address, count + 1, buffer);
  std::free(buffer);
  return r;
}

RMuint8 iicRegRead(void* dev, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint8* bytes) {
  RMuint8 r = iicWrite(dev, static_cast<RMuint8>(address & 0xfe), 1, &reg);
  if (r != kBusOk) return r;
  return iicRead(dev, static_cast<RMuint8>(address | 1), count, bytes);
}

RMuint8 NxtGetDev0Addr(void* dev) { return dev ? Inst(dev)->demodAddress : 0; }
RMuint8 NxtGetDev1Addr(void* dev) { return dev ? Inst(dev)->tunerAddress2 : 0; }

RMuint8 NxtInitCriticalSection(void* /*dev*/, void** handle) {
  if (!handle) return static_cast<RMuint8>(EINVAL);
  auto* m = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  if (!m) return static_cast<RMuint8>(ENOMEM);
  int r = pthread_mutex_init(m, nullptr);
  if (r != 0) {
    std::free(m);
    return static_cast<RMuint8>(r & 0xff);
  }
  *handle = m;
  return 0;
}

RMuint8 NxtDeleteCriticalSection(void* /*dev*/, void* handle) {
  if (!handle) return static_cast<RMuint8>(EINVAL);
  auto* m = static_cast<pthread_mutex_t*>(handle);
  int r = pthread_mutex_destroy(m);
  std::free(m);
  return static_cast<RMuint8>(r & 0xff);
}

RMuint8 NxtWaitForCriticalSection(void* /*dev*/, void* handle) {
  if (!handle) return static_cast<RMuint8>(EINVAL);
  return static_cast<RMuint8>(pthread_mutex_lock(static_cast<pthread_mutex_t*>(handle)) & 0xff);
}

RMuint8 NxtLeaveCriticalSection(void* /*dev*/, void* handle) {
  if (!handle) return static_cast<RMuint8>(EINVAL);
  return static_cast<RMuint8>(pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle)) & 0xff);
}

RMuint8 NxtRequestCriticalSection(void* /*dev*/, void* handle) {
  if (!handle) return static_cast<RMuint8>(EINVAL);
  return static_cast<RMuint8>(pthread_mutex_trylock(static_cast<pthread_mutex_t*>(handle)) & 0xff);
}

RMuint8 NxtSuspendThread(void* /*dev*/, RMuint32 milliseconds) {
  tuner::SleepMicros(static_cast<std::uint64_t>(milliseconds) * 1000u);
  return kSuspendResult;
}

// The raise is relative to the niceness before the first raise, so repeated
// raises do not accumulate; the normal priority restores it.
RMuint8 NxtSetHighPriority(void* /*dev*/) {
  int base = g_baseNice;
  if (!g_raised && !CurrentNice(&base)) return NXT_PRIORITY_FAILED;
  if (setpriority(PRIO_PROCESS, 0, base - kHighPriorityRaise) != 0) return NXT_PRIORITY_FAILED;
  g_baseNice = base;
  g_raised = true;
  return NiceResult(base - kHighPriorityRaise);
}

RMuint8 NxtSetNormalPriority(void* /*dev*/) {
  if (g_raised) {
    if (setpriority(PRIO_PROCESS, 0, g_baseNice) != 0) return NXT_PRIORITY_FAILED;
    g_raised = false;
    return NiceResult(g_baseNice);
  }
  int now = 0;
  if (!CurrentNice(&now)) return NXT_PRIORITY_FAILED;
  return NiceResult(now);
}

void NxtOnFatChannelLock(void* /*dev*/) {}
void NxtOnFatChannelLoss(void* /*dev*/) {}

}  // extern "C"
