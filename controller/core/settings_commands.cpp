// Setting changes of the setup pages that store a setting and run the
// settings tool: picture decoding path, video CD playback control, DVD
// region, previews, slide time, font size, sort order and the factory
// settings.
#include <cstdio>
#include <cstdlib>

#include "common/process_runner.h"
#include "controller/command_ids.h"
#include "controller/gui_core.h"
#include "controller/messages.h"
#include "controller/settings.h"
#include "gui/gui_navigation.h"

RMuint32 setting_font_size = 0;

namespace {

constexpr RMuint32 kRegionCommandFirst = CommandNumber(CommandId::kSetDvdRegion0);
constexpr RMuint32 kRegionCommandLast = CommandNumber(CommandId::kSetDvdRegion6);
constexpr RMuint32 kSlideTimeLimit = 120;  // seconds; longer is refused
constexpr int kMessageReboot = 304;
constexpr int kCaptionDefaults = 1006, kMessageDefaults = 1;
constexpr const char* kRestoreScript = "/upgrade/restore_default.sh";

}  // namespace

// The player reads the stored setting; nothing else to do here.
RMstatus GuiCore::SetVCDPBC(RMuint8) { return RM_OK; }

// Commands kSetDvdRegion0 to kSetDvdRegion6 choose region 0 to 6; the link
// string shows the new value.
RMstatus GuiCore::SetDvdRegion(typeCommandInfo* info) {
  if (!info || info->commandId < kRegionCommandFirst || info->commandId > kRegionCommandLast) return RM_ERROR;
  m_settings.dvdRegion = static_cast<RMuint8>(info->commandId - kRegionCommandFirst);
  if (info->linkValid && m_pnav) m_pnav->ShowObjectValue(info->linkId);
  return RM_OK;
}

RMstatus GuiCore::p_SetPreview(RMuint8 on) {
  std::printf("p_SetPreview(%d)--\n", int(on));
  SetupSetNumber("PREVIEW", RMuint32(on ? 1 : 0));
  m_settings.previewOn = on ? 1 : 0;
  p_preview_media = m_settings.previewOn;
  SetupSave();
  p_UpdateSettings();
  return RM_OK;
}

RMstatus GuiCore::p_sd_set_slidetime(const char* value) {
  if (!value) return RM_ERROR;
  const long seconds = std::strtol(value, nullptr, 10);
  std::printf("p_sd_set_slidetime(%d)--\n", int(seconds));
  if (seconds < 0 || RMuint32(seconds) >= kSlideTimeLimit) return RM_ERROR;
  SetupSetNumber("SLIDETIME", RMuint32(seconds));
  SetupSave();
  m_settings.slideTime = RMuint32(seconds);
  p_sd_slide_time = RMuint32(seconds);
  p_UpdateSettings();
  return RM_OK;
}

// The size text goes to the tool as one argument; the change needs a
// restart.
RMstatus GuiCore::p_SetFontSize(const char* size) {
  if (!size) return RM_ERROR;
  std::printf("p_SetFontSize(%s)--\n", size);
  if (!SetupValueAcceptable(size)) return RM_ERROR;
  SetupSetText("FONTSIZE", size);
  m_settings.fontSize = RMuint32(std::strtoul(size, nullptr, 10));
  setting_font_size = m_settings.fontSize;
  SetupSave();
  p_ShowMessage(kCaptionSystem, kMessageReboot, kMessageSeconds);
  SetupRunScript(kRebootScript);
  return RM_OK;
}

RMstatus GuiCore::Restore_defaults() {
  SetupRunScript(kRestoreScript);
  p_ShowMessage(kCaptionDefaults, kMessageDefaults, kMessageSeconds);
  SetupRunScript(kRebootScript);
  return RM_OK;
}

RMstatus GuiCore::p_SaveSortSetting() {
  SetupSetNumber("SORT", m_sortMode);
  SetupSave();
  return RM_OK;
}
