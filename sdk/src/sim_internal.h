// Helpers of the simulation controls shared by the SDK's modules.
#pragma once

#include <cstdio>

#include "rmcore.h"
#include "sim/sim_core.h"

namespace sdk {

// The graphics family's drawing target, added to the trace line of every
// drawing call ("gfx..." and "p_gfx...").
void SetDrawTargetProbe(RMuint32 (*probe)());


// A core file handle over an open descriptor, which it then owns; null
// (the descriptor closed) when none can be made.
RMfile FileOverDescriptor(int fd);

// True when SIM_FAIL (or sim_fail_set) lists nothing: lets hot paths skip
// building the detail text.
bool FailListEmpty();

// sim_should_fail with a number as the detail.
inline bool ShouldFailNumber(const char* call, unsigned long long number) {
  if (FailListEmpty()) return false;
  char detail[24];
  std::snprintf(detail, sizeof detail, "%llu", number);
  return sim_should_fail(call, detail) != 0;
}

// A JSON-escaped copy of a short text, for trace fields.
struct JsonText {
  explicit JsonText(const char* text) { sim_json_escape(text, buf, sizeof buf); }
  const char* c_str() const { return buf; }
  char buf[256];
};

}  // namespace sdk
