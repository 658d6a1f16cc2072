// Retrying property set and decoder commands.
#include "testtools/protocol.h"

using namespace testtools;

RMstatus SetPropertyRetry(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  const RMuint32 mask = EMHWLIB_DISPLAY_EVENT_ID(module);
  RMstatus status = RM_PENDING;
  for (int attempt = 0; attempt < kSetAttempts; ++attempt) {
    RUAEvent event{kDisplayEventModule, mask};
    if (mask) {
      const RMstatus reset = RUAResetEvent(rua, &event);
      if (reset != RM_OK) return reset;
    }
    status = RUASetProperty(rua, module, property, value, size);
    if (status == RM_PENDING && mask) {
      RMuint32 index = 0;
      const RMstatus wait = RUAWaitForMultipleEvents(rua, &event, 1, kDisplayEventWaitUs, &index);
      if (wait != RM_OK && wait != RM_PENDING) return wait;
      status = RUASetProperty(rua, module, property, value, size);
    }
    if (status != RM_PENDING) break;
  }
  return status;
}

namespace {

RMstatus Command(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint32 command) {
  RUAEvent event{module, kCommandDoneMask};
  RMstatus status = RUAResetEvent(rua, &event);
  if (status != RM_OK) return status;
  status = RUASetProperty(rua, module, property, &command, sizeof command);
  if (status != RM_OK) return status;
  RMuint32 index = 0;
  return RUAWaitForMultipleEvents(rua, &event, 1, kCommandWaitUs, &index);
}

}  // namespace

RMstatus VideoDecoderCommand(struct RUA* rua, RMuint32 command) {
  return Command(rua, kVideoDecoder, kVideoCommandProperty, command);
}

RMstatus AudioDecoderCommand(struct RUA* rua, RMuint32 command) {
  return Command(rua, kAudioDecoder, kAudioCommandProperty, command);
}

RMstatus DemuxCommand(struct RUA* rua, RMuint32 command) { return Command(rua, kDemux, kDemuxCommandProperty, command); }
