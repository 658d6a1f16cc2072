// The controller's work on every main-loop pass: expired timers, the USB
// check, the resume store, and the device list of "Server_list_page" when
// the medium or the set of media servers changed.
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "controller/messages.h"
#include "controller/sources_part.h"
#include "upnp/upnp_mutex.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

enum : RMuint32 {
  kRebuildDevices = 1u,  // updateFlags bits
  kRedrawServerItems = 2u,
  kGoUpMessage = 43,
  kFolderIcon = 1003,
  kFixedRows = 3,
};

// Row tags the main list's activation reads back.
enum : uintptr_t { kTagHome = 0x100, kTagDisc = 4, kTagSamba = 0x80, kTagServer = 0x40 };

// No disc is taken for a WMV-HD disc in this player.
constexpr bool kWmvHdDiscs = false;

void SetRow(guiListItemType* item, const char* text, const char* icon, uintptr_t tag) {
  if (!item) return;
  std::snprintf(item->row.text, sizeof item->row.text, "%s", text ? text : "");
  if (icon) std::snprintf(item->row.icon, sizeof item->row.icon, "%s", icon);
  item->row.state = 0;
  item->tag = tag;
}

// The locale text without its trailing line feeds.
void CutTrailingLineFeeds(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
}

bool PopupOpen(RMuint32 id) { return (id & 0x10000u) != 0 && id < 0x20000u; }

}  // namespace

RMstatus SourcesPart::Update() {
  RunExpiredTimers();
  if (m_pnav) CheckUsb();
  p_flush_video_record();
  if (m_context->mediaChecked != lastMediaChecked || RMuint32(m_context->discType) != lastDiscType) {
    SetCDROMVolumeName();
    updateFlags |= kRebuildDevices;
    lastMediaChecked = m_context->mediaChecked;
    lastDiscType = RMuint32(m_context->discType);
    m_discType = m_context->discType;
  }
  if (updateFlags == 0) return RM_OK;
  if (updateFlags & kRebuildDevices) UpdateDevices();
  if (updateFlags & kRedrawServerItems) UpdateMediaServerItems();
  return RM_OK;
}

// The eject resets the browse pool and the icons change the page, both of
// which the UPnP thread draws and fills under upnp_mutex; the script runs
// without it, so that a media server's answer is not held for it.
void SourcesPart::CheckUsb() {
  pthread_mutex_lock(&upnp_mutex);
  const bool due = m_pnav->UsbCheckDue();
  pthread_mutex_unlock(&upnp_mutex);
  if (!due) return;
  const bool present = m_pnav->CheckUsbPresent();
  pthread_mutex_lock(&upnp_mutex);
  m_pnav->ApplyUsbCheck(playerState == MEDIA_PLAYER_CLOSE ? 1 : 0, present);
  pthread_mutex_unlock(&upnp_mutex);
}

RMstatus SourcesPart::UpdateDevices() {
  if (!m_pnav) return RM_ERROR;
  const bool wasSet = (updateFlags & kRebuildDevices) != 0;
  const RMuint32 page = m_pnav->FixedPage(FIXED_SERVER_LIST_PAGE);
  if (!m_pnav->CanUpdatePage(page)) return RM_OK;
  guiListType list;
  if (m_pnav->GetList(page, &list) != RM_OK) {
    for (int i = 0; i < 3; ++i) std::printf("failed getting list\n");
    return RM_ERROR;
  }
  const char* folderIcon = m_pnav->GetIconSource(kFolderIcon);
  SetRow(list.items[0], m_pnav->p_LocaleMessage(kGoUpMessage), nullptr, kTagHome);

  const bool disc = m_context->discType == DISC_TYPE_ISO9660;
  bool wmvHd = false;
  if (disc) {
    if (m_context->discState != 0) {
      UnmountCDROM();
      MountCDROM();
    }
    wmvHd = kWmvHdDiscs;
  }
  SetRow(list.items[1], wmvHd ? "WMV HD" : "USB", disc && !wmvHd ? folderIcon : nullptr, kTagDisc);

  char samba[GUI_TEXT_FIELD];
  std::snprintf(samba, sizeof samba, "%s", m_pnav->p_LocaleMessage(kCaptionShares));
  CutTrailingLineFeeds(samba);
  SetRow(list.items[2], samba, folderIcon, kTagSamba);

  RMuint32 rows = kFixedRows;
  {
    pthread_mutex_lock(&upnp_mutex);
    char* names[RMUPNP_MAX_SERVERS] = {};
    const int found = RMupnpGetActiveServers(names);
    for (int i = 0; i < found && i < int(RMUPNP_MAX_SERVERS) && rows < GUI_MAX_LIST_ITEMS; ++i) {
      if (!names[i]) continue;
      SetRow(list.items[rows++], names[i], folderIcon, kTagServer);
    }
    pthread_mutex_unlock(&upnp_mutex);
  }

  updateFlags &= ~kRebuildDevices;
  if (PopupOpen(m_pnav->m_currentObject)) {
    updateFlags |= kRebuildDevices;  // rebuilt once the popup is gone
    return RM_OK;
  }
  list.nbItems = RMuint16(rows);
  const RMstatus status = m_pnav->UpdateList(page, list.id, &list);
  if (status != RM_OK && wasSet) updateFlags |= kRebuildDevices;
  return status;
}

RMstatus SourcesPart::UpdateMediaServerItems() {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 page = m_pnav->m_currentPage;
  RMstatus status = RM_OK;
  if (page == m_pnav->FixedPage(FIXED_MAIN_PAGE)) {
    updateFlags &= ~kRedrawServerItems;
  } else {
    guiListType list;
    if (m_pnav->GetList(page, &list) != RM_OK) {
      status = RM_ERROR;
    } else if (m_pnav->UpdateList(page, list.id, &list) == RM_OK) {
      updateFlags &= ~kRedrawServerItems;
    }
  }
  m_pnav->RemoveEventBitmap();
  return status;
}
