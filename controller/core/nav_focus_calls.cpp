// The navigation's focus movement, default activation, text entry, list
// paging, popups and name scrolls as the controller calls them. Without a
// navigation (a failed re-initialisation) each answers 9.
#include "controller/gui_core.h"
#include "gui/gui_navigation.h"

RMstatus GuiCore::NavNextObject(RMuint32 direction, RMuint32* next) {
  return m_pnav ? m_pnav->GetNextObjectId(m_pnav->m_currentObject, direction, next) : RM_ERROR;
}

RMstatus GuiCore::NavDefaultActivate() { return m_pnav ? m_pnav->DefaultActivateCurrentObject() : RM_ERROR; }

RMstatus GuiCore::NavCharacterInput(char c) { return m_pnav ? m_pnav->CharacterInput(c) : RM_ERROR; }

// The first list of the page is the file list.
RMstatus GuiCore::NavListPage(RMuint32 direction) {
  return m_pnav ? m_pnav->t_SelectNextListPage(0, direction) : RM_ERROR;
}

RMstatus GuiCore::NavPercentPage(RMuint8 percent) {
  return m_pnav ? m_pnav->t_SelectPercentageListPage(percent) : RM_ERROR;
}

RMstatus GuiCore::RemoveEventBitmap() { return m_pnav ? m_pnav->RemoveEventBitmap() : RM_ERROR; }

RMstatus GuiCore::RemoveTimedPopup() { return m_pnav ? m_pnav->RemoveTimedPopup() : RM_ERROR; }

RMstatus GuiCore::ShowScheduledPopup() { return m_pnav ? m_pnav->ShowScheduledPopup() : RM_ERROR; }

RMstatus GuiCore::ShowMessage(RMuint32 popupId, RMguiTimerType timer, RMuint8 ticks) {
  return m_pnav ? m_pnav->ShowMessage(popupId, timer, ticks) : RM_ERROR;
}

RMstatus GuiCore::p_scroll_filename_running() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->p_scroll_filename_running();
  return RM_OK;
}

RMstatus GuiCore::p_yt_scroll_filename_running() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->p_yt_scroll_filename_running();
  return RM_OK;
}
