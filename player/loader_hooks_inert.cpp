// The sample player's loader hooks that this system leaves inert: terminal
// and signal set-up, subtitles, and the interleaving answer for AVI files.
#include "rmsampleplayer.h"

extern "C" {

void RMTermInit(void) {}
void RMSignalInit(void) {}
void RMTermExit(void) {}
void RMSubtitleCallback(void* data) { (void)data; }
RMbool RMPlayNonInterleavedAVI(void) { return 1; }

}  // extern "C"
