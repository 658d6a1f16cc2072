// Wireless security of the setup pages: a scan's security text (encryption
// and authentication, "AES WPA2PSK") becomes the text shown for it, the key
// prompt, and the kind of security the set-up stores.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gui/gui_navigation.h"
#include "gui_values.h"

namespace {

constexpr RMuint32 kWepKeyPrompt = 80;
constexpr RMuint32 kWpaKeyPrompt = 81;

struct SecurityText {
  const char* scan;
  const char* shown;
  RMuint32 prompt;  // locale message
  RMuint32 kind;
};

const SecurityText kSecurityTexts[] = {
    {"WEP OPEN", "WEP64/WEP128", kWepKeyPrompt, GUI_WSEC_WEP},
    {"AES WPAPSK", "WPA(aes)", kWpaKeyPrompt, GUI_WSEC_WPA_AES},
    {"TKIP WPAPSK", "WPA(tkip)", kWpaKeyPrompt, GUI_WSEC_WPA_TKIP},
    {"AES WPA2PSK", "WPA2(aes)", kWpaKeyPrompt, GUI_WSEC_WPA2_AES},
    {"TKIP WPA2PSK", "WPA2(tkip)", kWpaKeyPrompt, GUI_WSEC_WPA2_TKIP},
};

// Length of a text without its line ends (scan lines keep theirs).
std::size_t WithoutLineEnds(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  return n;
}

}  // namespace

RMuint32 RMkelvaroGuiNavigation::security_string_convert(char* text, std::size_t textCapacity, char* prompt,
                                                         std::size_t promptCapacity) {
  const SecurityText* found = nullptr;
  if (text) {
    const std::size_t n = WithoutLineEnds(text);
    for (const SecurityText& s : kSecurityTexts) {
      if (std::strlen(s.scan) == n && std::strncmp(text, s.scan, n) == 0) found = &s;
    }
  }
  // The shown text is longer than some scan texts ("WEP OPEN"): it is
  // written within the caller's capacity.
  if (text && textCapacity) std::snprintf(text, textCapacity, "%s", found ? found->shown : "None");
  if (prompt && promptCapacity) {
    const char* message = found ? p_LocaleMessage(found->prompt) : "";
    const std::size_t n = gui::Utf8CutLength(message, std::min(WithoutLineEnds(message), promptCapacity - 1));
    std::memcpy(prompt, message, n);
    prompt[n] = '\0';
  }
  m_wirelessSecurityKind = found ? found->kind : GUI_WSEC_NONE;
  return m_wirelessSecurityKind;
}
