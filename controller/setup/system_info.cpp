// System information pages: a firmware script writes "Label=value" lines,
// shown as a text message box; the player settings summary; the wireless
// card check.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "controller/command_ids.h"
#include "controller/setup_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

// Answers the system information commands by running the script of the page asked for and showing
// the text file that goes with it. p_show_system_info treats the player settings apart, from a
// buffer filled in memory, and looks the other commands up in the page table. The wireless page
// first has to pass p_check_wireless_card, which shows its own message on failure.
constexpr RMuint32 kGenericWait = 12;
constexpr CommandId kWirelessInfo = CommandId::kShowSysInfoServer, kPlayerSettings = CommandId::kShowSysInfoIptoken;
constexpr std::size_t kInfoBuffer = 1024;
constexpr const char* kWirelessLoad = "/upgrade/wireless_load";
constexpr const char* kWirelessCardFile = "/tmp/.wireless_hw.tmp";
constexpr int kMessageNoCard = 83;

struct InfoPage {
  CommandId id;
  std::vector<std::string> argv;
  const char* text;
};

// The wired and wireless pages share one text file and differ only in the script's argument, so
// the script has to run before each showing.
const InfoPage kPages[] = {
    {CommandId::kShowSysInfoVersion, {"/upgrade/get_sys_info_sw.sh"}, "/upgrade/get_sys_info_sw.txt"},
    {CommandId::kShowSysInfoNetwork, {"/upgrade/get_sys_info_hw.sh"}, "/upgrade/get_sys_info_hw.txt"},
    {CommandId::kShowSysInfoMac, {"/upgrade/get_sys_info_net.sh", "wired"}, "/upgrade/get_sys_info_net.txt"},
    {CommandId::kShowSysInfoDisk, {"/upgrade/get_sys_info_disk.sh"}, "/upgrade/get_sys_info_disk.txt"},
    {kWirelessInfo, {"/upgrade/get_sys_info_net.sh", "wireless"}, "/upgrade/get_sys_info_net.txt"},
};

}  // namespace

RMstatus SetupPart::p_show_system_info(RMuint32 commandId, const char* caption) {
  printf("p_show_system_info(%d)\n", int(commandId));
  if (IsCommand(commandId, kPlayerSettings)) {
    char text[kInfoBuffer] = {};
    p_GetPlayerSettings(text, sizeof text);
    return p_show_new_messagebox(caption, text, 0);
  }
  for (const InfoPage& page : kPages) {
    if (!IsCommand(commandId, page.id)) continue;
    if (m_pnav) m_pnav->p_GenericEvent(kGenericWait);
    if (page.id == kWirelessInfo && p_check_wireless_card() != RM_OK) return RM_ERROR;
    // The exit status is not looked at: the text file is shown whatever the script answered.
    kv::Run(page.argv);
    return p_show_new_messagebox_file(caption, page.text);
  }
  return RM_OK;
}

RMstatus SetupPart::p_check_wireless_card() {
  printf("p_check_wireless_card()\n");
  kv::Run({kWirelessLoad});
  struct stat st{};
  // Only the presence of the file counts, not its content; lstat also accepts a link whose target
  // is gone.
  if (::lstat(kv::DevicePath(kWirelessCardFile).c_str(), &st) == 0) return RM_OK;
  printf("p_check_wireless_card() no wireless card\n");
  p_ShowMessage(kCaptionWireless, kMessageNoCard, kMessageSeconds);
  return RM_ERROR;
}
