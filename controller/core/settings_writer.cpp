// Changing a setting: the device's settings tool and save script, run as
// argument vectors (a value is one argument, never shell text).
#include <cstdio>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "controller/settings.h"

namespace {

constexpr const char* kSettingsTool = "/etc/SETUP_set";

std::string Joined(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& word : argv) text += (text.empty() ? "" : " ") + word;
  return text;
}

RMstatus RunTool(const std::vector<std::string>& argv) {
  const kv::RunResult r = kv::Run(argv);
  if (r.status.Ok()) return RM_OK;
  printf("%s: %s\n", argv[0].c_str(), r.status.Describe().c_str());
  return RM_ERROR;
}

RMstatus RunSetupSet(const char* key, const std::string& value, const char* label) {
  const std::vector<std::string> argv = {kSettingsTool, key, value};
  const RMstatus status = RunTool(argv);
  if (label) printf("%s %s\n", label, Joined(argv).c_str());
  return status;
}

bool ValidKey(const char* key) { return key && *key && SetupValueAcceptable(key); }

}  // namespace

// A value the tool could take for an option, or that holds a line end or
// another control character, is not handed on.
bool SetupValueAcceptable(const std::string& value) {
  if (kv::LooksLikeOption(value)) return false;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

RMstatus SetupRunScript(const char* path) { return RunTool({path}); }

RMstatus SetupSetText(const char* key, const std::string& value, const char* label) {
  if (!ValidKey(key) || !SetupValueAcceptable(value)) {
    printf("SetupSet: refused a value for %s\n", key ? key : "(no key)");
    return RM_ERROR;
  }
  return RunSetupSet(key, value, label);
}

RMstatus SetupSetSecret(const char* key, const std::string& value, const char* label) {
  if (!ValidKey(key) || !SetupValueAcceptable(value)) {
    printf("SetupSet: refused a value for %s\n", key ? key : "(no key)");
    return RM_ERROR;
  }
  const RMstatus status = RunTool({kSettingsTool, key, value});
  if (label) printf("%s %s %s\n", label, kSettingsTool, key);
  return status;
}

RMstatus SetupSetNumber(const char* key, RMuint32 value, const char* label) {
  if (!ValidKey(key)) return RM_ERROR;
  return RunSetupSet(key, std::to_string(value), label);
}

RMstatus SetupSetNumber(const char* key, RMint32 value, const char* label) {
  if (!ValidKey(key)) return RM_ERROR;
  return RunSetupSet(key, std::to_string(value), label);
}

RMstatus SetupSave() { return RunTool({kSetupSaveScript}); }
