// The quick wireless set-up: the scan, the list of networks page by page,
// the chosen network's security and key, and the stored settings.
#include "controller/wireless_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "controller/settings.h"
#include "setup/setup_dialogs.h"
#include "controller/site_survey.h"
#include "gui/gui_navigation.h"

namespace {

// Leads from a wireless scan to stored settings. p_wireless_scan_quick runs the scan, fills the
// navigation's survey list and shows its first page; paging redraws the list from quickFirst, and
// a chosen row becomes quickChosen, the index later steps use to find the record again. Depending
// on the record's security the key popup, the WEP popup or the wireless popup follows.
// p_QuickVerifyWirelessIP then checks addresses and name, and QuickStore checks the key before it
// writes anything. A new scan replaces the list, so both indices are only good for the list they
// were taken from.
constexpr const char* kScanScript = "/upgrade/wireless_scan";
constexpr const char* kScanResult = "/tmp/wireless_scan.tmp1";
constexpr const char* kListPopup = "QuickListPopup";
constexpr const char* kWirelessPopup = "QuickSetupWirelessPopup";
constexpr const char* kSecurityPopup = "QuickSetupWirelessSecurityPopup";
constexpr const char* kWepPopup = "WepAuthMode";
constexpr const char* kNameField = "essidInput";
constexpr const char* kLabelField = "keyInput";
constexpr RMuint32 kRows = 7;
// The buttons under the rows; the first lies straight below them.
constexpr const char* kBelowRows[] = {"Prev", "Next", "Exit"};
constexpr std::size_t kNameWord = 1, kSecurityWord = 3;
// The scan result read at most (far more than any scan gives).
constexpr std::size_t kScanBytes = 1 << 20;
// Keys: 127 characters at most.
constexpr std::size_t kKeyMax = 127;
constexpr std::size_t kEssidMax = 32;
constexpr int kEssidBody = 63, kScanFailedBody = 65;
constexpr const char* kAddressKeys[4] = {"wIP", "wGATEWAY", "wNETMASK", "wDNS"};
constexpr const char* kWepModes[] = {"WEP64PASS", "WEP128PASS", "WEP64ASCII", "WEP128ASCII", "WEP64HEX", "WEP128HEX"};

// Searched from the top by substring, so WPA2 must stand before WPA: "WPA2PSK" contains both. A
// mixed "WPAPSK/WPA2PSK" is therefore taken as WPA2.
const iwpriv_pair kPairs[] = {
    {"WPA2", "WPA2", 81, 1, OnSecurityWPA2},
    {"WPA", "WPA", 81, 1, OnSecurityWPA},
    {"WEP", "WEP", 80, 1, OnSecurityWEP},
    {"NONE", "NONE", 80, 0, OnSecurityNONE},
};

RMuint32 PopupId(RMkelvaroGuiNavigation* nav, const char* name) {
  RMuint32 id = 0;
  // Answers 0 without a navigation, for an unknown name and for an object that is no popup, so
  // callers have one value to test.
  return nav && nav->GetObjectIdByName(name, &id) == RM_OK && GuiIdBand(id) == GUI_ID_POPUP ? id : 0;
}

// The scan result: opened without following a link, a regular file only.
bool ReadScanFile(const char* devicePath, std::string* text) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer; the
  // regular-file test on the open descriptor then refuses it.
  const int fd = ::open(kv::DevicePath(devicePath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  while (ok && text->size() < kScanBytes) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // End of file and a read error both stop here, and what was read so far is used.
    if (n <= 0) break;
    text->append(buf, std::size_t(n));
  }
  ::close(fd);
  // The last read may run past the limit by less than one buffer, so the surplus is cut off.
  if (text->size() > kScanBytes) text->resize(kScanBytes);
  return ok;
}

bool EssidValid(const char* s) {
  const std::size_t n = std::strlen(s);
  if (n == 0 || n > kEssidMax) return false;
  for (; *s; ++s) {
    const char c = *s;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Keys: printable ASCII, no leading '-' (the length is bounded by the read).
bool KeyValid(const char* s) {
  if (s[0] == '-') return false;
  for (; *s; ++s) {
    // Bytes above 0x7f fail on either kind of char: negative when signed, above 0x7e when
    // unsigned. An empty key passes here, so QuickStore tests for it separately.
    if (*s < 0x20 || *s > 0x7e) return false;
  }
  return true;
}

// Strict decimal row numbers of the list popup's buttons.
bool ReadRow(const char* text, RMuint32* row) {
  // Two digits at most keep the number at 99 or below; the caller still has to compare it with the
  // rows on the page.
  if (!text || !*text || std::strlen(text) > 2) return false;
  RMuint32 v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + RMuint32(*p - '0');
  }
  *row = v;
  return true;
}

void RowButton(RMuint32 row, char* name, std::size_t capacity) {
  std::snprintf(name, capacity, "Apply%uButton", unsigned(row));
}

// The rows shown lead down to each other and from the last to the buttons
// below, which lead back up to it: a hidden row is never focused.
void ChainRows(RMkelvaroGuiNavigation* nav, RMuint32 popup, RMuint32 shown) {
  // With three rows shown, Down leads from Apply0Button to Apply1Button to Apply2Button to Prev,
  // and Up from Prev, Next and Exit leads to Apply2Button. With none shown there is no last row to
  // link, and shown - 1 would wrap.
  if (shown == 0) return;
  char below[16], row[16];
  for (RMuint32 r = 0; r + 1 < shown; ++r) {
    RowButton(r, row, sizeof row);
    RowButton(r + 1, below, sizeof below);
    nav->p_SetPopupButtonKeyLink(popup, row, GUI_DIR_DOWN, below);
  }
  RowButton(shown - 1, row, sizeof row);
  nav->p_SetPopupButtonKeyLink(popup, row, GUI_DIR_DOWN, kBelowRows[0]);
  for (const char* button : kBelowRows) nav->p_SetPopupButtonKeyLink(popup, button, GUI_DIR_UP, row);
}

}  // namespace

const iwpriv_pair* kq_get_iwpriv_pair(const char* security) {
  for (const iwpriv_pair& p : kPairs) {
    // The first pair whose text occurs anywhere in `security` wins. The answer points into the
    // static table and stays valid; null means no known security.
    if (security && std::strstr(security, p.match)) return &p;
  }
  return nullptr;
}

void set_security_to_SETUP(const char* security, const char* encryption, const char* key, const RMint32* wepMode) {
  SetupSetText("wSECURITY", security, setupdlg::kExecute);
  SetupSetText("wENCRYPT", encryption, setupdlg::kExecute);
  // The key goes through the secret variant of the setter, unlike the plain texts around it.
  SetupSetSecret("wKEY", key ? key : "", setupdlg::kExecute);
  if (std::strcmp(encryption, "WEP") != 0) return;
  const RMint32 mode = wepMode ? *wepMode : -1;
  // A missing mode, the -1 of a fresh choice and anything past 5 are refused here, after security,
  // encryption and key were already set. Mode 4 stores "WEP64HEX".
  if (mode < 0 || mode >= RMint32(sizeof kWepModes / sizeof kWepModes[0])) {
    std::printf("Unknown WEP encryption mode: %d\n", int(mode));
    return;
  }
  SetupSetText("wWEPMODE", kWepModes[mode], setupdlg::kExecute);
}

void OnSecurityWPA2(const char* key, void*) { set_security_to_SETUP("WPA2PSK", "TKIPAES", key, nullptr); }
void OnSecurityWPA(const char* key, void*) { set_security_to_SETUP("WPAPSK", "TKIPAES", key, nullptr); }
void OnSecurityWEP(const char* key, void* user) {
  // `user` must point at an RMint32 or be null; QuickStore passes the address of wepMode to
  // whichever setter was chosen, and this one alone uses it.
  set_security_to_SETUP("SHARED", "WEP", key, static_cast<const RMint32*>(user));
}
void OnSecurityNONE(const char*, void*) { set_security_to_SETUP("OPEN", "NONE", "", nullptr); }

void SetupPart::handle_iwpriv_get_site_survey(const char* file) {
  if (!m_pnav) return;
  // Cleared before the file is opened, so a failed read leaves an empty list, which
  // p_wireless_scan_quick reports as an error, and not the networks of an earlier scan.
  m_pnav->ClearSurvey();
  std::string text;
  if (!file || !ReadScanFile(file, &text)) return;
  for (auto& record : ParseSiteSurvey(text.data(), text.size())) m_pnav->AppendSurvey(std::move(record));
}

RMstatus SetupPart::p_wireless_scan_quick(char* text) {
  const kv::ExitStatus status = setupdlg::RunDialogScript(*this, {kScanScript}, "");
  // Only a scan that ran out of time gets a message. After any other ending the result file
  // decides.
  if (status.kind == kv::ExitStatus::Kind::TimedOut) {
    setupdlg::Message(*this, kCaptionWireless, kScanFailedBody);
    return RM_ERROR;
  }
  handle_iwpriv_get_site_survey(kScanResult);
  if (!m_pnav || m_pnav->SurveyCount() == 0) return RM_ERROR;
  // The old choice was an index into the list just replaced.
  quickChosen = -1;
  return kq_ListPopupSet(PopupId(m_pnav, kWirelessPopup), kNameField, 0, text, PopupId(m_pnav, kListPopup));
}

RMstatus SetupPart::kq_ListPopupSet(RMuint32 callerPopupId, const char* fieldName, RMuint32 first,
                                       const char* text, RMuint32 listPopupId) {
  (void)callerPopupId;
  (void)fieldName;
  RMuint16 index = 0;
  // The index itself is not used; asking for it tests that the popup exists.
  if (!m_pnav || GuiIdBand(listPopupId) != GUI_ID_POPUP || m_pnav->GetObjectIndex(listPopupId, &index) != RM_OK)
    return RM_ERROR;
  quickFirst = first;
  const RMuint32 count = m_pnav->SurveyCount();
  std::printf("\t\tsurvey_vector->size(): %d\n", int(count));
  // The comparison guards the unsigned subtraction. With 10 records and first = 7, three rows are
  // shown.
  const RMuint32 shownRows = count > first ? std::min(kRows, count - first) : 0;
  // All seven rows are written each time, the unused ones with empty texts and hidden, so that
  // nothing of a fuller page stays behind.
  for (RMuint32 r = 0; r < kRows; ++r) {
    char ssid[16], security[16], button[16];
    std::snprintf(ssid, sizeof ssid, "ssid%u", unsigned(r));
    std::snprintf(security, sizeof security, "security%u", unsigned(r));
    RowButton(r, button, sizeof button);
    iwpriv_get_site_survey* rec = first + r < count ? m_pnav->kq_GetSurvey(first + r) : nullptr;
    const iwpriv_pair* kind = rec ? kq_get_iwpriv_pair(rec->field[kSecurityWord]) : nullptr;
    if (rec && !kind) std::printf("unsupport wireless encryption!\n");
    const RMuint8 shown = rec ? 1 : 0;
    p_SetPopupLabel(listPopupId, ssid, rec ? rec->field[kNameWord] : "", 0);
    // A network of unknown security is still listed and can be chosen, with "Unknown" in place of
    // its kind.
    p_SetPopupLabel(listPopupId, security, rec ? (kind ? kind->shown : "Unknown") : "", 0);
    m_pnav->p_SetPopupVisible(listPopupId, ssid, nullptr, shown);
    m_pnav->p_SetPopupVisible(listPopupId, security, nullptr, shown);
    m_pnav->p_SetPopupButtonVisible(listPopupId, button, shown);
  }
  // Done after the rows are settled and before the popup is shown, because the links depend on how
  // many rows are visible.
  ChainRows(m_pnav, listPopupId, shownRows);
  // Paging passes no text, so the title set when the list was first opened stays.
  if (text && *text) p_SetPopupLabel(listPopupId, "QuickListTitle", text, 0);
  m_pnav->p_ResetPopupButton(listPopupId);
  return ShowPopup(listPopupId, 1);
}

// 1010 (next) and 1011 (previous): the page moves by a page while records
// remain, and back to the first record at most.
RMstatus SetupPart::p_QuickWirelessPage(RMuint8 next) {
  if (!m_pnav || m_pnav->SurveyCount() == 0) return RM_ERROR;
  RMuint32 first = quickFirst;
  // With 7 records the next page would start at 7, past the end, so the first page is drawn again;
  // with 8 it starts at 7 and shows one row.
  if (next && first + kRows < m_pnav->SurveyCount()) first += kRows;
  if (!next) first = first >= kRows ? first - kRows : 0;
  return kq_ListPopupSet(PopupId(m_pnav, kWirelessPopup), kNameField, first, nullptr, PopupId(m_pnav, kListPopup));
}

// 917: the row chosen; its name goes into the wireless popup, then the
// popup its security asks for.
RMstatus SetupPart::p_QuickListPopupReturn(const char* value) {
  RMuint32 row = 0;
  // The row must be on the page, and the record behind it in the list: on a last page of three
  // rows, row 5 is refused although a page has seven.
  if (!m_pnav || !ReadRow(value, &row) || row >= kRows || quickFirst + row >= m_pnav->SurveyCount()) return RM_ERROR;
  return QuickChooseNext(quickFirst + row);
}

RMstatus SetupPart::QuickChooseNext(RMuint32 record) {
  iwpriv_get_site_survey* rec = m_pnav->kq_GetSurvey(record);
  const RMuint32 wireless = PopupId(m_pnav, kWirelessPopup);
  const RMuint32 security = PopupId(m_pnav, kSecurityPopup);
  if (!rec || !wireless) return RM_ERROR;
  quickChosen = RMint32(record);
  // The WEP mode and the key field belong to the network chosen before. Both are reset so that
  // neither is carried over to this one.
  wepMode = -1;
  p_SetPopupLabel(wireless, kNameField, rec->field[kNameWord], 0);
  if (security) p_SetPopupLabel(security, "input0", "", 0);
  ShowPopup(PopupId(m_pnav, kListPopup), 0);
  const iwpriv_pair* kind = kq_get_iwpriv_pair(rec->field[kSecurityWord]);
  // Open networks and those of unknown security need no key and go straight on to the wireless
  // popup.
  if (kind && kind->needKey) {
    const bool wep = std::strcmp(kind->match, "WEP") == 0;
    const RMuint32 next = wep ? PopupId(m_pnav, kWepPopup) : security;
    if (!next) return RM_ERROR;
    m_pnav->p_ResetPopupButton(next);
    return ShowPopup(next, 1);
  }
  return p_QuickSetWirelessSecurity(0);
}

RMstatus SetupPart::p_QuickSetWirelessSecurity(RMuint32) {
  // Looked up again from the index, since the popups in between hand no record on. The test of
  // m_pnav comes first and guards the call.
  iwpriv_get_site_survey* rec = m_pnav && quickChosen >= 0 ? m_pnav->kq_GetSurvey(RMuint32(quickChosen)) : nullptr;
  const RMuint32 wireless = PopupId(m_pnav, kWirelessPopup);
  const iwpriv_pair* kind = rec ? kq_get_iwpriv_pair(rec->field[kSecurityWord]) : nullptr;
  if (!kind) {
    std::printf("unsupport wireless encryption!\n");
  } else {
    std::string label = kind->shown;
    if (kind->needKey) {
      char key[kKeyMax + 1] = {};
      p_ReadWirelessSecurityKey(PopupId(m_pnav, kSecurityPopup), 0, key, sizeof key);
      // The popup shows one star per character of the key, never the key itself.
      label += " (" + std::string(std::strlen(key), '*') + ") ";
    }
    p_ShowWirelessSecurity(wireless, label.c_str());
  }
  // A popup id other than 0 also proves that m_pnav is set, because PopupId answers 0 without a
  // navigation.
  if (wireless) {
    m_pnav->p_ResetPopupButton(wireless);
    ShowPopup(wireless, 1);
  }
  return RM_OK;
}

RMstatus SetupPart::p_ReadWirelessSecurityKey(RMuint32 popupId, int n, char* out, std::size_t capacity) {
  char name[16];
  // The field name is built from the number: 0 reads "input0", the field QuickChooseNext empties.
  std::snprintf(name, sizeof name, "input%d", n);
  std::printf("p_ReadWirelessSecurityKey find %s\n", name);
  return p_GetPopupLabel(popupId, name, out, capacity);
}

RMstatus SetupPart::p_ShowWirelessSecurity(RMuint32 popupId, const char* text) {
  return p_SetPopupLabel(popupId, kLabelField, text, 0);
}

RMbool SetupPart::p_CheckWirelessSecurity(RMuint32 popupId) {
  char text[16] = {};
  return p_GetPopupLabel(popupId, kLabelField, text, sizeof text) == RM_OK && std::strcmp(text, "None") == 0;
}

RMstatus SetupPart::p_QuickVerifyWirelessIP(int dhcp) {
  std::printf("p_QuickVerifyWirelessIP(DHCP=%d)\n", dhcp);
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  if (!popup) return RM_ERROR;
  char* texts[4] = {m_settings.wlanIP, wlanGateway, wlanNetmask, wlanDNS};
  std::string read[4];
  // Work is done on copies, so a refused field leaves the stored addresses untouched.
  for (int g = 0; g < 4; ++g) read[g] = texts[g];
  if (dhcp == 1) {
    // Only the first text is replaced by the word; gateway, netmask and name server keep their
    // stored values and are written back unchanged.
    read[0] = "DHCP";
  } else {
    for (int g = 0; g < 4; ++g) {
      const setupdlg::AddressRead a = setupdlg::ReadAddress(*this, popup, setupdlg::kGroups[g]);
      if (!a.ok) {
        if (!a.badField.empty())
          std::printf("p_QuickVerifyWirelessIP() IP input error!!!\n   Label=%s value=%s(%d)error!!!\n",
                      a.badField.c_str(), a.badText.c_str(), std::atoi(a.badText.c_str()));
        // The message follows the group: a refused netmask, group 2, gives body 53.
        return setupdlg::RefuseDialog(*this, popup, kCaptionWireless, setupdlg::kFirstAddressBody + g);
      }
      read[g] = setupdlg::AddressText(a.octet);
    }
  }
  // Room for 33 characters and the end, one more than a name may have, so that EssidValid can see
  // a name that is too long.
  char essid[kEssidMax + 2] = {};
  if (p_GetPopupLabel(popup, kNameField, essid, sizeof essid) != RM_OK || !EssidValid(essid))
    return setupdlg::RefuseDialog(*this, popup, kCaptionWireless, kEssidBody);
  std::printf("p_QuickVerifyWirelessIP() essid (%s)\n", essid);
  // These point into the strings of `read`, which live until QuickStore has returned.
  const char* addresses[4] = {read[0].c_str(), read[1].c_str(), read[2].c_str(), read[3].c_str()};
  return QuickStore(popup, addresses, essid);
}

RMstatus SetupPart::QuickStore(RMuint32 popupId, const char* const* addresses, const char* essid) {
  iwpriv_get_site_survey* rec = quickChosen >= 0 ? m_pnav->kq_GetSurvey(RMuint32(quickChosen)) : nullptr;
  const iwpriv_pair* kind = rec ? kq_get_iwpriv_pair(rec->field[kSecurityWord]) : nullptr;
  // The key is checked before anything is stored; one byte more than a key
  // may hold tells a longer one.
  char key[kKeyMax + 2] = {};
  if (kind && kind->needKey) {
    const bool read = p_ReadWirelessSecurityKey(PopupId(m_pnav, kSecurityPopup), 0, key, sizeof key) == RM_OK;
    // Four refusals share the prompt of the security kind: the field could not be read, is empty,
    // is longer than 127 characters, or holds a character that KeyValid refuses.
    if (!read || !key[0] || std::strlen(key) > kKeyMax || !KeyValid(key)) {
      // The key is wiped on this early way out as well as at the end, so it does not linger on the
      // stack.
      std::memset(key, 0, sizeof key);
      return setupdlg::RefuseDialog(*this, popupId, kCaptionWireless, int(kind->prompt));
    }
  }
  // The order must match kAddressKeys and the groups read before: address, gateway, netmask, name
  // server.
  char* texts[4] = {m_settings.wlanIP, wlanGateway, wlanNetmask, wlanDNS};
  std::printf("p_QuickVerifyWirelessIP() verify ok ");
  for (int g = 0; g < 4; ++g) {
    std::snprintf(texts[g], sizeof wlanGateway, "%s", addresses[g]);
    std::printf("p_QuickVerifyWirelessIP() wIP-%d (%s)\n", g, texts[g]);
  }
  std::snprintf(wlanESSID, sizeof wlanESSID, "%s", essid);
  for (int g = 0; g < 4; ++g) SetupSetText(kAddressKeys[g], texts[g], setupdlg::kExecute);
  SetupSetText("wESSID", wlanESSID, setupdlg::kExecute);
  // Without a known security the addresses and the name are stored all the same, and the security
  // settings keep their earlier values.
  if (!kind) {
    std::printf("unsupport wireless encryption!\n");
  } else {
    kind->setter(kind->needKey ? key : nullptr, &wepMode);
  }
  // Wiped only after the setter has passed the key on.
  std::memset(key, 0, sizeof key);
  ForgetSecrets();
  setupdlg::Message(*this, kCaptionWireless, setupdlg::kSavedBody);
  // Wireless becomes the preferred network last, once its settings are stored and the message has
  // been shown; its status is the answer of the whole step.
  return p_SetPreferNet("wireless");
}
