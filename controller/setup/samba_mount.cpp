// Mounting a Samba share by server name or by server address: the fields
// checked, then the mount script with each value as one argument.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/setup_dialogs.h"
#include "gui/gui_navigation.h"

namespace {

constexpr int kAddressBody = 51, kShareBody = 55, kUserBody = 56, kPasswordBody = 57, kMountFailedBody = 59;
constexpr int kServerBody = 64;
constexpr RMuint32 kMountedMessage = 58;
constexpr const char* kMountScript = "/upgrade/samba_do_mount.sh";
// Field texts: server names, shares, users and passwords.
constexpr std::size_t kFieldText = 256;

struct SambaRequest {
  std::string server, share, user, password;
};

// A field that must pass the text check; a leading '-' (an option of the
// script) is refused too. An absent optional field reads as empty.
bool ReadChecked(SetupPart& gui, RMuint32 popup, const char* name, bool optional, std::string* out) {
  char text[kFieldText] = {};
  if (gui.p_GetPopupLabel(popup, name, text, sizeof text) != RM_OK) {
    out->clear();
    return optional;
  }
  if (!setupdlg::TextAvailable(text) || kv::LooksLikeOption(text)) return false;
  *out = text;
  return true;
}

// The user and the password, the same for both forms; 0 when they pass,
// else the refusal's body.
int ReadAccount(SetupPart& gui, RMuint32 popup, SambaRequest* r) {
  if (!ReadChecked(gui, popup, "uidInput", false, &r->user)) return kUserBody;
  if (!ReadChecked(gui, popup, "passwdInput", true, &r->password)) return kPasswordBody;
  return 0;
}

RMstatus Mount(SetupPart& gui, RMuint32 popup, const SambaRequest& r) {
  std::vector<std::string> argv = {kMountScript, "direct", "1", r.server, r.share, r.user};
  const std::string shown = setupdlg::Joined(argv);
  if (!r.password.empty()) argv.push_back(r.password);
  const kv::ExitStatus status = setupdlg::RunDialogScript(gui, argv, shown);
  if (status.Ok()) {
    gui.ForgetSecrets();
    gui.Navigation()->p_ResetPopupButton(popup);
    gui.Navigation()->p_GenericEvent(kMountedMessage);
    return RM_OK;
  }
  std::printf("p_VerifySamba() mount: %s\n", status.Describe().c_str());
  return setupdlg::RefuseDialog(gui, popup, kCaptionShares, kMountFailedBody);
}

}  // namespace

RMstatus SetupPart::p_VerifySambaDN() {
  std::printf("p_VerifySambaDN()\n");
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  if (!popup) return RM_ERROR;
  SambaRequest r;
  int refused = 0;
  if (!ReadChecked(*this, popup, "ServerNameField", false, &r.server)) refused = kServerBody;
  if (!refused && !ReadChecked(*this, popup, "ShareNameField", false, &r.share)) refused = kShareBody;
  if (!refused) refused = ReadAccount(*this, popup, &r);
  if (!refused && r.server.empty()) refused = kServerBody;
  if (!refused && r.share.empty()) refused = kShareBody;
  if (!refused && r.user.empty()) refused = kUserBody;
  if (refused) return setupdlg::RefuseDialog(*this, popup, kCaptionShares, refused);
  return Mount(*this, popup, r);
}

RMstatus SetupPart::p_VerifySambaIP() {
  std::printf("p_VerifySambaIP()\n");
  const RMuint32 popup = setupdlg::DialogPopup(*this);
  if (!popup) return RM_ERROR;
  SambaRequest r;
  const setupdlg::AddressRead a = setupdlg::ReadAddress(*this, popup, "IP");
  int refused = 0;
  if (!a.badField.empty()) {
    std::printf("p_VerifySambaIP() IP input error!!!\n   Label=%s value=%s(%d)error!!!\n", a.badField.c_str(),
                a.badText.c_str(), std::atoi(a.badText.c_str()));
    refused = kAddressBody;
  }
  if (!refused && !ReadChecked(*this, popup, "shareInput", false, &r.share)) refused = kShareBody;
  if (!refused) refused = ReadAccount(*this, popup, &r);
  if (!refused && !a.ok) refused = kAddressBody;
  if (!refused && r.share.empty()) refused = kShareBody;
  if (!refused && r.user.empty()) refused = kUserBody;
  if (refused) return setupdlg::RefuseDialog(*this, popup, kCaptionShares, refused);
  r.server = setupdlg::AddressText(a.octet);
  return Mount(*this, popup, r);
}
