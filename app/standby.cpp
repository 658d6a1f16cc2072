#include <cstdio>

#include "app/main_loop.h"
#include "app/terminal.h"
#include "base/video_output.h"
#include "common/process_runner.h"
#include "controller/gui_controller.h"

void StandbySequence(typeKelvaroContext* ctx) {
  CheckPlayerMode(ctx);
  printf("\n\nStandby Mode: press POWER to restart\n");
  fflush(stdout);
  // The script suspends the box and returns on wake-up.
  kv::RunResult r = kv::Run({"/upgrade/suspend.sh"});
  printf("/upgrade/suspend.sh returned: %s\n", r.status.Describe().c_str());
  // The script may have changed the terminal the keys come from.
  if (g_useKeyboard) UseKeyByKeyInput();
  ctx->discType = DISC_TYPE_NO_DISC;
  ctx->mediaChecked = 0;
  ctx->standbyRequest = 0;
  ctx->stopRequest = 0;
  init_video_command();
  if (ctx->gui) {
    ctx->gui->DisplayMainPage();
    ctx->gui->p_HandlePower_resume();
  }
  // The screen saver's idle clock restarts once a navigation exists.
}
