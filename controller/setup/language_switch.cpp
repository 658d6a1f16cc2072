// The user-interface language: the locale link re-pointed and the whole
// GUI description read again in the new language; the display set again
// from the TV-out setting.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "controller/setup_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

constexpr const char* kCodes[] = {"EN", "DE", "FR", "IT", "ES"};
constexpr const char* kLanguageDir = "language/";
constexpr const char* kLocaleLink = "/etc/kelvaro_locale";
constexpr const char* kLanguageScript = "/upgrade/setup_lang.sh";
constexpr const char* kDescription = "gui/kelvaro.xml";
constexpr int kMessageNoLocale = 301, kMessageUnknown = 302;

bool Accepted(const char* code) {
  for (const char* c : kCodes)
    if (std::strcmp(code, c) == 0) return true;
  return false;
}

// A link made beside the old one and renamed over it: there is always a
// link, the old or the new.
bool RepointLocale(const std::string& target) {
  const std::string link = kv::DevicePath(kLocaleLink);
  const std::string temporary = link + ".new";
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) return false;
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

RMstatus SetupPart::p_SetLanguage(const char* code) {
  printf("p_SetLanguage(%s)--\n", code ? code : "");
  if (!code || !Accepted(code)) {
    printf("unknown\n");
    p_ShowMessage(kCaptionSystem, kMessageUnknown, kMessageSeconds);
    return RM_ERROR;
  }
  char messages[PATH_MAX];
  std::snprintf(messages, sizeof messages, "%s/%s/%s", kLanguageDir, code, "message.def");
  struct stat st{};
  if (::stat(messages, &st) != 0 || !S_ISREG(st.st_mode)) {
    p_ShowMessage(kCaptionSystem, kMessageNoLocale, kMessageSeconds);
    return RM_ERROR;
  }
  kv::Run({kLanguageScript, code});
  char absolute[PATH_MAX];
  if (!::realpath(kLanguageDir, absolute)) return RM_ERROR;
  if (!RepointLocale(std::string(absolute) + "/" + code)) return RM_ERROR;
  // A settings file gone missing keeps the values read before.
  p_LoadSettings();
  if (m_pnav) m_pnav->ReloadLocaleMap();
  char description[sizeof "gui/kelvaro.xml"];
  std::snprintf(description, sizeof description, "%s", kDescription);
  ReInitialize(reinterpret_cast<RMuint8*>(description));
  lastMediaChecked = 0;
  return RM_OK;
}

RMstatus SetupPart::ReenableDisplay() { return SetTVOut(m_settings.tvOut); }
