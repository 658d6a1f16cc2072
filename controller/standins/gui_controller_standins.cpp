// Stand-ins for the controller's key path, key filter and dispatch until
// they exist: POWER enters standby, every other key goes on to the player.
#include <cstdio>

#include "player/media_player_iface.h"

#include "controller/gui_controller.h"

// The whole key under upnp_mutex; what the controller leaves goes on to
// the player.
RMstatus RMkelvaroGui::SendKey(RMremoteKey key) {
  pthread_mutex_lock(&upnp_mutex);
  RMstatus r = InterpretCommand(key);
  if (r == RM_KEY_NOT_HANDLED && m_context->player) {
    r = m_context->player->InterpretCommand(key, nullptr);
  }
  pthread_mutex_unlock(&upnp_mutex);
  return r;
}

RMstatus RMkelvaroGui::InterpretCommand(RMremoteKey key) {
  if (key == RM_HW_POWER) return HandlePower();
  return RM_KEY_NOT_HANDLED;
}

RMstatus RMkelvaroGui::CheckVisualEvents() { return RM_OK; }

// Commands are the dispatch's, which does not exist yet: each is printed
// and accepted.
RMstatus RMkelvaroGui::CommandHandler(typeCommandInfo* info) {
  if (info) printf("CommandHandler: command %u not built yet\n", static_cast<unsigned>(info->commandId));
  return RM_OK;
}
