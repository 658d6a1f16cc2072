// Small controller helpers several commands and features share: the main
// list's activation, running a page event, time texts and CRC-32.
#include <cstdio>
#include <mutex>

#include "controller/command_helpers.h"
#include "controller/gui_controller.h"
#include "gui/gui_navigation.h"

namespace {

// Data words of the main list's rows.
enum : RMuint32 { kMainRowDisc = 4, kMainRowMediaServer = 0x40, kMainRowSamba = 0x80, kMainRowHome = 0x100 };

// The CRC-32 polynomial in bit-reversed form, which fits the right shifts below; the left-shifting
// form of the algorithm needs the other bit order. The table is filled under the once flag and is
// read-only afterwards.
constexpr RMuint32 kCrcPolynomial = 0xEDB88320u;
RMuint32 g_crcTable[256];
std::once_flag g_crcOnce;

// Reads two characters at most, and the second only when the first is a digit, so a text ending
// early is not overrun. On failure the value is left unset: use it only after a true result. "07"
// gives 7.
bool TwoDigits(const char* text, RMuint32* value) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  *value = static_cast<RMuint32>((text[0] - '0') * 10 + (text[1] - '0'));
  return true;
}

}  // namespace

// Hours are not wrapped at 24: 90125 seconds give 25, 2 and 5. The input is read again after the
// first store, so no output but the last may point at it.
void ConvertToTime(const RMuint32* seconds, RMuint32* hours, RMuint32* minutes, RMuint32* secs) {
  *hours = *seconds / 3600;
  *minutes = (*seconds % 3600) / 60;
  *secs = *seconds % 60;
}

// Turns "01:02:05" into 3600 + 120 + 5 = 3725. Null, short or non-digit text leaves 0, which the
// caller cannot tell from a real "00:00:00".
void ConvertToSeconds(RMuint32* out, const char* text) {
  *out = 0;
  if (!text) return;
  for (int i = 0; i < 8; ++i) {
    if (text[i] == '\0') return;  // short text: never read past its end
  }
  RMuint32 h, m, s;
  // The pairs start at 0, 3 and 6; the characters between them are not checked, nor is a pair held
  // below 60, so "00:90:00" gives 5400.
  if (!TwoDigits(text, &h) || !TwoDigits(text + 3, &m) || !TwoDigits(text + 6, &s)) return;
  *out = h * 3600 + m * 60 + s;
}

void make_crc_table() {
  // Callers on several threads may arrive together: one fills the table and the others wait until
  // it is complete.
  std::call_once(g_crcOnce, [] {
    for (RMuint32 n = 0; n < 256; ++n) {
      RMuint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
      g_crcTable[n] = c;
    }
  });
}

// Works on the raw register without inverting it, so data can come in pieces: start with
// 0xFFFFFFFF, pass each result into the next call, and invert once at the end.
RMuint32 update_crc(RMuint32 crc, const unsigned char* data, std::size_t length) {
  make_crc_table();
  for (std::size_t i = 0; i < length; ++i) crc = g_crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The whole checksum in one call. The text "123456789" gives 0xCBF43926, and a length of 0 gives
// 0.
RMuint32 CalculateCRC(const unsigned char* data, std::size_t length) {
  return update_crc(0xFFFFFFFFu, data, length) ^ 0xFFFFFFFFu;
}

RMstatus RMkelvaroGui::HandleMainActivation(RMuint32 object, RMuint32 kind) {
  if (!m_pnav) return RM_ERROR;
  const char* event = nullptr;
  typeKelvaroMode mode = KELVARO_MODE_MAIN;
  switch (kind) {
    case kMainRowMediaServer:
      event = "OnActivateMediaServer";
      mode = KELVARO_MODE_FILES;
      break;
    case kMainRowDisc:
      if (m_context->discType == DISC_TYPE_NO_DISC) return RM_PENDING;
      event = "OnActivateDisc";
      mode = KELVARO_MODE_DISC;
      break;
    case kMainRowSamba:
      if (m_context->discType == DISC_TYPE_NO_DISC) return RM_PENDING;
      event = "OnActivateSamba";
      mode = KELVARO_MODE_SAMBA;
      break;
    case kMainRowHome:
      HandleJumpPage(RM_HW_GO);
      return RM_ERROR;
    default:
      return RM_ERROR;
  }
  typeCommandInfo info{};
  // The lookup comes before the mode change, so a row without this event leaves the player mode as
  // it was. The command itself then already runs in the new mode.
  const RMstatus status = m_pnav->GetCommandInfo(object, event, &info);
  if (status != RM_OK) return status;
  SetPlayerMode(mode);
  return CommandHandler(&info);
}

RMstatus RMkelvaroGui::HandleEvent(const char* eventName) {
  if (!m_pnav || !eventName) return RM_ERROR;
  typeCommandInfo info{};
  const RMstatus status = m_pnav->GetCommandInfo(m_pnav->m_currentPage, eventName, &info);
  if (status != RM_OK) return status;
  return CommandHandler(&info);
}

// A popup id is shown; a stored level (not an object id) shows nothing.
RMstatus RMkelvaroGui::SetParentalLevel(RMuint32 popupId) {
  if (m_pnav && GuiIdBand(popupId) == GUI_ID_POPUP) ShowPopup(popupId, 1);
  return RM_OK;
}

// A WMV-HD disc menu replaces the description's pages; its start-up object
// is a media (the sequence starts there) or a page.
RMstatus RMkelvaroGui::InitializeWMVHD() {
  if (!m_pnav) return RM_ERROR;
  const RMstatus status = m_pnav->InitWMVHD();
  if (status != RM_OK) return status;
  // The new description brings its own screen format, so the format is read again before the
  // stored TV type is applied.
  m_pnav->GetScreenFormat(&m_screenFormat);
  SetTVType(m_settings.tvType);
  if (HasFrontPanel()) fipWriteScrollText("WMV HD");
  RMuint32 start = 0;
  if (m_pnav->GetStartUpObject(&start) != RM_OK) return RM_ERROR;
  if (GuiIdBand(start) == GUI_ID_MEDIA) {
    startUpSequence = 1;
    return PlayMediaFiles(start, 0);
  }
  if (start < m_pnav->PageCount()) return ShowPage(start);
  return RM_ERROR;
}
