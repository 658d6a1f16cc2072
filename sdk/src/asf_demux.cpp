// ASF demultiplexer objects.
#include <cstring>

#include "asf_internal.h"
#include "detector_internal.h"
#include "rmhooks.h"
#include "sim/sim_core.h"

extern "C" {

// The output is nulled before any test that can fail, so a failed create leaves the caller with
// null.
RMstatus RMCreateASFVDemux(RMasfVdemux* demux) {
  if (!demux) return RM_ERROR;
  *demux = nullptr;
  if (kv_detect::FailAsfCreate() || sim_should_fail("RMCreateASFVDemux", nullptr)) {
    sim_trace("RMCreateASFVDemux", "\"status\":%d", RM_ERROR);
    return RM_ERROR;
  }
  _RMasfVdemux* d = static_cast<_RMasfVdemux*>(RMMalloc(sizeof(_RMasfVdemux)));
  if (!d) return RM_ERROR;
  // Zero bytes make both flags false and every callback null: the other calls refuse the object
  // until RMASFVDemuxInit, and the walk skips a callback that was not set.
  std::memset(d, 0, sizeof(*d));
  kv_detect::CountAsfCreated();
  *demux = d;
  return RM_OK;
}

RMstatus RMASFVDemuxInit(RMasfVdemux demux) {
  if (!demux) return RM_ERROR;
  demux->initialised = true;
  // A repeated init drops the index but keeps the callbacks already set.
  demux->indexed = false;
  return RM_OK;
}

RMstatus RMASFVDemuxSetCallbacks(RMasfVdemux demux, const RMASFVDemuxCallbacks* callbacks) {
  if (!demux || !callbacks || !demux->initialised) return RM_ERROR;
  demux->callbacks = *callbacks;
  return RM_OK;
}

RMstatus RMASFVDemuxBuildIndexWithHandle(RMasfVdemux demux, RMfile file, RMuint32* objects) {
  if (objects) *objects = 0;
  if (!demux || !file || !demux->initialised) return RM_ERROR;
  // Cleared before the walk and set again only on success, because a walk that fails late may
  // already have changed firstPacket and packets.
  demux->indexed = false;
  RMstatus status = kv_asf::WalkFile(demux, file, objects);
  demux->indexed = status == RM_OK;
  sim_trace("RMASFVDemuxBuildIndexWithHandle", "\"objects\":%u,\"status\":%d", objects ? (unsigned)*objects : 0u,
            (int)status);
  return status;
}

RMstatus RMASFVDemuxGetDataInfo(RMasfVdemux demux, RMuint64* firstPacketOffset, RMuint64* packets) {
  if (!demux || !demux->indexed) return RM_ERROR;
  // Either output may be null when the caller wants only the other.
  if (firstPacketOffset) *firstPacketOffset = demux->firstPacket;
  if (packets) *packets = demux->packets;
  return RM_OK;
}

RMstatus RMDeleteASFVDemux(RMasfVdemux demux) {
  if (!demux) return RM_ERROR;
  RMFree(demux);
  kv_detect::CountAsfDeleted();
  return RM_OK;
}

}  // extern "C"
