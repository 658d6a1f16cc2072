// The settings record at work: read from "/etc/SETUP" at start, after
// standby and after a language change, then applied to the decoder and
// shown on the volume slider.
#include <cstdio>

#include "controller/gui_controller.h"
#include "controller/sliders.h"
#include "gui/gui_navigation.h"

// A missing file leaves the record as it was (the caller decides what
// that means: at start the player cannot run).
RMstatus RMkelvaroGui::p_LoadSettings() {
  typeSettingsHooks hooks{};
  hooks.user = this;
  hooks.sortMode = [](void* user, RMuint32 mode) { static_cast<RMkelvaroGui*>(user)->m_sortMode = mode; };
  hooks.youtube = [](void* user, const char* value) { static_cast<RMkelvaroGui*>(user)->p_ytInit(value); };
  const RMstatus status = LoadSettingsFile("/etc/SETUP", &m_settings, &hooks);
  m_jpegDecode = m_settings.jpegDecode;
  setting_font_size = m_settings.fontSize;
  p_sd_slide_time = m_settings.slideTime;
  p_preview_media = m_settings.previewOn ? 1 : 0;
  return status;
}

RMstatus RMkelvaroGui::RetrievePlayerSettings() {
  std::printf("RetrievePlayerSettings()\n");
  if (p_LoadSettings() != RM_OK) return RM_ERROR;
  return ApplyPlayerSettings();
}

// The set operations' answers are not looked at: a refused value leaves
// the decoder as it was.
RMstatus RMkelvaroGui::ApplyPlayerSettings() {
  std::printf("ApplyPlayerSettings()\n");
  SetVolume(m_settings.volume);
  SetBrightness(m_settings.brightness);
  SetContrast(m_settings.contrast);
  SetSaturation(m_settings.saturation);
  SetAudioOut(m_settings.audioOut);
  SetAudioChannels(m_settings.audioChannels);
  SetTVType(m_settings.tvType);
  SetTVStandard(m_settings.tvStandard, 0, 0);
  SetParentalLevel(m_settings.parentalLevel);
  resumePossible = 0;
  std::printf("PLAYER REGION: %d\n", int(m_settings.dvdRegion));
  return UpdatePlayerInterface();
}

RMstatus RMkelvaroGui::UpdatePlayerInterface() {
  std::printf("UpdatePlayerInterface()\n");
  if (m_pnav) m_pnav->SetSliderThumb(kSliderVolume, RMint32(m_settings.volume));
  return RM_OK;
}
