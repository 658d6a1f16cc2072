// What the controller offers the players: the picture show state and the
// settings the file, DVD and video CD players ask for.
#include "controller/gui_core.h"

#include "controller/command_ids.h"

namespace {

// The stored level and TV type are the ids of the commands that chose them.
constexpr RMuint32 kParentalLevelBase = CommandNumber(CommandId::kSetParentalLevel1) - 1;
constexpr RMuint32 kTvTypeBase = CommandNumber(CommandId::kTv4_3letterbox);
constexpr RMuint32 kCountryUS = 0x5553, kLanguageEn = 0x656e;

}  // namespace

RMstatus GuiCore::GetFileParameters(typeKelvaroFileParameters* parameters) {
  if (!parameters) return RM_ERROR;
  parameters->hardwarePictureDecoding = m_jpegDecode == kJpegDecodeOn ? 1 : 0;
  return RM_OK;
}

// A region of 0 (none chosen) is region 1 from now on. A stored level or TV
// type below its command range (the key missing from the settings) gives
// 0, not a wrapped value.
RMstatus GuiCore::GetDvdParameters(typeKelvaroDvdParameters* parameters) {
  if (!parameters) return RM_ERROR;
  if (m_settings.dvdRegion == 0) m_settings.dvdRegion = 1;
  parameters->region = m_context->discState != 0 ? m_settings.dvdRegion : 0;
  const RMuint32 level = m_settings.parentalLevel;
  parameters->parentalLevel = static_cast<RMuint8>(level >= kParentalLevelBase ? level - kParentalLevelBase : 0);
  const RMuint32 tvType = m_settings.tvType;
  parameters->tvType = tvType >= kTvTypeBase ? tvType - kTvTypeBase : 0;
  parameters->countryCode = kCountryUS;
  parameters->languageCode = kLanguageEn;
  return RM_OK;
}

RMstatus GuiCore::GetVcdParameters(typeKelvaroVcdParameters* parameters) {
  if (!parameters) return RM_ERROR;
  parameters->playbackControl = IsCommand(m_settings.vcdPbc, CommandId::kSetVcdPbcOn) ? 1 : 0;
  return RM_OK;
}
