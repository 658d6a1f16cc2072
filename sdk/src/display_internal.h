// Shared pieces of the display/HDMI modules: the TV standard table and the
// simulated TV's state.
#pragma once

#include <vector>

#include "rmdisplay.h"
#include "sim/sim_hdmi.h"

namespace sdk {

struct StandardInfo {
  RMuint32 id;
  const char* name;     // the standard's own name
  const char* hdmiName; // the "-f" word after -digital, null when none
  RMuint32 width;
  RMuint32 height;
  bool interlaced;
  RMuint32 refreshMilliHz;
  RMuint32 vic;         // CEA video code, 0 none
};

// The table, and lookups; null when not found.
const StandardInfo* StandardById(RMuint32 id);
const StandardInfo* StandardByHdmiName(const char* word);
const StandardInfo* StandardByPlainName(const char* word);
// HDMI standards a CEA code stands for (its 59.94 and 60 Hz forms).
std::vector<RMuint32> StandardsOfVic(RMuint32 vic);
// The HDMI standard closest to a timing, 0 when none is near.
RMuint32 StandardOfTiming(const sim_edid_timing& t);

// CEA timing of a video code, for the EDID builder.
struct VicTiming {
  RMuint32 vic;
  RMuint32 pixelClockKHz;
  RMuint32 hActive, hFront, hSync, hBack;
  RMuint32 vActive, vFront, vSync, vBack;  // per field when interlaced
  bool interlaced;
  bool positive;
};
const VicTiming* TimingOfVic(RMuint32 vic);

// The TV on the HDMI output. Caller holds the chip lock.
struct Sink {
  bool plugged = false;
  std::vector<RMuint8> edid;
  RMuint32 generation = 1;
};
Sink& SinkLocked();

// What the outputs were last told. Caller holds the chip lock.
sim_display_state& DisplayStateLocked();

}  // namespace sdk
