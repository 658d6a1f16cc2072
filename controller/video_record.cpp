// The resume store's flush on the periodic update: every 31st call is the
// time to write the store when it changed. The store's slots and their
// writing come with the resume-position store; until then no call finds it
// changed, so nothing is written.
#include "controller/gui_controller.h"

namespace {
constexpr RMuint32 kFlushEvery = 31;
}  // namespace

RMstatus RMkelvaroGui::p_flush_video_record() {
  if (++videoRecordCalls < kFlushEvery) return RM_OK;
  videoRecordCalls = 0;
  return RM_OK;
}
