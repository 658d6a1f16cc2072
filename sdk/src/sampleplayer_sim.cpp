// Test controls of the sample player: forced results, the slow quit, the
// live counters and the state of the running play.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sampleplayer_internal.h"
#include "sim/sim_core.h"
#include "sim/sim_sampleplayer.h"

namespace kv_sp {

namespace {

// Holds the player's test settings and counters in one process-wide record, which the C functions
// below read and change. Runs register their LiveState when they start and remove it when they
// end. ControlsLock() guards the record and LiveLock() the fields of the registered states; where
// both are needed, ControlsLock() is taken first. The environment is read once, on the first use
// of Loaded(), so settings made through the C functions override it.
struct Controls {
  bool loaded = false;
  std::map<std::string, RMint32> forced;
  RMuint32 ignoreQuitMs = 0;
  sim_sampleplayer_counters counters{};
  std::vector<LiveState*> live;  // in start order
};

std::mutex& ControlsLock() {
  static std::mutex lock;
  return lock;
}

Controls& Ctl() {
  static Controls controls;
  return controls;
}

// SIM_SAMPLEPLAYER="main_video=-1,ignore_q=500"
void LoadEnvironmentLocked(Controls& c) {
  if (c.loaded) return;
  c.loaded = true;
  const char* env = std::getenv("SIM_SAMPLEPLAYER");
  if (!env) return;
  std::string text(env);
  std::size_t at = 0;
  // Ends after the last item, because at becomes size + 1 there: for "a=1,b=2" it goes 0, 4, 8.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(at, comma - at);
    at = comma + 1;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = item.substr(0, eq);
    std::string value = item.substr(eq + 1);
    char* end = nullptr;
    long number = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number: "5x" and an empty value are skipped without a message.
    if (value.empty() || *end != '\0') continue;
    if (name == "ignore_q") {
      if (number >= 0) c.ignoreQuitMs = static_cast<RMuint32>(number);
    } else {
      c.forced[name] = static_cast<RMint32>(number);
    }
  }
}

// The caller must hold ControlsLock(), which isn't recursive.
Controls& Loaded() {
  Controls& c = Ctl();
  LoadEnvironmentLocked(c);
  return c;
}

}  // namespace

std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}

// The entry stays in place, so later calls for the same loop are forced and counted too until it
// is cleared. Without an entry, result is left alone.
bool ForcedResult(const char* loop, RMint32* result) {
  std::lock_guard<std::mutex> lock(ControlsLock());
  Controls& c = Loaded();
  auto it = c.forced.find(loop);
  if (it == c.forced.end()) return false;
  *result = it->second;
  ++c.counters.forced;
  return true;
}

RMuint64 IgnoreQuitUs() {
  std::lock_guard<std::mutex> lock(ControlsLock());
  // Widened before the product, so large settings can't wrap; 500 ms gives 500000.
  return static_cast<RMuint64>(Loaded().ignoreQuitMs) * 1000u;
}

void CountRunStarted(LiveState* state) {
  std::lock_guard<std::mutex> lock(ControlsLock());
  Controls& c = Loaded();
  ++c.counters.runsStarted;
  ++c.counters.runsLive;
  // Keeps the pointer, not a copy, so CountRunEnded() must run before the state is destroyed.
  c.live.push_back(state);
}

void CountRunEnded(LiveState* state) {
  std::lock_guard<std::mutex> lock(ControlsLock());
  Controls& c = Loaded();
  ++c.counters.runsEnded;
  if (c.counters.runsLive) --c.counters.runsLive;
  for (auto it = c.live.begin(); it != c.live.end(); ++it) {
    if (*it == state) {
      c.live.erase(it);
      break;
    }
  }
}

namespace {

void Adjust(RMuint32* counter, int delta) {
  std::lock_guard<std::mutex> lock(ControlsLock());
  // Stops at 0, where an unsigned counter would wrap to a huge value.
  if (delta < 0 && *counter == 0) return;
  *counter = static_cast<RMuint32>(static_cast<int>(*counter) + delta);
}

}  // namespace

void CountFile(int delta) { Adjust(&Ctl().counters.filesOpen, delta); }
void CountPool(int delta) { Adjust(&Ctl().counters.poolsOpen, delta); }
void CountContext(int delta) { Adjust(&Ctl().counters.contextsOpen, delta); }

}  // namespace kv_sp

extern "C" {

// A null loop clears the forced results of all loops and leaves the result argument unused.
void sim_sampleplayer_force_result(const char* loop, RMint32 result) {
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  kv_sp::Controls& c = kv_sp::Loaded();
  if (!loop) {
    c.forced.clear();
    return;
  }
  c.forced[loop] = result;
}

void sim_sampleplayer_clear_forced(const char* loop) {
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  kv_sp::Controls& c = kv_sp::Loaded();
  if (!loop) {
    c.forced.clear();
  } else {
    c.forced.erase(loop);
  }
}

// A run copies this value when it is constructed, so a change reaches later runs only.
void sim_sampleplayer_ignore_quit_ms(RMuint32 ms) {
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  kv_sp::Loaded().ignoreQuitMs = ms;
}

void sim_sampleplayer_counters_get(sim_sampleplayer_counters* out) {
  if (!out) return;
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  *out = kv_sp::Loaded().counters;
}

void sim_sampleplayer_state_get(sim_sampleplayer_state* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  kv_sp::Controls& c = kv_sp::Loaded();
  if (c.live.empty()) return;
  // With both locks held, the run can't unregister and its fields can't change during the copy. Of
  // several live runs, the one started last is shown.
  std::lock_guard<std::mutex> live(kv_sp::LiveLock());
  const kv_sp::LiveState& s = *c.live.back();
  out->live = 1;
  std::memcpy(out->loop, s.loop, sizeof out->loop);
  out->loop[sizeof out->loop - 1] = '\0';
  out->positionMs = s.positionMs;
  out->clockMs = s.clockMs;
  out->speed = s.speed;
  out->paused = s.paused ? 1 : 0;
  out->audioTrack = s.audioTrack;
  out->audioTracks = s.audioTracks;
  out->letters = s.letters;
  out->seeks = s.seeks;
  out->videoBytes = s.videoBytes;
  out->audioBytes = s.audioBytes;
}

void sim_sampleplayer_reset(void) {
  std::lock_guard<std::mutex> lock(kv_sp::ControlsLock());
  kv_sp::Controls& c = kv_sp::Loaded();
  c.forced.clear();
  c.ignoreQuitMs = 0;
  // Counts of what is open now survive, since live runs will still count them down. If they were
  // zeroed with one file open, opening a second and closing the first would show 0 with a file
  // still open.
  const sim_sampleplayer_counters keep = c.counters;
  c.counters = sim_sampleplayer_counters{};
  c.counters.runsLive = keep.runsLive;
  c.counters.filesOpen = keep.filesOpen;
  c.counters.poolsOpen = keep.poolsOpen;
  c.counters.contextsOpen = keep.contextsOpen;
}

}  // extern "C"
