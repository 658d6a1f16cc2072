// The application's memory zone, which answers the SDK's memory hooks.
#pragma once

#include "rmcore.h"

constexpr size_t kZoneSize = 3141632;

extern "C" {
extern RMzone pZ0;
void mzlock(RMzone zone, RMcriticalsection cs);
void mzunlock(RMzone zone, RMcriticalsection cs);
}
