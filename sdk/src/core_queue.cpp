// Core queues: bounded FIFOs of pointers, safe to share between threads.
#include <mutex>

#include "rmcore.h"
#include "sdk_object.h"

namespace {

// Far above any queue of the system; keeps capacity * pointer size small.
constexpr RMuint32 kMaxCapacity = 1u << 20;

}  // namespace

struct _RMcoreQueue {
  std::mutex mutex;
  void** items = nullptr;  // ring of `capacity` slots, from the memory hooks
  RMuint32 capacity = 0;
  RMuint32 first = 0;
  RMuint32 count = 0;
};

extern "C" {

RMcoreQueue RMCreateCoreQueue(RMuint32 capacity) {
  if (capacity == 0 || capacity > kMaxCapacity) return nullptr;
  void** items = static_cast<void**>(RMMalloc(capacity * sizeof(void*)));
  if (!items) return nullptr;
  _RMcoreQueue* q = sdk::NewObject<_RMcoreQueue>();
  if (!q) {
    RMFree(items);
    return nullptr;
  }
  q->items = items;
  q->capacity = capacity;
  return q;
}

void RMDeleteCoreQueue(RMcoreQueue queue) {
  if (!queue) return;
  RMFree(queue->items);
  sdk::DeleteObject(queue);
}

RMstatus RMInsertLastCoreQueue(RMcoreQueue queue, void* item) {
  if (!queue) return RM_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(queue->mutex);
  if (queue->count == queue->capacity) return RM_ERROR;
  queue->items[(queue->first + queue->count) % queue->capacity] = item;
  ++queue->count;
  return RM_OK;
}

RMstatus RMRemoveFirstCoreQueue(RMcoreQueue queue, void** item) {
  if (!queue || !item) return RM_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(queue->mutex);
  if (queue->count == 0) return RM_ERROR;
  *item = queue->items[queue->first];
  queue->first = (queue->first + 1) % queue->capacity;
  --queue->count;
  return RM_OK;
}

RMuint32 RMGetCountCoreQueue(RMcoreQueue queue) {
  if (!queue) return 0;
  std::lock_guard<std::mutex> lock(queue->mutex);
  return queue->count;
}

}  // extern "C"
