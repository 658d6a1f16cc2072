// The system upgrade under the progress popup, and its result.
#include <cstdio>
#include <string>

#include "common/process_runner.h"
#include "controller/setup_part.h"
#include "controller/messages.h"
#include "controller/progress_file.h"
#include "controller/upgrade_result.h"

namespace {

// Runs the upgrade script to its end while a progress popup is up, then turns the outcome into one
// message and a status. The exit status only tells whether the script ran at all; success or
// failure of the upgrade itself is read from the result file the script leaves. The progress popup
// is taken down before any result message is shown.
constexpr const char* kUpgradeScript = "/upgrade/system_upgrade_new.sh";
constexpr const char* kResultFile = "/upgrade/qorbe.result";
constexpr int kCaption = 1008;
constexpr int kMessageUpgrading = 100, kMessageNotRun = 104, kMessageNoResult = 105, kMessageDone = 107;
constexpr std::size_t kResultLimit = 255;
constexpr int kExitCannotRun = 127;

}  // namespace

// The script is never interrupted: a flash stopped half way leaves no
// system to start.
RMstatus SetupPart::p_SystemUpgrade() {
  printf("p_SystemUpgrade()\n");
  printf("Wait...Never PowerOff !!\n");
  p_ShowMessage_progress(kCaption, kMessageUpgrading, 1);
  const kv::RunResult run = kv::Run({kUpgradeScript});
  p_HideMessage_progress();
  const kv::ExitStatus& s = run.status;
  // 127 is the shell's code for a command it cannot find, so it counts as not started. Another
  // non-zero code still goes on to the result file, whose text decides.
  if (s.kind == kv::ExitStatus::Kind::NotStarted || (s.kind == kv::ExitStatus::Kind::Exited && s.code == kExitCannotRun)) {
    printf("p_SystemUpgrade() run %s is failed\n", kUpgradeScript);
    p_ShowMessage(kCaption, kMessageNotRun, kMessageSeconds);
    return RM_ERROR;
  }
  std::string text;
  if (!ReadResultFile(kResultFile, kResultLimit, &text)) {
    printf("p_SystemUpgrade() open %s failed!!!\n", kResultFile);
    p_ShowMessage(kCaption, kMessageNoResult, kMessageSeconds);
    return RM_ERROR;
  }
  const UpgradeResult r = ReadUpgradeResult(text.data(), text.size());
  switch (r.kind) {
    // An empty result fails without a message box, unlike the kinds below.
    case UpgradeResult::kEmpty: return RM_ERROR;
    case UpgradeResult::kOk: p_ShowMessage(kCaption, kMessageDone, kMessageSeconds); return RM_OK;
    case UpgradeResult::kUnreadable:
      printf("p_SystemUpgrade() is failed error=\"%s\" (%d)\n", r.product, kMessageNoResult);
      p_ShowMessage(kCaption, kMessageNoResult, kMessageSeconds);
      return RM_ERROR;
    case UpgradeResult::kFailed:
      printf("p_SystemUpgrade() is failed error=\"%s\" (%d)\n", r.product, r.message);
      p_ShowMessage(kCaption, r.message, kMessageSeconds);
      return RM_ERROR;
  }
  return RM_ERROR;
}
