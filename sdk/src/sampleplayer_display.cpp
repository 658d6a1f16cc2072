// Display helpers of the picture programs: the playback options check, the
// default window and the key poll.
#include "rmsampleplayer.h"

extern "C" {

RMbool manutest = 0;

RMstatus apply_playback_options(DCCContextInfo* display) {
  return display && display->pDCC ? RM_OK : RM_ERROR;
}

RMstatus set_default_out_window(rfp_window* window) {
  if (!window) return RM_ERROR;
  window->x = 0;
  window->y = 0;
  window->width = 4096;
  window->height = 4096;
  window->x_position_mode = 1;
  window->y_position_mode = 1;
  window->x_mode = 2;
  window->y_mode = 2;
  window->width_mode = 2;
  window->height_mode = 2;
  return RM_OK;
}

RMstatus process_key(DCCContextInfo* display, RMuint32* command, RMuint32 timeout) {
  (void)display;
  (void)timeout;  // the hooks never wait
  if (!command) return RM_ERROR;
  *command = RFP_COMMAND_NONE;
  RMascii letter = 0;
  if (!RMGetKeyNoWait(&letter)) return RM_OK;
  if (letter == 'q') *command = RFP_COMMAND_QUIT;
  if (letter == 's') *command = RFP_COMMAND_STOP;
  return RM_OK;
}

}  // extern "C"
