// Video and audio sources: play commands drive the decoder modules' state
// (properties 4109 and 4194) and the display module's displayed time.
#include <new>

#include "dcc_internal.h"
#include "screen_watch.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace {

// These are the values stored as decoder state and reported by the sim_dcc state calls. New
// sources start with state 1 in dcc_internal.h, which has to stay equal to kStopped.
constexpr RMuint32 kStopped = 1;
constexpr RMuint32 kPaused = 3;
constexpr RMuint32 kPlaying = 5;
constexpr RMuint32 kFast = 7;
constexpr RMuint32 kStepping = 9;
// Times here count 45000 units a second, and 45000 / 25 = 1800.
constexpr RMuint64 kFrame45k = 1800;  // one frame at 25 Hz

// Only in these two states does the displayed time follow the clock. Stopped, paused and stepping
// sources show frozen45k.
bool Moving(const DCCVideoSource& v) { return v.state == kPlaying || v.state == kFast; }

// Without a clock, or once the clock is closed, the last frozen time is returned even while
// playing. Reading closed on the clock is possible because closed objects stay allocated until
// their DCC closes.
RMuint64 LiveTime45kLocked(const DCCVideoSource& v) {
  if (!Moving(v) || !v.stc || v.stc->closed) return v.frozen45k;
  return sdk::TicksToUnits(sdk::StcTicksLocked(*v.stc), 45000);
}

DCCVideoSource* VideoLocked(DCCVideoSource* source) {
  return static_cast<DCCVideoSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::Video));
}

// The time must be captured before the state changes, because LiveTime45kLocked looks at the old
// state. Pausing a playing source at 90000 stores 90000; with the order reversed the source would
// already count as still, and the older frozen value would be kept.
void SetVideoStateLocked(DCCVideoSource& v, RMuint32 state) {
  v.frozen45k = LiveTime45kLocked(v);
  v.state = state;
  sdk::SetDecoderStateLocked(v.owner->board, v.decoderModule, state);
}

// Common path of the video calls: look up the handle, ask sim_should_fail, then run act under the
// chip lock; waking and tracing follow after the lock is released. act is a plain function
// pointer, so the lambdas passed in cannot capture and get their one value through arg. The traced
// module stays 0 when act did not run.
RMstatus VideoCall(const char* call, DCCVideoSource* source, RMuint32 arg, void (*act)(DCCVideoSource&, RMuint32)) {
  RMstatus status = RM_OK;
  RMuint32 module = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = VideoLocked(source);
    // The handle is checked first, so a bad one gives RM_INVALID_PARAMETER whatever
    // sim_should_fail would say.
    if (!v) {
      status = RM_INVALID_PARAMETER;
    } else if (sim_should_fail(call, nullptr)) {
      status = RM_ERROR;
    } else {
      module = v->decoderModule;
      act(*v, arg);
    }
  }
  // Also reached after a failed call, so a waiter must check its own condition again and not take
  // the wake as a change.
  sdk::ChipWake().notify_all();
  sim_trace(call, "\"module\":%lu,\"arg\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(module),
            static_cast<unsigned long>(arg), RMstatusToString(status));
  return status;
}

// The lookup for calls that use a source: a closed one counts as a stale use.
sdk::SimAudioSource* AudioLocked(DCCAudioSource* source) { return sdk::AudioOfLocked(source, true); }

// Common path of play, pause, stop and close for audio. With close set, the state argument is
// ignored.
RMstatus AudioCall(const char* call, DCCAudioSource* source, RMuint32 state, bool close) {
  RMstatus status = RM_OK;
  RMuint32 module = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::SimAudioSource* a = AudioLocked(source);
    // A member of a multiple source can be played, paused and stopped alone but not closed alone;
    // it closes with its parent.
    if (!a || (close && a->partOfMultiple)) {
      status = RM_INVALID_PARAMETER;
    } else if (sim_should_fail(call, nullptr)) {
      status = RM_ERROR;
    } else {
      module = a->pub.audioDecoderModuleID;
      if (close) {
        // Closing only marks the object. It stays registered, so a later use of the handle is
        // still recognised as stale.
        a->closed = true;
        sdk::ClearDecoderStateLocked(a->owner->board, module);
      } else {
        a->state = state;
        sdk::SetDecoderStateLocked(a->owner->board, module, state);
      }
    }
  }
  sim_trace(call, "\"module\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(module), RMstatusToString(status));
  return status;
}

// Builds the internal object around the public record and registers it with the DCC. Callers
// outside get the address of pub, not of the object, and AudioOfLocked leads back from it. Null
// means no memory, with nothing registered.
sdk::SimAudioSource* NewAudioLocked(struct DCC* dcc, const DCCAudioSourceProfile& p, bool multiple) {
  sdk::SimAudioSource* a = new (std::nothrow) sdk::SimAudioSource;
  if (!a) return nullptr;
  a->pub.pRUA = dcc->pRUA;
  a->pub.pDCC = dcc;
  a->pub.audioDecoderModuleID = p.decoderModuleID;
  a->pub.audioEngineModuleID = p.engineModuleID;
  a->pub.chip = a;
  a->stc = p.stc;
  a->partOfMultiple = multiple;
  sdk::AdoptLocked(dcc, a);
  sdk::SetDecoderStateLocked(dcc->board, p.decoderModuleID, kStopped);
  return a;
}

}  // namespace

namespace sdk {

// Answers from the first open video source on that board and display. The set is ordered by
// address, so when two sources share a display, which one answers is not fixed. Without a match
// the result is false and value is left untouched.
bool DisplayedTime45kLocked(RMuint32 board, RMuint32 displayModule, RMuint64* value) {
  for (DccObject* o : DccObjectsLocked()) {
    if (o->kind != DccKind::Video || o->closed || o->owner->board != board) continue;
    const DCCVideoSource* v = static_cast<const DCCVideoSource*>(o);
    if (v->displayModule != displayModule) continue;
    *value = LiveTime45kLocked(*v);
    return true;
  }
  return false;
}

// Raises the display event for every open source fed by this decoder, so one decoder with sources
// on two displays sets both bits. It only sets bits and wakes nobody.
void EndOfStreamLocked(RMuint32 board, RMuint32 moduleID) {
  for (DccObject* o : DccObjectsLocked()) {
    if (o->kind != DccKind::Video || o->closed || o->owner->board != board) continue;
    const DCCVideoSource* v = static_cast<const DCCVideoSource*>(o);
    if (v->decoderModule == moduleID) ChipOfBoard(board).modules[3].events |= RUADisplayEventMask(v->displayModule);
  }
}

}  // namespace sdk

extern "C" {

RMstatus DCCOpenVideoSource(struct DCC* pDCC, const DCCVideoSourceProfile* profile, DCCVideoSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!source || !profile || !sdk::ValidDccLocked(pDCC) ||
        (profile->stc && !sdk::OpenObjectLocked(profile->stc, sdk::DccKind::Stc))) {
      status = RM_INVALID_PARAMETER;
    } else {
      DCCVideoSource* v = new (std::nothrow) DCCVideoSource;
      if (!v) {
        status = RM_INSUFFICIENT_MEMORY;
      } else {
        v->decoderModule = profile->decoderModuleID;
        v->displayModule = profile->displayModuleID;
        v->stc = profile->stc;
        sdk::AdoptLocked(pDCC, v);
        sdk::SetDecoderStateLocked(pDCC->board, v->decoderModule, kStopped);
        *source = v;
      }
    }
  }
  sim_trace("DCCOpenVideoSource", "\"decoder\":%lu,\"display\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(profile ? profile->decoderModuleID : 0),
            static_cast<unsigned long>(profile ? profile->displayModuleID : 0), RMstatusToString(status));
  return status;
}

// Works in two locked steps: the first answers a pending close or notes what the source owns, the
// second closes it through VideoCall. What it owns is released at the end, without the chip lock.
RMstatus DCCCloseVideoSource(DCCVideoSource* source) {
  RMuint32 surface = 0;
  std::vector<RMuint32> pictures;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::DccCounters& counters = sdk::DccCountersLocked();
    // Looked up without counting a use: the close below counts a stale one.
    DCCVideoSource* open = sdk::OpenVideoUncountedLocked(source);
    // Only an open source uses up a pending answer. A stale handle falls through to VideoCall,
    // which refuses it and counts the use.
    if (counters.closePending > 0 && open) {
      --counters.closePending;
      sim_trace("DCCCloseVideoSource", "\"module\":0,\"arg\":0,\"status\":\"%s\"", RMstatusToString(RM_PENDING));
      return RM_PENDING;
    }
    // Copied now because the close step resets both fields.
    if (open) surface = open->osdSurface;
    if (open) pictures = open->pictures;
  }
  // Runs under the chip lock. The source leaves the scaler inputs in the same step that marks it
  // closed, so no other holder of the lock sees one without the other.
  RMstatus status = VideoCall("DCCCloseVideoSource", source, 0, [](DCCVideoSource& v, RMuint32) {
    v.closed = true;
    v.osdSurface = 0;
    v.pictures.clear();
    v.shownPicture = -1;
    sdk::ForgetScalerSourceLocked(&v);
    sdk::ClearDecoderStateLocked(v.owner->board, v.decoderModule);
  });
  // The surface goes with its source (outside the chip lock: the registry
  // has its own).
  if (status == RM_OK && surface) sim_surface_destroy(surface);
  // After a failed close the source is still open and still owns its pictures, so they are freed
  // only on RM_OK.
  if (status == RM_OK) sdk::FreeSourcePictures(pictures);
  // A plain decoder source has neither surface nor pictures, and closing it reports no layer
  // change.
  if (status == RM_OK && (surface || !pictures.empty())) gfx::NoteLayerChange();
  return status;
}

// Step and IFrame have states of their own; any other command ends up as kPlaying. The raw command
// is kept for sim_dcc_video_state.
RMstatus DCCPlayVideoSource(DCCVideoSource* source, DCCVideoPlayCommand command) {
  return VideoCall("DCCPlayVideoSource", source, static_cast<RMuint32>(command), [](DCCVideoSource& v, RMuint32 c) {
    v.lastCommand = c;
    if (c == DCCVideoPlayCommand_Step) {
      SetVideoStateLocked(v, kStepping);
      // Must follow the state change, which has just stored the current time: a step at 45000
      // shows 46800. Stepping does not follow the clock, so a second step adds up to 48600.
      v.frozen45k += kFrame45k;
    } else {
      SetVideoStateLocked(v, c == DCCVideoPlayCommand_IFrame ? kFast : kPlaying);
    }
  });
}

RMstatus DCCPauseVideoSource(DCCVideoSource* source) {
  return VideoCall("DCCPauseVideoSource", source, 0, [](DCCVideoSource& v, RMuint32) { SetVideoStateLocked(v, kPaused); });
}

// stopMode appears only in the trace; every mode leads to the same stopped state.
RMstatus DCCStopVideoSource(DCCVideoSource* source, RMuint32 stopMode) {
  return VideoCall("DCCStopVideoSource", source, stopMode,
                   [](DCCVideoSource& v, RMuint32) { SetVideoStateLocked(v, kStopped); });
}

RMstatus DCCOpenAudioSource(struct DCC* pDCC, const DCCAudioSourceProfile* profile, DCCAudioSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!source || !profile || !sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else {
      sdk::SimAudioSource* a = NewAudioLocked(pDCC, *profile, false);
      if (!a) status = RM_INSUFFICIENT_MEMORY;
      else *source = &a->pub;
    }
  }
  sim_trace("DCCOpenAudioSource", "\"decoder\":%lu,\"engine\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(profile ? profile->decoderModuleID : 0),
            static_cast<unsigned long>(profile ? profile->engineModuleID : 0), RMstatusToString(status));
  return status;
}

RMstatus DCCCloseAudioSource(DCCAudioSource* source) { return AudioCall("DCCCloseAudioSource", source, 0, true); }
RMstatus DCCPlayAudioSource(DCCAudioSource* source) { return AudioCall("DCCPlayAudioSource", source, kPlaying, false); }
RMstatus DCCPauseAudioSource(DCCAudioSource* source) { return AudioCall("DCCPauseAudioSource", source, kPaused, false); }
RMstatus DCCStopAudioSource(DCCAudioSource* source) { return AudioCall("DCCStopAudioSource", source, kStopped, false); }

// Takes either a record handed out by a DCC or one the caller filled in. For the second kind the
// chip instance and engine are read from the record itself, so it must be readable memory.
RMstatus DCCSetAudioSourceVolume(DCCAudioSource* source, RMuint32 volume) {
  RMstatus status = RM_OK;
  RMuint32 engine = 0;
  bool own = false;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::SimAudioSource* a = sdk::AudioOfLocked(source, false);
    bool stale = false;
    // AudioOfLocked gives null both for a closed source and for a caller's own record. This search
    // by address tells them apart, so that a closed source is refused and not taken for a caller's
    // record.
    for (sdk::DccObject* o : sdk::DccObjectsLocked()) {
      if (o->kind == sdk::DccKind::Audio && &static_cast<sdk::SimAudioSource*>(o)->pub == source && o->closed) stale = true;
    }
    if (stale) {
      sdk::AudioOfLocked(source, true);  // counts the stale use
      status = RM_INVALID_PARAMETER;
    } else if (!source) {
      status = RM_INVALID_PARAMETER;
    } else {
      // A caller's own record names the chip instance and the engine.
      own = a == nullptr;
      RUA* rua = own ? source->pRUA : a->pub.pRUA;
      engine = own ? source->audioEngineModuleID : a->pub.audioEngineModuleID;
      // The instance is checked before its boardNumber is read below.
      if (!sdk::ChipOfLocked(rua)) {
        status = RM_INVALID_PARAMETER;
      } else {
        // Volume is kept per board and engine, not per source: two sources on the same engine
        // share one value and the last call wins.
        sdk::DccCountersLocked().engineVolume[{rua->boardNumber, engine}] = volume;
      }
    }
  }
  sim_trace("DCCSetAudioSourceVolume", "\"engine\":%lu,\"volume\":%lu,\"record\":\"%s\",\"status\":\"%s\"",
            static_cast<unsigned long>(engine), static_cast<unsigned long>(volume), own ? "caller" : "dcc",
            RMstatusToString(status));
  return status;
}

// Accepts 1 to 8 profiles. Each single is an audio object of its own, registered with the DCC and
// marked as part of a multiple source.
RMstatus DCCOpenMultipleAudioSource(struct DCC* pDCC, const DCCAudioSourceProfile* profiles, RMuint32 count,
                                    DCCMultipleAudioSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!source || !profiles || count == 0 || count > 8 || !sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else {
      DCCMultipleAudioSource* m = new (std::nothrow) DCCMultipleAudioSource;
      if (!m) {
        status = RM_INSUFFICIENT_MEMORY;
      } else {
        sdk::AdoptLocked(pDCC, m);
        for (RMuint32 i = 0; i < count; ++i) {
          sdk::SimAudioSource* a = NewAudioLocked(pDCC, profiles[i], true);
          if (a) m->singles.push_back(a);
        }
        *source = m;
      }
    }
  }
  sim_trace("DCCOpenMultipleAudioSource", "\"count\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(count),
            RMstatusToString(status));
  return status;
}

RMstatus DCCCloseMultipleAudioSource(DCCMultipleAudioSource* source) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    auto* m = static_cast<DCCMultipleAudioSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::MultipleAudio));
    if (!m) {
      status = RM_INVALID_PARAMETER;
    } else {
      m->closed = true;
      // The singles have to be closed here, because AudioCall refuses to close them one by one.
      for (sdk::SimAudioSource* a : m->singles) {
        a->closed = true;
        sdk::ClearDecoderStateLocked(a->owner->board, a->pub.audioDecoderModuleID);
      }
    }
  }
  sim_trace("DCCCloseMultipleAudioSource", "\"status\":\"%s\"", RMstatusToString(status));
  return status;
}

// Instances count from 0 in the order of singles. The record returned belongs to the multiple
// source: it can be played, paused and stopped, but it becomes stale when the parent closes.
RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(DCCMultipleAudioSource* source,
                                                                 RMuint32 instance, DCCAudioSource** single) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    auto* m = static_cast<DCCMultipleAudioSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::MultipleAudio));
    if (!m || !single || instance >= m->singles.size()) {
      status = RM_INVALID_PARAMETER;
    } else {
      *single = &m->singles[instance]->pub;
    }
  }
  sim_trace("DCCMultipleAudioSourceGetSingleDecoderHandleForInstance", "\"instance\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(instance), RMstatusToString(status));
  return status;
}

// Either output may be null when the caller does not want it. Asking about a closed source counts
// as a stale use.
RMstatus sim_dcc_video_state(DCCVideoSource* source, RMuint32* command, RMuint32* state) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  DCCVideoSource* v = static_cast<DCCVideoSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::Video));
  if (!v) return RM_INVALID_PARAMETER;
  if (command) *command = v->lastCommand;
  if (state) *state = v->state;
  return RM_OK;
}

// Unlike the video query, this one passes false to the lookup, so asking about a closed source is
// refused without being counted.
RMstatus sim_dcc_audio_state(DCCAudioSource* source, RMuint32* state) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::SimAudioSource* a = sdk::AudioOfLocked(source, false);
  if (!a) return RM_INVALID_PARAMETER;
  if (state) *state = a->state;
  return RM_OK;
}

}  // extern "C"
