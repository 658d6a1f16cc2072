// The parental password: entry in a modal key loop, the check, the change,
// and the level a checked level command stores.
#include <cstdio>
#include <cstring>
#include <string>

#include "controller/setup_part.h"
#include "controller/settings.h"
#include "gui/gui_navigation.h"

namespace {

constexpr std::size_t kPasswordMax = 4;  // the stored password's room
constexpr const char* kRefusedPassword = "#####";
// A password field's places that were not typed keep this character.
constexpr char kUntypedPlace = '#';
// The password of the factory settings, also in force while the settings
// store holds none.
constexpr const char* kFactoryPassword = "0000";

// The texts of the popup's first `count` password strings ("" for missing).
void PasswordTexts(RMkelvaroGuiNavigation* nav, RMuint32 popupId, std::string* out, int count) {
  guiPopupType popup{};
  if (nav->GetPopup(popupId, &popup) != RM_OK) return;
  int found = 0;
  for (RMuint16 n = 0; n < popup.nbStrings && n < GUI_MAX_STRINGS && found < count; ++n) {
    const guiStringType* s = popup.strings[n];
    if (!s || s->part.type != GUI_STRING_PASSWORD) continue;
    out[found++] = s->part.text ? s->part.text : "";
  }
}

// A password the store can keep: 1-4 printable characters, every place
// typed.
bool Storable(const std::string& text) {
  if (text.empty() || text.size() > kPasswordMax || text == kRefusedPassword) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E || c == kUntypedPlace) return false;
  return true;
}

std::string PasswordInForce(const typeKelvaroSettings& s) {
  return s.parentalPassword[0] ? s.parentalPassword : kFactoryPassword;
}

}  // namespace

// The popup's own commands check the password (VerifyPassword) as its keys
// arrive through SendKey.
RMstatus SetupPart::GetParentalLevelPassword(RMuint32 popupId) {
  if (GuiIdBand(popupId) == GUI_ID_POPUP) {
    const RMstatus shown = ShowPopup(popupId, 1);
    if (shown != RM_OK) return shown;
  }
  passwordOK = 0;
  for (;;) {
    bool end = false;
    const RMint32 key = ModalKey(&end);
    if (end) return RM_ERROR;
    if (key <= 0) continue;
    SendKey(RMremoteKey(key));
    if (m_context->standbyRequest) return RM_ERROR;
    if (key == RM_HW_SELECT || key == RM_HW_RETURN) return passwordOK ? RM_OK : RM_ERROR;
  }
}

RMstatus SetupPart::VerifyPassword() {
  if (!initialised || !m_pnav) return RM_ERROR;
  const RMuint32 popup = m_pnav->m_currentObject;
  if (GuiIdBand(popup) != GUI_ID_POPUP) return RM_ERROR;
  std::string text;
  PasswordTexts(m_pnav, popup, &text, 1);
  passwordOK = text == PasswordInForce(m_settings) ? 1 : 0;
  ShowPopup(popup, 0);
  if (!passwordOK) return RM_ERROR;
  if (m_pendingParentalLevel) {
    m_settings.parentalLevel = RMuint8(m_pendingParentalLevel);
    SetupSetNumber("DVDPARENTALLEVEL", m_pendingParentalLevel);
    SetupSave();
    m_pendingParentalLevel = 0;
  }
  return RM_OK;
}

// A new password the store cannot keep counts as a mismatch.
RMstatus SetupPart::VerifyPasswordChange() {
  if (!initialised || !m_pnav) return RM_ERROR;
  const RMuint32 popup = m_pnav->m_currentObject;
  if (GuiIdBand(popup) != GUI_ID_POPUP) return RM_ERROR;
  std::string texts[3];
  PasswordTexts(m_pnav, popup, texts, 3);
  const bool accepted = texts[0] == PasswordInForce(m_settings) && texts[1] == texts[2] && Storable(texts[1]);
  ShowPopup(popup, 0);
  if (!accepted) return RM_ERROR;
  std::snprintf(m_settings.parentalPassword, sizeof m_settings.parentalPassword, "%s", texts[1].c_str());
  SetupSetText("DVDPARENTALPASSW", texts[1]);
  SetupSave();
  return RM_OK;
}

RMstatus SetupPart::GetParentalLevelClearance(RMuint32) {
  if (!initialised) return RM_ERROR;
  return HandleEvent("OnParentalLevelPasswordRequired");
}
