// The stand-ins of pieces not built yet (pending_services.cpp, library
// kvcontroller_standins): what tests read of them.
#pragma once

// How often the named stand-in was called since the last ForgetStandIns.
unsigned StandInCalls(const char* name);
// Forgets the calls, so that the stand-ins that say so once say so again.
void ForgetStandIns();
