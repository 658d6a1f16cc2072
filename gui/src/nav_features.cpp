// State of the browsing, video-site, general-list and wireless features that
// the controller reads and fills through the navigation.
#include <utility>

#include "gui/gui_navigation.h"

char* RMkelvaroGuiNavigation::p_get_current_path() { return m_isoData.directory; }

char* RMkelvaroGuiNavigation::p_yt_get_save_path() { return m_ytSavePath; }

char* RMkelvaroGuiNavigation::p_yt_get_current_file() { return m_ytCurrentFile; }

void RMkelvaroGuiNavigation::p_HandleGenList_clear() {
  m_genList.activate = p_HandleGenList_ActivateFunction_std;
  m_genList.exitFunction = nullptr;
  m_genList.next_avail = 0;
  m_genList.current_page = 0;
}

void RMkelvaroGuiNavigation::p_HandleGenList_set_func(GenListActivateFunction activate,
                                                      GenListExitFunction exitFunction) {
  if (activate) m_genList.activate = activate;
  if (exitFunction) m_genList.exitFunction = exitFunction;
}

iwpriv_get_site_survey* RMkelvaroGuiNavigation::kq_GetSurvey(RMuint32 n) {
  return n < m_survey.size() ? m_survey[n].get() : nullptr;
}

void RMkelvaroGuiNavigation::AppendSurvey(std::unique_ptr<iwpriv_get_site_survey> record) {
  if (record) m_survey.push_back(std::move(record));
}

RMstatus RMkelvaroGuiNavigation::kq_UpdateCurrentPage(RMuint32 row, RMuint16* page) {
  // Rows per page is 0 until the list is laid out: nothing to divide by.
  if (!page || m_isoList.rowsPerPage == 0 || row >= m_isoList.numRows) return RM_ERROR;
  *page = RMuint16(row / m_isoList.rowsPerPage);
  return RM_OK;
}
