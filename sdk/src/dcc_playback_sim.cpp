// The test control that opens a whole playback context through the DCC
// calls, as the sample player does, and hands back the record it reports.
#include <cstring>
#include <new>

#include "dcc_internal.h"
#include "sim/sim_dcc.h"
#include "sim_internal.h"

namespace {

// Zero in an option means not given, so module 0 cannot be asked for this way.
RMuint32 Or(RMuint32 value, RMuint32 fallback) { return value ? value : fallback; }

}  // namespace

extern "C" {

RMstatus sim_dcc_open_playback(struct DCC* pDCC, const sim_playback_options* options, DCCContextInfo* info) {
  if (!info) return RM_INVALID_PARAMETER;
  // Cleared before anything is opened, so that sim_dcc_close_playback can tell by null which
  // handles were never filled.
  std::memset(info, 0, sizeof *info);
  sim_playback_options o{};
  if (options) {
    o = *options;
  } else {
    // Without options the context gets video and a single audio source; the other fields stay
    // zero.
    o.video = TRUE;
    o.audio = TRUE;
  }
  RUA* rua = nullptr;
  {
    // The lock covers only the check and the read of pRUA. The open calls below lock the same
    // non-recursive mutex themselves and would deadlock if it were still held.
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ValidDccLocked(pDCC)) return RM_INVALID_PARAMETER;
    rua = pDCC->pRUA;
  }
  info->pRUA = rua;
  info->pDCC = pDCC;
  info->displayModuleID = Or(o.displayModuleID, 6);
  info->videoDecoderModuleID = Or(o.videoDecoderModuleID, 40);
  info->audioDecoderModuleID = Or(o.audioDecoderModuleID, 41);
  info->audioEngineModuleID = Or(o.audioEngineModuleID, 27);
  info->spuDecoderModuleID = Or(o.spuDecoderModuleID, 42);
  info->demuxModuleID = o.demux ? Or(o.demuxModuleID, 43) : 0;

  // The clock comes first because both profiles below carry its pointer. After a failure the
  // remaining steps are skipped.
  RMstatus status = DCCSTCOpen(pDCC, 0, &info->pStcSource);
  if (status == RM_OK && o.video) {
    DCCVideoSourceProfile p{info->videoDecoderModuleID, info->displayModuleID, info->pStcSource};
    status = DCCOpenVideoSource(pDCC, &p, &info->pVideoSource);
  }
  DCCAudioSourceProfile ap{info->audioDecoderModuleID, info->audioEngineModuleID, info->pStcSource};
  // multipleAudio wins when both audio options are set; it opens a multiple source with one
  // instance.
  if (status == RM_OK && o.multipleAudio) {
    status = DCCOpenMultipleAudioSource(pDCC, &ap, 1, &info->pMultipleAudioSource);
  } else if (status == RM_OK && o.audio) {
    status = DCCOpenAudioSource(pDCC, &ap, &info->pAudioSource);
  }
  if (status == RM_OK) {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    // 5 is the same state value as kPlaying in dcc_source.cpp.
    sdk::SetDecoderStateLocked(pDCC->board, info->spuDecoderModuleID, 5);
    if (o.demux) {
      sdk::DccObject* demux = new (std::nothrow) sdk::DccObject(sdk::DccKind::Demux);
      if (demux) {
        sdk::AdoptLocked(pDCC, demux);
        info->demuxHandle = demux;
      }
    }
  }
  sim_trace("sim_dcc_open_playback", "\"video\":%u,\"audio\":%u,\"multiple\":%u,\"demux\":%u,\"status\":\"%s\"",
            static_cast<unsigned>(o.video), static_cast<unsigned>(o.audio), static_cast<unsigned>(o.multipleAudio),
            static_cast<unsigned>(o.demux), RMstatusToString(status));
  // Undoes whatever was opened before the failure and zeroes the record again.
  if (status != RM_OK) sim_dcc_close_playback(info);
  return status;
}

// The sources are closed before the clock they point to. Fields that are null are skipped, so a
// partly filled record is accepted.
void sim_dcc_close_playback(DCCContextInfo* info) {
  if (!info) return;
  if (info->pVideoSource) DCCCloseVideoSource(info->pVideoSource);
  if (info->pAudioSource) DCCCloseAudioSource(info->pAudioSource);
  if (info->pMultipleAudioSource) DCCCloseMultipleAudioSource(info->pMultipleAudioSource);
  if (info->pStcSource) DCCSTCClose(info->pStcSource);
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (info->demuxHandle) {
      sdk::DccObject* d = sdk::OpenObjectLocked(info->demuxHandle, sdk::DccKind::Demux);
      // The demux object has no close call of its own, so it is marked closed directly.
      if (d) d->closed = true;
    }
    // The board is read from the DCC, so the DCC must still be live.
    if (info->pDCC && sdk::ValidDccLocked(info->pDCC) && info->spuDecoderModuleID) {
      sdk::ClearDecoderStateLocked(info->pDCC->board, info->spuDecoderModuleID);
    }
  }
  // Leaves no handles behind, so a second call with the same record closes nothing.
  std::memset(info, 0, sizeof *info);
}

}  // extern "C"
