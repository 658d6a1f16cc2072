// Stand-ins for the picture loops until picture display exists: they report
// the decoder set-up and draw nothing.
#pragma once

#include "rmfilestream.h"

class RMfilePlayer;

// Shows nothing until the SDK's key processing reports command 6 or 8: 0,
// or the status that ended it.
RMint32 main_picture1(mono_info* app);
// The picture model's stand-in: waits on the player's semaphore while the
// controller's slide show runs; 0.
RMint32 kq_main_picture1(mono_info* app, RMfilePlayer* player);
