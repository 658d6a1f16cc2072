// The wired network dialogs: fixed address or DHCP, the preferred network,
// the host name, the two token scripts and the host and mount checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "controller/messages.h"
#include "controller/settings.h"
#include "setup/setup_dialogs.h"
#include "gui/gui_navigation.h"

namespace {


// Body numbers only; the caption is passed beside them to Message or RefuseDialog.
constexpr int kHostRefused = 61, kHostSet = 62, kHostCheckBody = 78;
constexpr int kTokenStatusBody = 120, kGetTokenFailed = 121, kProcessTokenFailed = 122;
constexpr RMuint32 kTokenWaitMessage = kMessageWait;
// Index g picks the setup key here, the settings field and the field group in p_VerifyIP, so the
// three lists must keep one order. Swapping two entries here alone would store the gateway under
// NETMASK.
constexpr const char* kWiredKeys[4] = {"IP", "GATEWAY", "NETMASK", "DNS"};
constexpr const char* kWiredPopup = "SetupIPPopup";
// The texts of a cleared dialog's fields.
constexpr const char* kClearedOctet = "0";
constexpr const char* kInputHint = "Press OK to input";
// Host names: 19 characters at most (the record holds 20 bytes).
constexpr std::size_t kHostNameMax = 19;
// The stop of a running script is checked this often (real time).
constexpr std::int64_t kScriptPollMs = 50;

// A leading '-' is refused because the name becomes an argument of the hostname tool, which would
// read it as an option. The ranges are spelled out, so the locale has no say: "living-room_2"
// passes, while "my box", "-f" and an empty text fail.
bool HostNameValid(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n == 0 || n > kHostNameMax || name[0] == '-') return false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Cuts the text to capacity - 1 characters and ends it with a zero byte. The "%s" format copies a
// percent sign in the text as it stands.
void CopyText(char* out, std::size_t capacity, const std::string& text) {
  std::snprintf(out, capacity, "%s", text.c_str());
}

// The first line of a script's answer file: opened without following a
// link, a regular file only; false when there is none.
bool AnswerLine(const char* devicePath, std::string* line) {
  // O_NONBLOCK keeps the open from hanging if the path turns out to be a FIFO without a writer.
  const int fd = ::open(kv::DevicePath(devicePath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  char buf[256];
  ssize_t n = -1;
  // The type is checked on the open descriptor, not on the path, so the file that was checked is
  // the one that is read. For anything but a regular file n stays -1.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  // An empty file is no failure: n is 0 and the caller gets an empty line with true.
  if (n < 0) return false;
  line->assign(buf, std::size_t(n));
  const std::size_t end = line->find('\n');
  if (end != std::string::npos) line->resize(end);
  return true;
}

// A check script with its one argument, then its answer file: true on "OK".
bool RunCheck(SetupPart& gui, const char* who, const char* script, const char* answer, const char* text) {
  // Refused before the script starts: a null text, or one the script could take for an option.
  if (!text || kv::LooksLikeOption(text)) return false;
  std::printf("%s() execute %s (%s)\n", who, script, text);
  // The empty last argument keeps RunDialogScript from printing the command, which the line above
  // has already done.
  setupdlg::RunDialogScript(gui, {script, text}, "");
  std::string line;
  if (!AnswerLine(answer, &line)) return false;
  // Only the first two characters count, so "OK" with more text behind it passes too. On an empty
  // line substr(0, 2) is valid and gives an empty text, which fails.
  const std::string head = line.substr(0, 2);
  std::printf("%s() read %s is %s\n", who, answer, head.c_str());
  return head == "OK";
}

// A stored dotted address split into its octets; false for "DHCP", an
// empty text or anything else that is no address.
bool StoredOctets(const char* text, unsigned octet[4]) {
  const std::string s = text ? text : "";
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? s.find('.', from) : s.size();
    if (dot == std::string::npos || !setupdlg::ReadOctet(s.substr(from, dot - from).c_str(), &octet[i])) return false;
    from = dot + 1;
  }
  return true;
}

}  // namespace

namespace setupdlg {

// For display only: words are not quoted, so an argument with a space looks like two. The scripts
// get the separate words, not this text.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Blocks the caller until the script ends, its time is up or the program stops. `shown` is
// separate from `argv` so that a caller can print less than it passes; the Samba mount leaves out
// the password this way.
kv::ExitStatus RunDialogScript(SetupPart& gui, const std::vector<std::string>& argv, const std::string& shown) {
  if (!shown.empty()) std::printf("execute %s\n", shown.c_str());
  int error = 0;
  const pid_t pid = kv::Start(argv, {}, &error);
  kv::ExitStatus status;
  // Nothing was started, so there is nothing to wait for or stop; the status carries the start
  // error.
  if (pid < 0) {
    status.error = error;
    return status;
  }
  // The limit is scaled in microseconds, then divided by 1000 because it is compared with the
  // millisecond clock.
  const std::uint64_t limitMs = kv::ScaledMicros(std::uint64_t(kScriptLimitSeconds) * kv::kMicrosPerSecond) / 1000u;
  const std::uint64_t start = kv::MonotonicMillis();
  for (;;) {
    status = kv::Wait(pid, kScriptPollMs);
    // TimedOut here only means that the script is still running after this poll; any other kind is
    // its real end.
    if (status.kind != kv::ExitStatus::Kind::TimedOut) return status;
    const bool late = kv::MonotonicMillis() - start >= limitMs;
    if (late || gui.Stopping()) {
      std::printf("%s: %s, stopped\n", argv[0].c_str(), late ? "no answer in time" : "program stopping");
      kv::Stop(pid, 2000);
      // Both a late script and a stopping program are reported as TimedOut, whatever ending the
      // stop itself brought about.
      status.kind = kv::ExitStatus::Kind::TimedOut;
      return status;
    }
  }
}

}  // namespace setupdlg

// Works in two passes: all four groups are read and checked before the first one is stored, so a
// refused field leaves the settings as they were. The values go to the settings record and the
// setup keys; p_SetPreferNet then runs the save and reboot scripts.
RMstatus SetupPart::p_VerifyIP() {
  std::printf("VerifyIP()\n");
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  if (!popup) return RM_ERROR;
  char* texts[4] = {m_settings.netIP, m_settings.netGateway, m_settings.netNetmask, m_settings.netDNS};
  std::string read[4];
  for (int g = 0; g < 4; ++g) {
    const setupdlg::AddressRead a = setupdlg::ReadAddress(*this, popup, setupdlg::kGroups[g]);
    if (!a.ok) {
      if (!a.badField.empty())
        std::printf("VerifyIP() IP input error!!!\n   Label=%s value=%s(%d)error!!!\n", a.badField.c_str(),
                    a.badText.c_str(), std::atoi(a.badText.c_str()));
      // The refusal's body follows the group: the first group shows kFirstAddressBody, the third
      // that number plus 2.
      return setupdlg::RefuseDialog(*this, popup, kCaptionWired, setupdlg::kFirstAddressBody + g);
    }
    read[g] = setupdlg::AddressText(a.octet);
  }
  for (int g = 0; g < 4; ++g) {
    // The size of netIP stands for all four fields, so none of the others may become smaller than
    // it.
    CopyText(texts[g], sizeof m_settings.netIP, read[g]);
    std::printf("VerifyIP() IP-%d (%s)\n", g, texts[g]);
  }
  for (int g = 0; g < 4; ++g) SetupSetText(kWiredKeys[g], read[g], setupdlg::kExecute);
  // One popup at a time: the dialog goes before its messages.
  ShowPopup(popup, 0);
  setupdlg::Message(*this, kCaptionWired, setupdlg::kSavedBody);
  return p_SetPreferNet("wire");
}

// The word "DHCP" in netIP marks the missing fixed address: StoredOctets rejects it, and the
// dialog's fields then open empty. The setup key takes the lower-case form. A missing popup is no
// error here, as nothing is read from it.
RMstatus SetupPart::p_VerifyDHCP() {
  std::printf("p_VerifyDHCP()\n");
  CopyText(m_settings.netIP, sizeof m_settings.netIP, "DHCP");
  m_settings.netGateway[0] = m_settings.netNetmask[0] = m_settings.netDNS[0] = '\0';
  SetupSetText("IP", "dhcp", setupdlg::kExecute);
  if (const RMuint32 popup = setupdlg::DialogPopup(*this)) ShowPopup(popup, 0);
  setupdlg::Message(*this, kCaptionWired, setupdlg::kSavedBody);
  return p_SetPreferNet("wire");
}

// The popup on screen back to its first texts: every octet field "0", every
// typed-text field its hint.
RMstatus SetupPart::p_ClearIPField() {
  std::printf("p_ClearIPField()\n");
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  guiPopupType record{};
  // With no popup on screen there is nothing to clear, which counts as success.
  if (!popup || m_pnav->GetPopup(popup, &record) != RM_OK) return RM_OK;
  for (RMuint16 n = 0; n < record.nbStrings && n < GUI_MAX_STRINGS; ++n) {
    const guiStringType* s = record.strings[n];
    if (!s || !s->name) continue;
    if (s->part.type == GUI_STRING_FIELD) p_SetPopupLabel(popup, s->name, kClearedOctet, 0);
    if (s->part.type == GUI_STRING_LANG) p_SetPopupLabel(popup, s->name, kInputHint, 0);
  }
  // Shown once, after all the texts are set.
  ShowPopup(popup, 1);
  return RM_OK;
}

void SetupPart::p_ShowStoredWiredAddress(RMuint32 popupId) {
  RMuint32 wired = 0;
  // Any other popup is left alone, so the caller need not know which one it is opening.
  if (!m_pnav || m_pnav->GetObjectIdByName(kWiredPopup, &wired) != RM_OK || wired != popupId) return;
  const char* stored[4] = {m_settings.netIP, m_settings.netGateway, m_settings.netNetmask, m_settings.netDNS};
  unsigned first[4] = {};
  // Without a fixed address (DHCP) the fields open empty.
  const bool fixed = StoredOctets(stored[0], first);
  for (int g = 0; g < 4; ++g) {
    unsigned octet[4] = {};
    // Each group is judged by itself once the address is fixed: with a stored IP and an empty DNS,
    // the IP fields are filled and the DNS fields stay blank.
    const bool shown = fixed && StoredOctets(stored[g], octet);
    for (int i = 0; i < 4; ++i) {
      char name[16];
      // The field name is the group's name and a digit from 0 to 3. Beside the digit and the zero
      // byte the buffer leaves room for a group name of 14 characters.
      std::snprintf(name, sizeof name, "%s%d", setupdlg::kGroups[g], i);
      p_SetPopupLabel(popupId, name, shown ? std::to_string(octet[i]).c_str() : "", 0);
    }
  }
}

RMstatus SetupPart::p_SetPreferNet(const char* value) {
  const std::string v = value ? value : "";
  std::printf("p_SetPreferNet(cmd=/etc/SETUP_set PREFERNET %s)\n", v.c_str());
  // 0 stands for an unknown value. A null or misspelled one is refused before anything is stored.
  int caption = 0;
  if (v == "wire") caption = kCaptionWired;
  if (v == "wireless") caption = kCaptionWireless;
  if (caption == 0) {
    std::printf("p_SetPreferNet(value=%s)  unknown value\n", v.c_str());
    return RM_ERROR;
  }
  SetupSetText("PREFERNET", v);
  CopyText(m_settings.preferNet, sizeof m_settings.preferNet, v);
  setupdlg::Message(*this, caption, setupdlg::kSavedBody);
  // The save script has to come before the reboot script, or the restart could overtake the new
  // value.
  SetupRunScript(kSetupSaveScript);
  SetupRunScript(kRebootScript);
  setupdlg::ShowStoredSettings(*this);
  return RM_OK;
}

RMstatus SetupPart::p_VerifyHostname() {
  std::printf("p_VerifyHostname()\n");
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  if (!popup) return RM_ERROR;
  // One byte more than a host name may hold: a longer text is refused.
  char name[kHostNameMax + 2] = {};
  const bool present = p_GetPopupLabel(popup, "hostInput", name, sizeof name) == RM_OK;
  if (!present || !HostNameValid(name)) return setupdlg::RefuseDialog(*this, popup, kCaptionPlayerName, kHostRefused);
  CopyText(m_settings.hostName, sizeof m_settings.hostName, name);
  // The system's own tool, found on PATH.
  const std::vector<std::string> argv = {"hostname", name};
  const kv::ExitStatus status = setupdlg::RunDialogScript(*this, argv, setupdlg::Joined(argv));
  // A failing tool is only logged; the name is still stored and the save and reboot scripts still
  // run.
  if (!status.Ok()) std::printf("hostname: %s\n", status.Describe().c_str());
  SetupSetText("HOSTNAME", name, setupdlg::kExecute);
  SetupRunScript(kSetupSaveScript);
  setupdlg::Message(*this, kCaptionPlayerName, kHostSet);
  ShowPopup(popup, 0);
  setupdlg::Message(*this, kCaptionPlayerName, setupdlg::kSavedBody);
  SetupRunScript(kRebootScript);
  setupdlg::ShowStoredSettings(*this);
  return RM_OK;
}

namespace {

// Both token scripts run through here. The wait message goes up first because the run blocks;
// success closes the message popup, and a failure puts its own message up instead.
RMstatus RunToken(SetupPart& gui, const char* who, const char* script, int failedBody) {
  std::printf("%s()\n", who);
  if (RMkelvaroGuiNavigation* nav = gui.Navigation()) nav->p_GenericEvent(kTokenWaitMessage);
  const kv::ExitStatus status = setupdlg::RunDialogScript(gui, {script}, "");
  if (status.Ok()) {
    if (RMkelvaroGuiNavigation* nav = gui.Navigation()) gui.ShowPopup(nav->FixedPopup(FIXED_MESSAGE_POPUP), 0);
    return RM_OK;
  }
  // -1 covers a script that did not start, was stopped or died by a signal, so code 1 can come
  // only from the script's own exit.
  const int code = status.kind == kv::ExitStatus::Kind::Exited ? status.code : -1;
  std::printf("exit status=%d\n", code);
  setupdlg::Message(gui, kCaptionSystem, code == 1 ? kTokenStatusBody : failedBody);
  return RM_ERROR;
}

}  // namespace

// Exit code 1 shows body 120 for either script; any other failure shows 121 here and 122 in
// ProcessIpToken.
RMstatus SetupPart::GetIpToken() {
  return RunToken(*this, "GetIpToken", "/upgrade/system_getiptoken.sh", kGetTokenFailed);
}

RMstatus SetupPart::ProcessIpToken() {
  return RunToken(*this, "ProcessIpToken", "/upgrade/process_codectoken.sh", kProcessTokenFailed);
}

bool SetupPart::check_host(const char* host) {
  // Shown before the check because RunCheck blocks until the script is done.
  setupdlg::Message(*this, kCaptionShares, kHostCheckBody);
  return RunCheck(*this, "check_host", "/upgrade/check_host.sh", "/upgrade/check_host.txt", host);
}

bool SetupPart::check_mount_result(const char* path) {
  return RunCheck(*this, "check_mount_result", "/upgrade/check_mount.sh", "/upgrade/check_mount.txt", path);
}
