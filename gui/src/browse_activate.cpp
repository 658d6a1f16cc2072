// File-list activation: entering and leaving folders, handing back the file
// to play, and the selection memory per folder depth.
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::ActivateFileListItem(RMuint32, RMuint8, char*, std::size_t, RMuint32*) {
  return RM_ERROR;
}
RMstatus RMkelvaroGuiNavigation::p_ActivateFileListItem_GoUP(RMuint8, char*, std::size_t, RMuint32*) {
  return RM_ERROR;
}
RMstatus RMkelvaroGuiNavigation::kq_GetActivateFileListItem(RMuint32, RMuint8, RMint32*) { return RM_ERROR; }
RMuint32 RMkelvaroGuiNavigation::p_get_current_index() { return 0; }
void RMkelvaroGuiNavigation::p_DoSelect_file(const char*, RMuint8) {}
