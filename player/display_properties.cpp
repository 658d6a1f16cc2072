// Property sets on display modules: the set with an event wait for
// properties that may stay pending, the set repeated while pending, and the
// mixer input of a scaler.
#include <cstdio>

#include "player/picture_display.h"
#include "sdkutil/property_set.h"

namespace {

// Bounds the repetition, so a property that stays pending cannot hold the caller forever.
constexpr int kPendingRepeats = 100;

}  // namespace

RMstatus funDCCSP(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  return sdkutil::SetPropertyWithEventWait(rua, module, property, value, size);
}

// The label is accepted but not used; the call is otherwise the same as funDCCSP.
RMstatus funDCCSPERR(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size,
                     const char*) {
  return funDCCSP(rua, module, property, value, size);
}

// Turns the one status named by accepted into RM_OK, for callers that expect it. Other failures
// pass through unchanged.
RMstatus funDCCSPERROK(RMstatus accepted, struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                       RMuint32 size, const char* label) {
  const RMstatus status = funDCCSPERR(rua, module, property, value, size, label);
  return status != RM_OK && status == accepted ? RM_OK : status;
}

RMstatus set_property_while_pending(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                    RMuint32 size) {
  return sdkutil::SetPropertyWhilePending(rua, module, property, value, size, kPendingRepeats);
}

// The mixer answers with an index, which becomes a module id: the mixer's own id plus index times
// the stride. A null input just asks for the status, and a failed exchange leaves *input
// unwritten.
RMstatus picture_mixer_input(struct RUA* rua, RMuint32 scaler, RMuint32* input) {
  RMuint32 index = 0;
  const RMstatus status =
      RUAExchangeProperty(rua, picture_props::kMixer, picture_props::kMixerInput, &scaler, sizeof scaler, &index,
                          sizeof index);
  if (status == RM_OK && input) *input = picture_props::kMixer + index * picture_props::kMixerInputStride;
  return status;
}

// Palette size in bytes for colour modes 1 to 4; 0 means the mode has no palette size here.
RMuint32 picture_palette_bytes(RMuint32 colorMode) {
  switch (colorMode) {
    case 1: return 8;
    case 2: return 16;
    case 3: return 64;
    case 4: return 1024;
    default: return 0;
  }
}
