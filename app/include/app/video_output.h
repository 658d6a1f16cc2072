// Output set-up: the output script's option words applied by the display
// library, and the HDMI update thread.
#pragma once

// 0 after the set-up (re)started the update thread or failed to start it,
// -1 when the display library failed, 1 when the script did not run.
int init_video_command_std(int standard, int activeOutput, int resolution);
inline int init_video_command() { return init_video_command_std(0, 0, 0); }
