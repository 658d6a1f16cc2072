#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/main_loop.h"
#include "app/stop_request.h"
#include "app/terminal.h"
#include "base/video_output.h"
#include "common/process_runner.h"
#include "controller/gui_controller.h"

namespace {

// Names the remote device (a device path) to the programs kelvaro starts.
constexpr const char* kRemoteVariable = "KELVARO_REMOTE";
constexpr std::int64_t kStopPollMs = 100, kStopGraceMs = 2000;

// Runs the suspend script until it returns on wake-up, or until kelvaro is
// told to stop while the box sleeps.
kv::ExitStatus Suspend(const kv::RunOptions& o) {
  kv::ExitStatus st;
  const pid_t pid = kv::Start({"/upgrade/suspend.sh"}, o, &st.error);
  if (pid < 0) return st;
  do {
    st = kv::Wait(pid, kStopPollMs);
  } while (st.kind == kv::ExitStatus::Kind::TimedOut && !StopRequested());
  return st.kind == kv::ExitStatus::Kind::TimedOut ? kv::Stop(pid, kStopGraceMs) : st;
}

}  // namespace

void ExportRemoteDevice(const char* remoteDevice) {
  if (remoteDevice) {
    setenv(kRemoteVariable, remoteDevice, 1);
  } else {
    unsetenv(kRemoteVariable);
  }
}

void StandbySequence(typeKelvaroContext* ctx) {
  CheckPlayerMode(ctx);
  printf("\n\nStandby Mode: press POWER to restart\n");
  fflush(stdout);
  // The script suspends the box and returns on wake-up, when POWER is
  // pressed on the remote or typed on the keyboard, which it gets as
  // descriptor 3.
  kv::RunOptions o;
  if (g_useKeyboard && fcntl(STDIN_FILENO, F_GETFD) >= 0) o.passFds = {STDIN_FILENO};
  printf("/upgrade/suspend.sh returned: %s\n", Suspend(o).Describe().c_str());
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
