// The step-and-lock scan shared by drivers without a scan of their own, and
// the channel-spacing getter.
#include "tunerapi.h"
#include "tunerdrv.h"

namespace {

RMuint32 StepOf(const STunerInstance* inst) {
  return inst->tuneParams[1] != 0 ? inst->tuneParams[1] : inst->defaultStep;
}

}  // namespace

extern "C" {

RMstatus generic_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort, RMuint32* result) {
  if (!inst || !abort || !result) return TUNER_INVALID_ARGUMENT;
  const RMuint32 step = StepOf(inst);
  if (step == 0) return RM_ERROR;  // would never advance
  if (start == 0) {
    if (inst->currentFrequency == 0) return RM_ERROR;
    start = inst->currentFrequency + step;
  }
  if (end < start) return TUNER_NOTHING_FOUND;
  if (*abort == 1) {
    *result = 0;
    return TUNER_NOTHING_FOUND;
  }
  for (RMuint32 f = start;;) {
    if (inst->SetFrequency(inst, f, inst->tuneParams) != RM_OK) {
      *result = 0;
      return TUNER_NOTHING_FOUND;
    }
    RMuint32 status = 0;
    if (inst->GetData(inst, SignalStatus, &status) != RM_OK) return RM_ERROR;
    if (status == TunerSignal_Locked) {
      *result = f;
      return RM_OK;
    }
    // Unsigned: a step past the top of the range ends the scan as well.
    if (f + step > end || f + step < f) return TUNER_NOTHING_FOUND;
    f += step;
    if (*abort == 1) {
      *result = 0;
      return TUNER_NOTHING_FOUND;
    }
  }
}

RMstatus generic_GetData_ChannelSpacing(STunerInstance* inst, RMuint32* value) {
  if (!inst || !value) return TUNER_INVALID_ARGUMENT;
  *value = StepOf(inst);
  return RM_OK;
}

}  // extern "C"
