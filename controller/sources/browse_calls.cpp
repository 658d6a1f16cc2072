// The controller's calls into the navigation's folder readers and file-list
// activation. Without a navigation each answers 9; the media-server copies
// run on the UPnP thread inside Notify.
#include "controller/sources_part.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

RMstatus SourcesPart::ResetIsoReading() { return m_pnav ? m_pnav->ResetIsoReading() : RM_ERROR; }

// The current folder read again (after the sort order changed).
RMstatus SourcesPart::t_UpdateList() { return m_pnav ? m_pnav->t_UpdateList() : RM_ERROR; }

RMstatus SourcesPart::GetUpnpData(void* data) {
  if (!m_pnav || !data) return RM_ERROR;
  return m_pnav->GetUpnpData(static_cast<const typeRMupnpContainerData*>(data));
}

RMstatus SourcesPart::kq_GetUpnpData(void* data) {
  if (!m_pnav || !data) return RM_ERROR;
  return m_pnav->kq_GetUpnpData(static_cast<const typeRMupnpContainerData*>(data));
}

RMstatus SourcesPart::kq_ResetUpnpTrace() { return m_pnav ? m_pnav->kq_ResetUpnpTrace() : RM_ERROR; }

// While a play list runs, the activations only report the entry.
RMstatus SourcesPart::p_ActivateFileListItem_GoUP(RMuint8 playListActive) {
  if (!m_pnav) return RM_ERROR;
  char path[1024] = {};
  RMuint32 entry = 0;
  return m_pnav->p_ActivateFileListItem_GoUP(playListActive, path, sizeof path, &entry);
}

RMstatus SourcesPart::ActivateFileListItem(RMuint32 focused, char* path, size_t capacity, RMuint32* entry) {
  if (!m_pnav || !path || capacity == 0 || !entry) return RM_ERROR;
  path[0] = '\0';
  return m_pnav->ActivateFileListItem(focused, PlayListActive(), path, capacity, entry);
}
