// The Samba user popup: the box's accounts listed, and one deleted.
#include "gui/samba_accounts.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "gui/gui_navigation.h"

namespace {

constexpr const char* kAccountFile = "/etc/samba/private/smbpasswd";
constexpr std::size_t kAccountFileMax = 1 << 20;  // more than any account table

// Reads at most kAccountFileMax bytes. The string is made at full size first and then cut to
// gcount(), the number of bytes that really arrived. An unopenable file and an empty one both give
// an empty string.
std::string ReadAccountFile() {
  std::ifstream in(kv::DevicePath(kAccountFile), std::ios::binary);
  if (!in) return {};
  std::string text(kAccountFileMax, '\0');
  in.read(&text[0], std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  return text;
}

// A shown name may be cut: only a whole account name of the file is deleted.
bool IsAccount(const std::string& name) {
  const std::string text = ReadAccountFile();
  // The colon belongs to the search text, so "bob" matches the line "bob:1001:..." but not
  // "bobby:1002:...".
  const std::string head = name + ":";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // Compares at the start of a line only; a name found further along in a line does not count.
    if (text.compare(at, head.size(), head) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// Fills the popup from the account file. Row r is shown in string r + 1, so string 0 is never
// written here.
RMstatus RMkelvaroGuiNavigation::update_userid_table() {
  const RMuint32 popupId = FixedPopup(FIXED_SAMBA_USERID_POPUP);
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  if (!popup) {
    std::printf("update_userid_table() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  std::printf(">>>update_userid_table\n");
  // Tested apart from the read because ReadAccountFile gives the same empty text for a missing
  // file; here the rows keep what they show.
  if (!std::ifstream(kv::DevicePath(kAccountFile))) return RM_OK;
  const std::string text = ReadAccountFile();
  const SambaAccountNames names = ParseSambaAccounts(text.data(), text.size());
  // All rows are blanked first, so that a list shorter than the last one leaves no old names below
  // it.
  for (RMuint16 row = 0; row < SAMBA_USER_ROWS; ++row) p_SetPopupStringAt(popupId, RMuint16(row + 1), "");
  for (RMuint16 row = 0; row < names.count; ++row) p_SetPopupStringAt(popupId, RMuint16(row + 1), names.name[row]);
  return RM_OK;
}

// Deletes the account shown in a row: the name is taken from the popup, checked, and then removed
// from Samba, from the system and from /home, in that order.
RMstatus RMkelvaroGuiNavigation::HandleSambaServerDel(RMint32 row) {
  const RMuint32 popupId = FixedPopup(FIXED_SAMBA_USERID_POPUP);
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  // Row r needs string r + 1: row 3 is accepted only when nbStrings is at least 5.
  if (!popup || row < 0 || row >= RMint32(SAMBA_USER_ROWS) || RMuint32(row) + 1 >= popup->nbStrings ||
      !popup->strings[row + 1]) {
    std::printf("HandleSambaServerDel() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  std::printf(">>>HandleSambaServerDel index[%d]\n", int(row));
  const char* shown = popup->strings[row + 1]->part.text;
  const std::string name = shown ? shown : "";
  if (name.empty()) return RM_OK;
  // The name becomes a program argument and part of a path below, so characters such as "/" and a
  // leading dash must be ruled out before either use.
  if (!SambaNameIsPlain(name.c_str())) {
    std::printf("HandleSambaServerDel(bad name=%s)\n", name.c_str());
    return RM_ERROR;
  }
  if (!IsAccount(name)) {
    std::printf("HandleSambaServerDel(%s) is no whole account name\n", name.c_str());
    return RM_ERROR;
  }
  kv::Run({"/opt/bin/smbpasswd", "-x", name});
  kv::Run({"deluser", name});
  // The home folder goes with its contents; a link there is removed, never
  // followed.
  std::error_code ec;
  // The error_code form reports a failure instead of throwing, so the restart and the blanking of
  // the row still follow. A folder that does not exist is no error.
  std::filesystem::remove_all(kv::DevicePath("/home/" + name), ec);
  if (ec) std::printf("HandleSambaServerDel(%s) home folder: %s\n", name.c_str(), ec.message().c_str());
  kv::Run({"/upgrade/samba_restart.sh"});
  p_SetPopupStringAt(popupId, RMuint16(row + 1), "");
  return RM_OK;
}
