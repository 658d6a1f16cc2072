// Steps of detection shared by its files.
#pragma once

#include "player/detection.h"

// System detection of a program, VOB or transport stream (the demux
// options hold the type): streams, audio settings, duration.
RMstatus detect_system_stream(RMFDetector detector, RMfile file, mono_info* app, const rfp_detect_options* options,
                              rfp_stream_info* info);

// Play duration minus preroll of an ASF file in ms; 0 when a step fails.
RMuint64 detect_asf_duration(RMfile file);
