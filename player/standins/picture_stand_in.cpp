// The picture loops' stand-ins: no picture is decoded or drawn yet.
#include "player/picture_stand_in.h"

#include <cstdio>

#include "dcc.h"
#include "rmsampleplayer.h"

namespace {

// How often the key processing is asked (nominal).
constexpr RMuint64 kKeyPollUs = 50000;

DCCContextInfo DisplayContext(const mono_info* app) {
  DCCContextInfo display{};
  display.pRUA = static_cast<RUA*>(app->rua);
  display.pDCC = static_cast<DCC*>(app->dcc);
  return display;
}

}  // namespace

RMint32 main_picture1(mono_info* app) {
  DCCContextInfo display = DisplayContext(app);
  rfp_window window{};
  set_default_out_window(&window);
  RMstatus status = apply_playback_options(&display);
  if (status != RM_OK) {
    printf("Cannot set playback options %d\n", static_cast<int>(status));
    return status;
  }
  RMDCCInfo(&display);
  RMuint32 command = RFP_COMMAND_NONE;
  while ((status = process_key(&display, &command, 18)) == RM_OK) {
    if (command == RFP_COMMAND_QUIT || command == RFP_COMMAND_STOP) break;
    RMMicroSecondSleep(kKeyPollUs);
  }
  if (status != RM_OK) printf("Error while processing key %d\n", static_cast<int>(status));
  // The decoder must not keep this context once the loop is gone.
  RMDCCInfo(nullptr);
  return 0;
}
