// The single-picture loop's stand-in until picture display exists: it
// reports the decoder set-up and draws nothing.
#pragma once

#include "rmfilestream.h"

// Shows nothing until the SDK's key processing reports command 6 or 8: 0,
// or the status that ended it.
RMint32 main_picture1(mono_info* app);
