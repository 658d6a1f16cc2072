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

RMstatus RMkelvaroGui::Notify(typeKelvaroMessage message, void* data) {
  std::lock_guard<std::mutex> lock(m_notifyLock);
  m_lastNotify = message;
  m_lastNotifyData = data;
  ++m_notifyCount;
  m_notifySequence.push_back(message);
  return RM_OK;
}

std::vector<typeKelvaroMessage> RMkelvaroGui::NotifySequence() const {
  std::lock_guard<std::mutex> lock(m_notifyLock);
  return m_notifySequence;
}

// The background picture belongs to the navigation, which does not exist yet.
void RMkelvaroGui::undisplay_bg() {}
