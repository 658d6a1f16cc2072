// Stand-in for the picture loop until picture display exists: it reports
// the decoder set-up, draws nothing and ends on the letter 'q'.
#pragma once

#include "rmfilestream.h"

// 0 when the run ended on 'q'.
RMint32 main_picture1(mono_info* app);
