// The simulated TV on the HDMI output: plugged in with a 1080p EDID at
// start, or as SIM_HDMI_EDID names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_internal.h"
#include "rua_internal.h"
#include "sim_internal.h"

namespace sdk {

namespace {

// Keeps the state of one simulated TV and of the display driver behind it, both as function-local
// statics shared under the chip lock. The first call of SinkLocked fills the sink from the
// environment; plug, unplug and reset then overwrite it and raise its generation. Because every
// path goes through SinkLocked, the environment is applied before a test's own change and cannot
// undo it later.
std::vector<RMuint8> DefaultEdid() {
  static const RMuint32 kVics[] = {16, 4, 5, 31, 19, 20, 2, 3, 17, 18, 1, 6, 7, 21, 22};
  std::vector<RMuint8> edid(256);
  RMuint32 n = sim_edid_build("KELVARO TV", 16, kVics, sizeof kVics / sizeof kVics[0], edid.data(),
                              static_cast<RMuint32>(edid.size()));
  edid.resize(n);
  return edid;
}

// Leaves the generation alone; sim_hdmi_reset raises it itself. An unset or empty variable keeps
// the default TV.
void FromEnvironment(Sink& s) {
  s.plugged = true;
  s.edid = DefaultEdid();
  const char* env = std::getenv("SIM_HDMI_EDID");
  if (!env || !*env) return;
  if (std::strcmp(env, "none") == 0) {
    s.plugged = false;
    s.edid.clear();
    return;
  }
  std::FILE* f = std::fopen(env, "rb");
  if (!f) {
    std::fprintf(stderr, "sim: cannot read SIM_HDMI_EDID %s: no TV plugged in\n", env);
    s.plugged = false;
    s.edid.clear();
    return;
  }
  // At most the first 1024 bytes are taken. An empty file leaves the TV plugged in with no EDID
  // bytes.
  std::vector<RMuint8> bytes(1024);
  std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(n);
  s.edid = bytes;
}

}  // namespace

// The caller must hold ChipLock, since the configured flag and the returned reference have no
// protection of their own.
Sink& SinkLocked() {
  static Sink sink;
  static bool configured = false;
  if (!configured) {
    configured = true;
    FromEnvironment(sink);
  }
  return sink;
}

sim_display_state& DisplayStateLocked() {
  static sim_display_state state{};
  return state;
}

}  // namespace sdk

extern "C" {

void sim_hdmi_plug(const RMuint8* edid, RMuint32 size) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Sink& s = sdk::SinkLocked();
  s.plugged = true;
  // With a null edid the size is ignored and the built-in EDID is used.
  s.edid = edid ? std::vector<RMuint8>(edid, edid + size) : sdk::DefaultEdid();
  ++s.generation;
  sim_trace("sim_hdmi_plug", "\"edid_size\":%lu", static_cast<unsigned long>(s.edid.size()));
}

void sim_hdmi_unplug(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Sink& s = sdk::SinkLocked();
  s.plugged = false;
  s.edid.clear();
  ++s.generation;
  sim_trace("sim_hdmi_unplug", nullptr);
}

void sim_hdmi_reset(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Sink& s = sdk::SinkLocked();
  sdk::FromEnvironment(s);
  ++s.generation;
  sdk::DisplayStateLocked() = sim_display_state{};
}

void sim_display_state_get(sim_display_state* state) {
  if (!state) return;
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  *state = sdk::DisplayStateLocked();
}

}  // extern "C"
