// The screen saver's clock as the controller stamps it: by the player's
// state changes (on the playback thread too) and the saver's check.
#include "controller/gui_core.h"
#include "gui/gui_navigation.h"

RMstatus GuiCore::kq_update_last_key_tick() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->kq_update_last_key_tick();
  return RM_OK;
}
