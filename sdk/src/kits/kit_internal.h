// What the kit stand-ins share: the fail list, scripted values, live
// counts and call logs behind sim/sim_tunerkits.h. Plain C storage: the
// kits live in a library that needs no C++ runtime.
#pragma once

#include "rmdef.h"

namespace tunerkits {

enum Kit { kNxt2004 = 0, kFm2050 = 1, kAu8524 = 2, kKits = 3 };

bool ShouldFail(const char* call);
bool ScriptU32(const char* name, RMuint32* value);
bool ScriptDouble(const char* name, double* value);
void Log(Kit kit, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CountInstance(Kit kit, int delta);
void CountCriticalSection(int delta);

}  // namespace tunerkits
