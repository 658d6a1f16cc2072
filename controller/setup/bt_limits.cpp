// The download limits popup: the summary label, the three fields, and the
// limits stored as unsigned decimal numbers.
#include <cstdio>
#include <cstring>

#include "controller/settings.h"
#include "setup/setup_dialogs.h"
#include "gui/gui_navigation.h"

namespace {

// Shows, edits and stores the three download limits held in m_settings. p_show_BT_setup writes
// them into the summary popup's label, p_update_BT_setup draws the entry popup and fills its
// fields, and p_apply_BT_setup reads those fields back, checks them and saves them. PopupId turns
// a popup's name into the id they work on, with 0 for one that cannot be used.
constexpr const char* kLimitsPopup = "Serv_BT_Setup_Popup";
constexpr const char* kSummaryPopup = "Serv_BT_Popup";
// Fields, keys and the value arrays below share one order of links, upload and download, so they
// must be changed together.
constexpr const char* kFields[3] = {"input0", "input1", "input2"};
constexpr const char* kKeys[3] = {"BTLINK", "BTUPLOAD", "BTDOWNLOAD"};
// "4294967295" and its end.
constexpr std::size_t kNumberText = 11;

// Decimal digits only, within 32 bits.
bool ReadUnsigned(const char* text, RMuint32* value) {
  const std::size_t n = std::strlen(text);
  // Ten digits at most, so the sum cannot overflow 64 bits; 4294967296 passes here and is refused
  // by the 32-bit test.
  if (n == 0 || n >= kNumberText) return false;
  unsigned long long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + unsigned(text[i] - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *value = RMuint32(v);
  return true;
}

// A result other than 0 also proves that nav is not null, which is why the callers test only the
// id before using m_pnav.
RMuint32 PopupId(RMkelvaroGuiNavigation* nav, const char* name) {
  RMuint32 id = 0;
  return nav && nav->GetObjectIdByName(name, &id) == RM_OK && GuiIdBand(id) == GUI_ID_POPUP ? id : 0;
}

}  // namespace

RMstatus SetupPart::p_show_BT_setup() {
  const RMuint32 popup = PopupId(m_pnav, kSummaryPopup);
  if (!popup) return RM_ERROR;
  char text[64];
  std::snprintf(text, sizeof text, "(L:%u, U:%uK, D:%uK)", unsigned(m_settings.btLinks), unsigned(m_settings.btUpload),
                unsigned(m_settings.btDownload));
  return p_SetPopupLabel(popup, "setup_now", text, 0);
}

RMstatus SetupPart::p_update_BT_setup() {
  const RMuint32 popup = PopupId(m_pnav, kLimitsPopup);
  if (!popup) return RM_ERROR;
  // Drawing the popup resets its long number fields: the values go in after
  // it, each drawn again.
  ShowPopup(popup, 1);
  const RMuint32 values[3] = {m_settings.btLinks, m_settings.btUpload, m_settings.btDownload};
  for (int i = 0; i < 3; ++i) {
    p_SetPopupLabel(popup, kFields[i], int2str(values[i]), 0);
    RMuint32 id = 0;
    if (m_pnav->GetObjectIdByNameWithinPopup(kFields[i], &id) == RM_OK) m_pnav->ShowObjectValue(id);
  }
  return RM_OK;
}

RMstatus SetupPart::p_apply_BT_setup() {
  const RMuint32 popup = PopupId(m_pnav, kLimitsPopup);
  if (!popup) return RM_ERROR;
  RMuint32 values[3] = {};
  for (int i = 0; i < 3; ++i) {
    char text[kNumberText] = {};
    // An overlong number fails in p_GetPopupLabel instead of being cut to a shorter, valid one.
    if (p_GetPopupLabel(popup, kFields[i], text, sizeof text) != RM_OK || !ReadUnsigned(text, &values[i])) {
      std::printf("p_apply_BT_setup() %s: not a number\n", kFields[i]);
      m_pnav->p_ResetPopupButton(popup);
      ShowPopup(popup, 1);
      return RM_ERROR;
    }
  }
  // Reached only when all three fields were read as numbers; one bad field leaves every limit as
  // it was.
  m_settings.btLinks = values[0];
  m_settings.btUpload = values[1];
  m_settings.btDownload = values[2];
  std::printf("p_apply_BT_setup(popup=%d) (%u %u %u)\n", int(popup), unsigned(values[0]), unsigned(values[1]),
              unsigned(values[2]));
  for (int i = 0; i < 3; ++i) SetupSetNumber(kKeys[i], values[i], "exec3");
  SetupSave();
  return RM_OK;
}
