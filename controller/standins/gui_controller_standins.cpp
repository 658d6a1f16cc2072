// Stand-ins for the controller's key filter, periodic update and
// notification handling, until the navigation and dispatch exist: POWER
// enters standby, every other key goes on to the player.
#include "controller/gui_controller.h"

RMstatus RMkelvaroGui::InterpretCommand(RMremoteKey key) {
  if (key == RM_HW_POWER) return HandlePower();
  return RM_KEY_NOT_HANDLED;
}

RMstatus RMkelvaroGui::Update() { return RM_OK; }

RMstatus RMkelvaroGui::CheckVisualEvents() { return RM_OK; }

// Messages change nothing until the notification handling exists.
RMstatus RMkelvaroGui::Notify(typeKelvaroMessage, void*) { return RM_OK; }

// The background picture belongs to the navigation, which does not exist yet.
void RMkelvaroGui::undisplay_bg() {}
