// The SDK's time hooks (LocalGetTimeInMicroSeconds, LocalMicroSecondSleep)
// sleep through one call that a test can replace to see which waits sleep.
#pragma once

#include <ctime>

using SleepCall = int (*)(const timespec* request, timespec* remaining);

// Sets the call the longer waits sleep with (nanosleep's signature; null
// restores nanosleep) and answers the one it replaces.
SleepCall SetSleepCall(SleepCall call);
