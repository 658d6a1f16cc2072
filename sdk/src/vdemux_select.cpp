// Demultiplexer calls of media delivery: stream selection, the LPCM
// callback, the stream table and the state reset that keeps it.
#include "sim/sim_core.h"
#include "vdemux_internal.h"

using namespace kv_vdemux;

namespace {

// Exported calls that configure media delivery and read the stream table. Of turns the opaque
// handle back into the Demux, and the calls reject a null handle with RM_ERROR. The setters only
// store values, which the delivery code consults as later data arrives.
Demux* Of(RMvdemux demux) { return reinterpret_cast<Demux*>(demux); }

}  // namespace

extern "C" {

RMstatus RMvdemuxSetVideoStream(RMvdemux demux, RMuint32 pid, RMuint32 subId) {
  Demux* d = Of(demux);
  if (!d) return RM_ERROR;
  // Set even for pid 0, so a call that selects nothing still switches media delivery on.
  d->media.on = true;
  d->media.videoPid = pid;
  d->media.videoSub = subId;
  sim_trace("RMvdemuxSetVideoStream", "\"pid\":%u,\"subId\":%u", (unsigned)pid, (unsigned)subId);
  return RM_OK;
}

RMstatus RMvdemuxSetAudioStream(RMvdemux demux, RMuint32 pid, RMuint32 subId) {
  Demux* d = Of(demux);
  if (!d) return RM_ERROR;
  d->media.on = true;
  d->media.audioPid = pid;
  d->media.audioSub = subId;
  sim_trace("RMvdemuxSetAudioStream", "\"pid\":%u,\"subId\":%u", (unsigned)pid, (unsigned)subId);
  return RM_OK;
}

RMstatus RMvdemuxSetAudioCallbacks(RMvdemux demux, void* reserved1, RMvdemuxLPCMCallback lpcm, void* reserved2,
                                   void* reserved3) {
  Demux* d = Of(demux);
  // The reserved arguments must be null. A null `lpcm` is accepted and turns the notification off.
  if (!d || reserved1 || reserved2 || reserved3) return RM_ERROR;
  d->media.lpcm = lpcm;
  return RM_OK;
}

RMstatus RMvdemuxGetNumberOfStreams(RMvdemux demux, RMuint32* count) {
  Demux* d = Of(demux);
  if (!d || !count) return RM_ERROR;
  *count = d->media.streamCount;
  return RM_OK;
}

RMstatus RMvdemuxGetStreamType(RMvdemux demux, RMuint32 index, RMuint32* pid, RMuint32* subId,
                               RMuint32* streamType) {
  Demux* d = Of(demux);
  // Valid indexes run from 0 to the stream count minus 1; output pointers may be null
  // individually.
  if (!d || index >= d->media.streamCount) return RM_ERROR;
  const StreamEntry& e = d->media.streams[index];
  if (pid) *pid = e.pid;
  if (subId) *subId = e.subId;
  // The type can still change between calls while the stream is being probed.
  if (streamType) *streamType = e.type;
  return RM_OK;
}

RMstatus RMvdemuxResetState(RMvdemux demux) {
  Demux* d = Of(demux);
  if (!d) return RM_ERROR;
  ResetState(d);
  return RM_OK;
}

}  // extern "C"
