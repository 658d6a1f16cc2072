// Memory hooks of the SDK over the application's zone.
#include "app/memory.h"
#include "rmhooks.h"

extern "C" {

RMzone pZ0 = nullptr;

void* RMMalloc(size_t size) { return RMMallocInZone(nullptr, pZ0, size); }
void* RMCalloc(size_t count, size_t size) { return RMCallocInZone(nullptr, pZ0, count, size); }
void* RMRealloc(void* ptr, size_t size) { return RMReallocInZone(nullptr, pZ0, ptr, size); }
void RMFree(void* ptr) { RMFreeInZone(nullptr, pZ0, ptr); }
void* RMMemset(void* ptr, RMuint8 value, size_t size) {
  return RMMemsetInZone(nullptr, pZ0, ptr, value, size);
}
void* RMMemcpy(void* dst, const void* src, size_t size) {
  return RMMemcpyInZone(nullptr, pZ0, dst, src, size);
}
RMint32 RMMemcmp(const void* a, const void* b, size_t size) {
  return RMMemcmpInZone(nullptr, pZ0, a, b, size);
}

// Lock hooks for a zone; the zone is made without them.
void mzlock(RMzone zone, RMcriticalsection cs) {
  (void)zone;
  RMEnterCriticalSection(cs);
}
void mzunlock(RMzone zone, RMcriticalsection cs) {
  (void)zone;
  RMLeaveCriticalSection(cs);
}

}
