// Stand-in for the picture model until it exists: it reports the decoder
// set-up and draws nothing.
#pragma once

#include "rmfilestream.h"

class RMfilePlayer;

// The picture model's stand-in: waits on the player's semaphore while the
// controller's slide show runs; 0.
RMint32 kq_main_picture1(mono_info* app, RMfilePlayer* player);
