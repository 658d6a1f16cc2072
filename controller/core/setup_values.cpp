// The settings the setup pages show, handed to the navigation in its own
// record, from the controller's settings record: the values loaded from
// "/etc/SETUP" and every change made since.
#include <cstdio>

#include "controller/gui_core.h"
#include "controller/settings.h"

void SetupValuesFromSettings(const typeKelvaroSettings& s, guiSetupValues* out) {
  *out = guiSetupValues{};
  std::snprintf(out->language, sizeof out->language, "%s", s.language);
  std::snprintf(out->preferNet, sizeof out->preferNet, "%s", s.preferNet);
  std::snprintf(out->netIP, sizeof out->netIP, "%s", s.netIP);
  std::snprintf(out->wlanIP, sizeof out->wlanIP, "%s", s.wlanIP);
  out->previewOn = s.previewOn;
  out->slideTime = s.slideTime;
  out->saverDelay = s.saverDelay;
  out->audioOut = s.audioOut;
  out->hdmiRate = s.hdmiRate;
  out->hdmiAbit = s.hdmiAbit;
  out->tvStandard = s.tvStandard;
  out->tvType = s.tvType;
  out->activeVideoOutput = s.activeVideoOutput;
  out->hdmiResolution = s.hdmiResolution;
  out->componentResolution = s.componentResolution;
}

RMstatus GuiCore::GetSetupValues(guiSetupValues* out) {
  if (!out) return RM_ERROR;
  SetupValuesFromSettings(m_settings, out);
  return RM_OK;
}
