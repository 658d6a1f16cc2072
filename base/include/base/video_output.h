// Output set-up: the output script's option words applied by the display
// library, and the "HDMIUpdateThread" that keeps the HDMI link up.
#pragma once

#include "rmdisplay.h"

// 0 after the set-up (re)started the update thread or failed to start it,
// -1 when the display library failed, 1 when the script did not run (it is
// missing, cannot start or takes more than 10 s): then nothing changes.
int init_video_command_std(int standard, int activeOutput, int resolution);
inline int init_video_command() { return init_video_command_std(0, 0, 0); }

// Stops the update thread and releases its display instance (decoder
// teardown); a later set-up starts anew.
void uninit_video_command();

// The update thread's argument: the display's chip instance and the
// display library's blocks.
struct typeHdmiUpdateContext {
  struct RUA* pRUA;
  rmdisplay_hdmi_context* dhInfo;
  rmdisplay_video_opt* videoOpt;
  rmdisplay_audio_opt* audioOpt;
};

// The script's answer as an argument list: split at single spaces (two in a
// row give an empty argument), at most kOutportsMaxArgs; `line` is changed
// in place and the entries point into it. Answers the count (at least 1).
constexpr int kOutportsMaxArgs = 20;
int p_split_outports_answer(char* line, char* argv[kOutportsMaxArgs]);
// The parse loop over the arguments: video words, then audio words; a word
// that neither takes, or that leaves the index where it was, is printed as
// "Unknown argument: [%s]" and stepped over.
void p_parse_outports_options(int argc, char** argv, rmdisplay_video_opt* video, rmdisplay_audio_opt* audio);

// True while an update thread runs (for the tests).
bool video_output_thread_running();
