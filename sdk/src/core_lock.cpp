// Critical sections (recursive), semaphores and the SDK objects' lock.
#include <condition_variable>
#include <mutex>

#include "rmcore.h"
#include "sdk_object.h"

struct _RMcriticalSection {
  std::recursive_mutex mutex;
};

struct _RMsemaphore {
  explicit _RMsemaphore(RMuint32 initial) : count(initial) {}
  std::mutex mutex;
  std::condition_variable posted;
  RMuint32 count;
};

extern "C" {

RMcriticalsection RMCreateCriticalSection(void) { return sdk::NewObject<_RMcriticalSection>(); }

void RMDeleteCriticalSection(RMcriticalsection cs) { sdk::DeleteObject(cs); }

void RMEnterCriticalSection(RMcriticalsection cs) {
  if (cs) cs->mutex.lock();
}

void RMLeaveCriticalSection(RMcriticalsection cs) {
  if (cs) cs->mutex.unlock();
}

RMsemaphore RMCreateSemaphore(RMuint32 initial) { return sdk::NewObject<_RMsemaphore>(initial); }

void RMDeleteSemaphore(RMsemaphore sem) { sdk::DeleteObject(sem); }

void RMSemaphoreP(RMsemaphore sem) {
  if (!sem) return;
  std::unique_lock<std::mutex> lock(sem->mutex);
  sem->posted.wait(lock, [sem] { return sem->count > 0; });
  --sem->count;
}

void RMSemaphoreV(RMsemaphore sem) {
  if (!sem) return;
  {
    std::lock_guard<std::mutex> lock(sem->mutex);
    ++sem->count;
  }
  sem->posted.notify_one();
}

}  // extern "C"

namespace {

// The lock's handle is set and cleared by the main thread at start and
// shutdown; other threads only enter and leave it in between.
RMcriticalsection g_objectLock = nullptr;

}  // namespace

void RMobject::CreateLock() {
  if (!g_objectLock) g_objectLock = RMCreateCriticalSection();
}

void RMobject::DeleteLock() {
  RMDeleteCriticalSection(g_objectLock);
  g_objectLock = nullptr;
}

bool RMobject::HasLock() { return g_objectLock != nullptr; }

void RMobject::Lock() { RMEnterCriticalSection(g_objectLock); }

void RMobject::Unlock() { RMLeaveCriticalSection(g_objectLock); }
