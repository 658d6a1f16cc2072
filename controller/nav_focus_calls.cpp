// The navigation's focus movement, default activation, text entry and list
// paging as the key handlers call them.
#include "controller/gui_controller.h"
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGui::NavNextObject(RMuint32 direction, RMuint32* next) {
  return m_pnav ? m_pnav->GetNextObjectId(m_pnav->m_currentObject, direction, next) : RM_ERROR;
}

RMstatus RMkelvaroGui::NavDefaultActivate() { return m_pnav ? m_pnav->DefaultActivateCurrentObject() : RM_ERROR; }

RMstatus RMkelvaroGui::NavCharacterInput(char c) { return m_pnav ? m_pnav->CharacterInput(c) : RM_ERROR; }

// The first list of the page is the file list.
RMstatus RMkelvaroGui::NavListPage(RMuint32 direction) {
  return m_pnav ? m_pnav->t_SelectNextListPage(0, direction) : RM_ERROR;
}

RMstatus RMkelvaroGui::NavPercentPage(RMuint8 percent) {
  return m_pnav ? m_pnav->t_SelectPercentageListPage(percent) : RM_ERROR;
}
