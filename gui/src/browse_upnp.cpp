// Media-server folder reading: folder changes through the control point and
// the copy of its browse answers into the browse pool.
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::kq_InitUpnpReading(RMuint32, RMuint8, RMguiFileType) { return RM_ERROR; }
RMstatus RMkelvaroGuiNavigation::InitUpnpReading(const char*, RMuint8, RMguiFileType) { return RM_ERROR; }
RMstatus RMkelvaroGuiNavigation::kq_GetUpnpData(const typeRMupnpContainerData*) { return RM_ERROR; }
RMstatus RMkelvaroGuiNavigation::GetUpnpData(const typeRMupnpContainerData*) { return RM_ERROR; }
RMstatus RMkelvaroGuiNavigation::kq_ResetUpnpTrace() { return RM_OK; }
