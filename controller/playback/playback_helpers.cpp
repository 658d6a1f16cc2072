// Small playback helpers of the command table: the jump message, the mkv
// jump that is refused, the screen cleared and the settings text shown as
// system information.
#include <cstdio>

#include "controller/command_helpers.h"
#include "controller/command_ids.h"
#include "controller/playback_part.h"
#include "gui/gui_navigation.h"
#include "gui/locale_message.h"
#include "player/media_player_iface.h"

namespace {

enum : RMuint32 { kMessageJump = 12 };
constexpr RMuint32 kSettingsInfoCommand = CommandNumber(CommandId::kShowSysInfoIptoken);
constexpr RMuint32 kSettingsCaption = 1010;

}  // namespace

// The seek code shows the message itself; this only puts it up.
RMstatus PlaybackPart::p_jump_event() { return m_pnav ? m_pnav->p_GenericEvent(kMessageJump) : RM_ERROR; }

// The external player of mkv files does not jump.
RMstatus PlaybackPart::p_mkv_File_jump(int) { return RM_ERROR; }

RMstatus PlaybackPart::ClearScreen() { return m_pnav ? m_pnav->ClearDisplay() : RM_ERROR; }

RMstatus PlaybackPart::ShowSetting() {
  char caption[GUI_MESSAGE_LINE] = "";
  if (m_pnav) {
    std::snprintf(caption, sizeof caption, "%s", m_pnav->p_LocaleMessage(kSettingsCaption));
    filter_next_line_symbol(caption);
  }
  p_show_system_info(kSettingsInfoCommand, caption);
  return RM_OK;
}
