// The property writes with a display event wait and repeated while pending.
#include "sdkutil/property_set.h"

namespace sdkutil {

// Repeats a property write while it answers RM_PENDING, either waiting on a display event between
// writes or writing again at once. The event is reset before the write, so a signal left from
// earlier cannot end the wait early. With a mask, five attempts make up to ten writes; without
// one, up to five.
RMstatus SetPropertyWithEventWait(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                  RMuint32 size) {
  const RMuint32 mask = RUADisplayEventMask(module & 0xffu);
  RMstatus status = RM_PENDING;
  for (int attempt = 0; attempt < kPendingSetAttempts; ++attempt) {
    RUAEvent event{kDisplayEventModule, mask};
    if (mask) {
      const RMstatus reset = RUAResetEvent(rua, &event);
      if (reset != RM_OK) return reset;
    }
    status = RUASetProperty(rua, module, property, value, size);
    if (status == RM_PENDING && mask) {
      RMuint32 index = 0;
      const RMstatus wait = RUAWaitForMultipleEvents(rua, &event, 1, kDisplayEventWaitUs, &index);
      // A wait that itself answers RM_PENDING is no failure: the second write still follows and
      // decides the status.
      if (wait != RM_OK && wait != RM_PENDING) return wait;
      status = RUASetProperty(rua, module, property, value, size);
    }
    if (status != RM_PENDING) break;
  }
  return status;
}

RMstatus SetPropertyWhilePending(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                 RMuint32 size, int attempts) {
  RMstatus status = RUASetProperty(rua, module, property, value, size);
  for (int i = 1; i < attempts && status == RM_PENDING; ++i) {
    status = RUASetProperty(rua, module, property, value, size);
  }
  return status;
}

}  // namespace sdkutil
