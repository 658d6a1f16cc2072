// Retrying property set and decoder commands.
#include "testtools/protocol.h"

#include "sdkutil/property_set.h"

using namespace testtools;

RMstatus SetPropertyRetry(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  return sdkutil::SetPropertyWithEventWait(rua, module, property, value, size);
}

namespace {

// The done event is reset before the command is written. A completion left from an earlier command
// then cannot end this wait, and a fast completion of this one is not wiped out.
RMstatus Command(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint32 command) {
  RUAEvent event{module, kCommandDoneMask};
  RMstatus status = RUAResetEvent(rua, &event);
  if (status != RM_OK) return status;
  status = RUASetProperty(rua, module, property, &command, sizeof command);
  if (status != RM_OK) return status;
  RMuint32 index = 0;
  // The wait's own status is returned, so callers that compare with RM_OK also treat a command
  // that was not finished in time as failed.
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
