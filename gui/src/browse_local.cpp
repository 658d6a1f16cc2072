// Local folder reading into the browse pool.
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::InitIsoReading(const char*, RMuint8, RMguiFileType) { return RM_ERROR; }

RMstatus RMkelvaroGuiNavigation::ResetIsoReading() {
  ClearIsoData();
  return RM_OK;
}

RMuint8 RMkelvaroGuiNavigation::p_Check_if_root() { return 0; }
