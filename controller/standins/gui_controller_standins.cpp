// Stand-ins for the controller's key filter, periodic update and
// notification handling, until the navigation and dispatch exist: POWER
// enters standby, every other key goes on to the player.
#include <cstdio>

#include "controller/gui_controller.h"

RMstatus RMkelvaroGui::InterpretCommand(RMremoteKey key) {
  if (key == RM_HW_POWER) return HandlePower();
  return RM_KEY_NOT_HANDLED;
}

RMstatus RMkelvaroGui::Update() { return RM_OK; }

RMstatus RMkelvaroGui::CheckVisualEvents() { return RM_OK; }

// Messages change nothing until the notification handling exists.
RMstatus RMkelvaroGui::Notify(typeKelvaroMessage, void*) { return RM_OK; }

// Commands are the dispatch's, which does not exist yet: each is printed
// and accepted.
RMstatus RMkelvaroGui::CommandHandler(typeCommandInfo* info) {
  if (info) printf("CommandHandler: command %u not built yet\n", static_cast<unsigned>(info->commandId));
  return RM_OK;
}
