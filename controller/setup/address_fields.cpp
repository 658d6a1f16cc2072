// The dialogs' popup fields: named strings of the popup on screen, read and
// written, and the one strict reader of address octets.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "setup/setup_dialogs.h"
#include "gui/gui_navigation.h"
#include "gui/gui_records.h"

namespace {

// Finds a popup's strings by name and moves text between them and the setup dialogs. PopupRecord
// and NamedString locate a string; p_SetPopupLabel and p_GetPopupLabel write and read it, with
// password text held in m_secrets. ReadAddress builds on them, passing four numbered fields
// through ReadOctet. The other helpers serve the course of a dialog: finding the popup on screen,
// refusing an entry and bringing the popup back, or closing it and showing the stored settings.
constexpr unsigned kOctetMax = 255;
constexpr std::size_t kOctetDigits = 3;

// The popup record of a popup id, or null.
guiPopupType* PopupRecord(RMkelvaroGuiNavigation* nav, RMuint32 popupId) {
  RMuint16 index = 0;
  if (!nav || GuiIdBand(popupId) != GUI_ID_POPUP || nav->GetObjectIndex(popupId, &index) != RM_OK) return nullptr;
  return nav->PopupAt(index);
}

guiStringType* NamedString(guiPopupType* popup, const char* name) {
  // The count is bounded by the array size as well as by nbStrings; null entries and strings
  // without a name are passed over, and the first match wins.
  for (RMuint16 i = 0; popup && name && i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (s && s->name && std::strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

}  // namespace

namespace setupdlg {

// Accepts one to three digits from 0 to 255, with leading zeros allowed: "007" gives 7, while
// "256", "" and "1a" fail. The value is written only on success.
bool ReadOctet(const char* text, unsigned* value) {
  if (!text || !value) return false;
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > kOctetDigits) return false;
  unsigned v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + unsigned(text[i] - '0');
  }
  if (v > kOctetMax) return false;
  *value = v;
  return true;
}

AddressRead ReadAddress(SetupPart& gui, RMuint32 popupId, const char* prefix) {
  AddressRead r;
  bool allZero = true;
  for (int i = 0; i < 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    char text[kAddressText] = {};
    const bool present = gui.p_GetPopupLabel(popupId, name, text, sizeof text) == RM_OK;
    // Stops at the first bad field and reports it. A field that is missing, or too long for the
    // buffer, is reported with an empty text.
    if (!present || !ReadOctet(text, &r.octet[i])) {
      r.badField = name;
      r.badText = present ? text : "";
      return r;
    }
    allZero = allZero && r.octet[i] == 0;
  }
  // Four zeros read without error but do not count as an address; in that case no bad field is
  // set.
  r.ok = !allZero;
  return r;
}

std::string AddressText(const unsigned octet[4]) {
  char text[kAddressText];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", octet[0], octet[1], octet[2], octet[3]);
  return text;
}

RMuint32 DialogPopup(SetupPart& gui) {
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  if (!gui.Initialised() || !nav) return 0;
  const RMuint32 id = nav->m_currentObject;
  return GuiIdBand(id) == GUI_ID_POPUP ? id : 0;
}

void Message(SetupPart& gui, int caption, int body) {
  std::printf("message %d/%d\n", caption, body);
  gui.p_ShowMessage(caption, body, kMessageSeconds);
}

// Returns RM_ERROR every time, so a dialog can end with this call as its own result.
RMstatus RefuseDialog(SetupPart& gui, RMuint32 popupId, int caption, int body) {
  Message(gui, caption, body);
  if (RMkelvaroGuiNavigation* nav = gui.Navigation()) nav->p_ResetPopupButton(popupId);
  gui.ShowPopup(popupId, 1);
  return RM_ERROR;
}

void ShowStoredSettings(SetupPart& gui) {
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  if (!nav) return;
  // The popup is hidden before the page is drawn again with the updated settings.
  if (const RMuint32 popup = DialogPopup(gui)) gui.ShowPopup(popup, 0);
  gui.p_UpdateSettings();
  gui.ShowPage(nav->m_currentPage);
}

// Null and empty text pass, and so do spaces. Bytes outside 0x20 to 0x7e are refused, which rules
// out accented letters in UTF-8.
bool TextAvailable(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7e || c == '`' || c == '/' || c == '\\' || c == '=') return false;
  }
  return true;
}

}  // namespace setupdlg

namespace {

bool IsSecret(const guiStringType* s) { return s && s->part.type == GUI_STRING_PASSWORD; }

}  // namespace

RMstatus SetupPart::p_SetPopupLabel(RMuint32 popupId, const char* name, const char* text, int show) {
  if (!initialised || !m_pnav) return RM_ERROR;
  guiStringType* s = NamedString(PopupRecord(m_pnav, popupId), name);
  if (!s) return RM_ERROR;
  // A password is kept under the string's id because p_GetPopupLabel reads it from there and not
  // from the string's own text.
  if (IsSecret(s)) m_secrets[s->id] = text ? text : "";
  m_pnav->p_SetPopupVisible(popupId, name, text ? text : "", 1);
  if (show) ShowPopup(popupId, 1);
  return RM_OK;
}

RMstatus SetupPart::p_GetPopupLabel(RMuint32 popupId, const char* name, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return RM_ERROR;
  out[0] = '\0';
  guiStringType* s = NamedString(PopupRecord(m_pnav, popupId), name);
  if (!s) return RM_ERROR;
  const auto secret = m_secrets.find(s->id);
  const char* text = IsSecret(s) ? (secret == m_secrets.end() ? "" : secret->second.c_str())
                                 : (s->part.text ? s->part.text : "");
  const std::size_t n = std::strlen(text);
  // Text that does not fit with its end is refused, not cut, and out stays empty: a capacity of 16
  // takes 15 characters.
  if (n >= capacity) return RM_ERROR;
  std::memcpy(out, text, n + 1);
  return RM_OK;
}

// Afterwards a password field reads as an empty text with RM_OK until p_SetPopupLabel stores a new
// one.
void SetupPart::ForgetSecrets() {
  for (auto& secret : m_secrets) std::fill(secret.second.begin(), secret.second.end(), '\0');
  m_secrets.clear();
}
