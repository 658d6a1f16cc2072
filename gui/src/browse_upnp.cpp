// Media-server folder reading: folder changes through the control point and
// the copy of its browse answers into the browse pool.
//
// The folder changes run on the main thread and hold the recursive
// upnp_mutex around every call into the control point. Each sends its
// request first and then shows the busy message, drawn while the server
// answers: the lock keeps the answer from being handled before it is up.
// The copies run on the UPnP thread inside the controller's Notify, while
// that thread holds upnp_mutex for its processing pass; they take no lock
// of their own.
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_mutex.h"

namespace {

constexpr RMuint64 kChildLimit = 10000;  // a container this big is refused
constexpr RMuint32 kMessageBusy = 12;
constexpr RMuint32 kMessageTooMany = 27;
constexpr RMuint32 kMessageListRead = 624;
constexpr RMuint32 kTooManyPause = 3;  // seconds

class UpnpLock {
 public:
  UpnpLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpLock() { pthread_mutex_unlock(&upnp_mutex); }
  UpnpLock(const UpnpLock&) = delete;
  UpnpLock& operator=(const UpnpLock&) = delete;
};

// A text of the answer fits a pool field only whole.
void CopyIfFits(char* to, std::size_t capacity, const char* from) {
  const std::size_t n = strnlen(from, RMUPNP_TEXT_SIZE);
  if (n == 0 || n >= capacity) return;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

RMstatus RMkelvaroGuiNavigation::kq_InitUpnpReading(RMuint32 entry, RMuint8 goUp, RMguiFileType kind) {
  UpnpLock lock;
  m_readingKind = kind;  // the kind the next list filters by
  const typeIsoFile* e = IsoEntry(entry);
  if (e && e->isDir && e->size >= kChildLimit) {
    BrowseMessage(kMessageTooMany, false);
    BrowseWait(kTooManyPause);
    return RM_ERROR;
  }
  if (goUp == 1) {
    if (serverDepth == 0) return RM_ERROR;
    RMupnpChangeToParentFolder();
    --serverDepth;
    BrowseMessage(kMessageBusy, true);
    return RM_OK;
  }
  // An entry without its object id (too long to keep) cannot be entered.
  if (!e || !e->isDir || e->uri[0] == '\0') return RM_ERROR;
  char objectId[GUI_ISO_TEXT];
  std::snprintf(objectId, sizeof objectId, "%s", e->uri);
  const RMuint64 children = e->size;
  PushUpnpTrace(entry, objectId);
  const int sent = kq_RMupnpChangeFolder(objectId, RMuint32(std::min<RMuint64>(children, kChildLimit)));
  ++serverDepth;
  // Nothing was sent: no answer would take the busy message away.
  if (sent < 0) return RM_ERROR;
  BrowseMessage(kMessageBusy, true);
  return RM_OK;
}

// One record per folder entered, so that every go-up takes its own.
void RMkelvaroGuiNavigation::PushUpnpTrace(RMuint32 index, const char* objectId) {
  std::unique_ptr<typeUpnpTraceDir, FreeDeleter> record(
      static_cast<typeUpnpTraceDir*>(std::calloc(1, sizeof(typeUpnpTraceDir))));
  if (!record) return;
  record->index = index;
  std::snprintf(record->objectId, sizeof record->objectId, "%s", objectId);
  m_upnpTrace.push_back(std::move(record));
}

RMstatus RMkelvaroGuiNavigation::InitUpnpReading(const char* title, RMuint8 goUp, RMguiFileType kind) {
  UpnpLock lock;
  m_readingKind = kind;
  if (goUp == 1) {
    if (serverDepth == 0) return RM_ERROR;
    std::free(upnp_trace_dir);
    upnp_trace_dir = nullptr;
    if (!m_upnpTrace.empty()) {
      upnp_trace_dir = m_upnpTrace.back().release();
      m_upnpTrace.pop_back();
    }
    RMupnpChangeToParentFolder();
    --serverDepth;
    BrowseMessage(kMessageBusy, true);
    return RM_OK;
  }
  if (!title) return RM_ERROR;
  char copy[RMUPNP_TEXT_SIZE];
  std::snprintf(copy, sizeof copy, "%s", title);
  // The folder's entry is the first container of that title; without one
  // the record names no row, and going up still takes this record.
  RMuint32 index = GUI_ISO_POOL_SIZE;
  const char* objectId = "";
  for (RMuint32 i = 0; m_isoData.entries && i < std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE); ++i) {
    const typeIsoFile& f = m_isoData.entries[i];
    if (f.isDir && std::strcmp(f.name, copy) == 0) {
      index = i;
      objectId = f.uri;
      break;
    }
  }
  PushUpnpTrace(index, objectId);
  const int sent = RMupnpChangeFolder(copy);
  ++serverDepth;
  if (sent < 0) return RM_ERROR;
  BrowseMessage(kMessageBusy, true);
  return RM_OK;
}

RMuint32 RMkelvaroGuiNavigation::FillUpnpEntries(const typeRMupnpContainerData* data, RMuint32 first,
                                                 RMuint32 count) {
  ListLock lock(m_listMutex);
  if (!m_isoData.entries) return 0;
  // Entries past the folder's count (and so past the pool) are not stored.
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  RMuint32 stored = 0;
  for (RMuint32 i = 0; i < count && i < RMUPNP_MAX_ITEMS && RMuint64(first) + i < end; ++i) {
    const typeRMupnpContainerItem& from = data->items[i];
    typeIsoFile& to = m_isoData.entries[first + i];
    char title[RMUPNP_TEXT_SIZE];
    std::snprintf(title, sizeof title, "%.*s", int(sizeof title - 1), from.title);
    StoreIsoName(to, title);
    to.isDir = from.type == 1 ? 1 : 0;
    CopyIfFits(to.uri, sizeof to.uri, from.idOrUri);
    to.size = from.size < 0 ? 0 : RMuint64(from.size);
    if (!to.isDir) {
      to.duration = from.duration;
      CopyIfFits(to.albumArtUri, sizeof to.albumArtUri, from.albumArtUri);
    }
    ++stored;
  }
  NotePoolFilled(first + stored);
  return stored;
}

RMstatus RMkelvaroGuiNavigation::kq_GetUpnpData(const typeRMupnpContainerData* data) {
  if (!data) return RM_ERROR;
  const RMuint32 start = data->kq_StartingIndex;
  const RMuint32 count = std::min<RMuint32>(data->count, RMUPNP_MAX_ITEMS);
  if (start == 0) {
    BrowseMessage(kMessageBusy, true);
    ClearIsoData();
  }
  if (!data->atRoot) std::snprintf(m_isoData.directory, sizeof m_isoData.directory, "container");
  // A server that gives no total still lists its first page.
  if (start == 0) OpenPool(std::min<RMuint32>(std::max<RMuint32>(data->kq_total, count), GUI_ISO_POOL_SIZE));
  // A later page without a first one has nowhere to go.
  const RMuint32 stored = FillUpnpEntries(data, start, count);
  if (start == 0) {
    listChanged = 1;
    m_isoList.currentPage = 0;
    m_rememberedRow = 0;
    if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
    return RM_OK;
  }
  return kq_AppendDisplayFileList(start, RMint32(stored));
}

RMstatus RMkelvaroGuiNavigation::GetUpnpData(const typeRMupnpContainerData* data) {
  if (!data) return RM_ERROR;
  BrowseMessage(kMessageBusy, true);
  ClearIsoData();
  if (!data->atRoot) std::snprintf(m_isoData.directory, sizeof m_isoData.directory, "container");
  OpenPool(std::min<RMuint32>(std::min<RMuint32>(data->count, RMUPNP_MAX_ITEMS), GUI_ISO_POOL_SIZE));
  std::printf("GetUpnpData() m_isoData.numItems=%d\n", int(m_isoData.numItems));
  FillUpnpEntries(data, 0, m_isoData.numItems);
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::kq_ResetUpnpTrace() {
  m_upnpTrace.clear();
  return RM_OK;
}
