// The EDID reader of the simulated TV on any bytes.
#include <cstdint>
#include <cstdlib>

#include "sim/sim_hdmi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim_edid_info info;
  const RMstatus s = sim_edid_parse(data, static_cast<RMuint32>(size > 4096 ? 4096 : size), &info);
  if (s != RM_OK && s != RM_ERROR) std::abort();
  if (info.standardCount > SIM_EDID_MAX_MODES) std::abort();
  if (info.name[13] != '\0') std::abort();
  return 0;
}
