// Test controls and counters of the detector family.
#include <atomic>

#include "detector_internal.h"
#include "sim/sim_detector.h"

namespace kv_detect {

namespace {

// Shared by all detectors of the process. Each member is atomic by itself, but the group is not
// updated or read as one unit.
struct SimState {
  std::atomic<bool> failCreate{false};
  // RM_OK stands for no override.
  std::atomic<RMstatus> audioInfo{RM_OK};
  std::atomic<bool> failOpen{false};
  std::atomic<bool> failAsf{false};
  std::atomic<RMuint32> created{0}, destroyed{0}, detections{0}, opened{0}, asfCreated{0}, asfDeleted{0};
};

// A local static is constructed on first use, so the state is ready even for calls made during
// static initialization.
SimState& Sim() {
  static SimState state;
  return state;
}

}  // namespace

// Reading a control does not clear it: a forced failure applies to every call until it is switched
// off or reset.
bool FailCreate() { return Sim().failCreate.load(); }
RMstatus AudioInfoOverride() { return Sim().audioInfo.load(); }
void CountCreated() { Sim().created++; }
void CountDestroyed() { Sim().destroyed++; }
void CountDetection() { Sim().detections++; }

// Shared with the ASF demultiplexer and open_stream.
bool FailOpenStream() { return Sim().failOpen.load(); }
bool FailAsfCreate() { return Sim().failAsf.load(); }
void CountStreamOpened() { Sim().opened++; }
void CountAsfCreated() { Sim().asfCreated++; }
void CountAsfDeleted() { Sim().asfDeleted++; }

}  // namespace kv_detect

using kv_detect::Sim;

extern "C" {

void sim_detector_fail_create(RMbool fail) { Sim().failCreate = fail != 0; }
void sim_detector_fail_audio_info(RMstatus status) { Sim().audioInfo = status; }
void sim_detector_fail_open_stream(RMbool fail) { Sim().failOpen = fail != 0; }
void sim_detector_fail_asf_create(RMbool fail) { Sim().failAsf = fail != 0; }

// The counters are loaded one after another, so the values may not belong to the same moment while
// other threads are working.
void sim_detector_counters(SimDetectorCounters* out) {
  if (!out) return;
  kv_detect::SimState& s = Sim();
  out->detectorsCreated = s.created;
  out->detectorsDestroyed = s.destroyed;
  out->detections = s.detections;
  out->streamsOpened = s.opened;
  out->asfCreated = s.asfCreated;
  out->asfDeleted = s.asfDeleted;
}

// The difference is unsigned, so it is meaningful only while destructions do not outnumber
// creations.
RMuint32 sim_detector_live(void) { return Sim().created - Sim().destroyed; }
RMuint32 sim_asf_demux_live(void) { return Sim().asfCreated - Sim().asfDeleted; }

// Call this while no detector or ASF object is alive. If one created earlier is destroyed
// afterwards, the live count becomes 0 - 1, which wraps to 4294967295.
void sim_detector_reset(void) {
  kv_detect::SimState& s = Sim();
  s.failCreate = false;
  s.audioInfo = RM_OK;
  s.failOpen = false;
  s.failAsf = false;
  s.created = 0;
  s.destroyed = 0;
  s.detections = 0;
  s.opened = 0;
  s.asfCreated = 0;
  s.asfDeleted = 0;
}

}  // extern "C"
