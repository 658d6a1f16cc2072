// What the network, Samba, wireless and download-limit dialogs share: the
// popup on screen, its named fields, the strict octet reader, the message
// shown on a refused field, and the firmware scripts they wait for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "controller/setup_part.h"
#include "controller/messages.h"

namespace setupdlg {

// Message of settings taken and saved.
constexpr int kSavedBody = 1;
// Address groups of the dialogs, in reading order; their refusal bodies are
// kFirstAddressBody + the group's place.
constexpr const char* kGroups[4] = {"IP", "GW", "NM", "DN"};
constexpr int kFirstAddressBody = 51;
// The label the dialogs' settings-tool runs print (SetupSetText).
constexpr const char* kExecute = "execute";
// A script the dialogs wait for is stopped after this nominal time.
constexpr unsigned kScriptLimitSeconds = 120;
// Dotted-decimal texts and host names: 19 characters and the end.
constexpr std::size_t kAddressText = 20;

// One octet: 1 to 3 decimal digits, 0 to 255, nothing else.
bool ReadOctet(const char* text, unsigned* value);

// The four octets of one address, from the fields "<prefix>0".."<prefix>3"
// of a popup. On a refusal `bad` names the field and its text. An address
// of four zeros is refused (`bad` empty).
struct AddressRead {
  bool ok = false;
  unsigned octet[4] = {};
  std::string badField, badText;
};
AddressRead ReadAddress(SetupPart& gui, RMuint32 popupId, const char* prefix);
std::string AddressText(const unsigned octet[4]);

// The popup the dialogs read: the navigation's focused popup, 0 when none
// (or before initialisation).
RMuint32 DialogPopup(SetupPart& gui);
// A message box of the dialogs for its time, printed as "message C/B".
void Message(SetupPart& gui, int caption, int body);
// The refusal of a field: the message for its time, the popup's buttons
// reset and the popup shown again. Answers 9.
RMstatus RefuseDialog(SetupPart& gui, RMuint32 popupId, int caption, int body);

// What the dialogs do once the restart script has returned (the device did
// not restart): the popup on screen goes and the page is drawn again with
// the stored values.
void ShowStoredSettings(SetupPart& gui);

// A script the dialogs wait for: run as its argument vector, bounded by
// kScriptLimitSeconds nominal and by the program's stop (then stopped).
// `shown` is the printed command line ("execute %s\n"), which leaves the
// secret arguments out.
kv::ExitStatus RunDialogScript(SetupPart& gui, const std::vector<std::string>& argv, const std::string& shown);
// The words joined with spaces.
std::string Joined(const std::vector<std::string>& words);

// Text fields: printable ASCII without '`', '/', '\' and '='.
bool TextAvailable(const char* text);

}  // namespace setupdlg
