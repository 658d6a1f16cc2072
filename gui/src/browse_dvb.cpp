// The DVB scan-file picker: a folder reader with an entry array of its own
// (from the memory zone, exactly the folder's size) and its activation.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gui/gui_navigation.h"
#include "rmhooks.h"

namespace {

constexpr RMuint32 kMessageListRead = 624;
constexpr RMuint32 kCountLimit = 10000;  // the count stops here
constexpr RMstatus kFolderMissing = RMstatus(18);

}  // namespace

// Reads a folder for the picker: null starts at "/mnt/", goUp of 1 takes the parent of the current
// directory, and otherwise startDir is a name below it. With goUp the text of startDir is not
// used, but it must not be null.
RMstatus RMkelvaroGuiNavigation::InitScanDVBReading(const char* startDir, RMuint8 goUp, RMguiFileType kind) {
  m_readingKind = kind;
  if (m_owner) m_owner->SwitchPlayerMode(GUI_PLAYER_MODE_LOCAL);
  // The new path is built aside because it draws on the current directory, which is cleared
  // further down. A path that does not fit thus returns with the old listing intact.
  char next[GUI_ISO_DIRECTORY];
  if (!startDir) {
    std::snprintf(next, sizeof next, "/mnt/");
  } else if (goUp == 1) {
    std::snprintf(next, sizeof next, "%s", m_isoData.directory);
  } else if (std::snprintf(next, sizeof next, "%s%s/", m_isoData.directory, startDir) >= int(sizeof next)) {
    std::printf("InitScanDVBReading() path too long (%s%s/)\n", m_isoData.directory, startDir);
    return RM_ERROR;
  }
  ClearIsoData();
  std::memcpy(m_isoData.directory, next, sizeof next);
  // The parent is cut in place, so the directory has to be copied back first: "/mnt/dvb/" becomes
  // "/mnt/".
  if (startDir && goUp == 1) SetIsoParentDirectory();
  const RMint32 count = CountDirectory(kCountLimit);
  // Rows are made for at most the pool's worth of entries: a bigger folder
  // is refused as the other readers refuse it.
  if (count > RMint32(GUI_ISO_POOL_SIZE)) return RefuseFolder(count, false, "InitScanDVBReading");
  if (count > 0) {
    DisplayEvent("OnWait", 1, 0, nullptr, 0);
    typeIsoFile* own = static_cast<typeIsoFile*>(RMCalloc(std::size_t(count), sizeof(typeIsoFile)));
    if (own) {
      {
        ListLock lock(m_listMutex);
        m_isoData.entries = own;
        // The count serves as the limit up to which GetIsoFilesData fills, starting from readIndex
        // 0. It keeps a folder that has grown since the count from overrunning the array.
        m_isoData.numItems = RMuint32(count);
        m_isoData.readIndex = 0;
      }
      // This fills in the order the folder is read, without the sort modes. It takes the list lock
      // itself.
      GetIsoFilesData();
      ListLock lock(m_listMutex);
      // The entries are those listed; none listed is no folder.
      m_isoData.numItems = m_isoData.readIndex;
      if (m_isoData.numItems == 0) {
        RMFree(own);
        m_isoData.entries = nullptr;
      }
    } else {
      std::printf("InitScanDVBReading() no memory for %d entries\n", int(count));
    }
    RemoveEventBitmap();
  }
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
  // The list message goes out for an empty folder too; the entries pointer alone decides the
  // answer.
  return m_isoData.entries ? RM_OK : RM_ERROR;
}

void RMkelvaroGuiNavigation::CleanupScanDVB() { m_isoData.directory[0] = '\0'; }

// RM_OK means that outPath holds a complete file path. Moving to another folder answers RM_ERROR,
// as in the other activations.
RMstatus RMkelvaroGuiNavigation::ActivateScanDVBFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath,
                                                             std::size_t capacity, RMuint32* outIndex) {
  if (!m_initialized) return RM_ERROR;
  guiListType* list = CurrentPageListById(listId);
  if (!list || m_isoList.numRows == 0 || !m_isoList.isDataIndex) return RM_ERROR;
  const RMuint16 row = list->part.focusRow;
  guiListItemType* item = row < GUI_MAX_LIST_ITEMS ? list->items[row] : nullptr;
  if (!item) return RM_ERROR;
  const bool server = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  const RMguiFileType kind = m_readingKind;
  bool moved = false;
  if (std::strcmp(item->row.text, GoUpText()) == 0) {
    if (queryOnly) return RM_ERROR;
    char directory[GUI_ISO_DIRECTORY];
    std::memcpy(directory, m_isoData.directory, sizeof directory);
    InitScanDVBReading(directory, 1, kind);
    moved = true;
  } else if (m_isoData.entries) {
    // The loop must stop once a folder was read, since the entries and rows it walks have been
    // replaced.
    for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows && !moved; ++r) {
      const RMuint32 e = m_isoList.isDataIndex[r];
      if (e >= m_isoData.numItems || std::strcmp(m_isoData.entries[e].name, item->row.text) != 0) continue;
      if (outIndex) *outIndex = e;
      const typeIsoFile& entry = m_isoData.entries[e];
      if (!entry.isDir) {
        if (queryOnly || !outPath) return RM_ERROR;
        if (server && entry.uri[0] == '\0') return RM_ERROR;  // its address was not kept
        const int n = server ? std::snprintf(outPath, capacity, "%s", entry.uri)
                             : std::snprintf(outPath, capacity, "%s%s", m_isoData.directory, entry.name);
        return n >= 0 && std::size_t(n) < capacity ? RM_OK : RM_ERROR;
      }
      if (queryOnly) return RM_ERROR;
      // The name is copied out because the read clears the entries that hold it.
      char name[GUI_ISO_TEXT];
      std::snprintf(name, sizeof name, "%s", entry.name);
      const RMstatus read = server ? InitUpnpReading(name, 0, kind) : InitScanDVBReading(name, 0, kind);
      // InitScanDVBReading does not answer 18, so this concerns the server reader.
      if (read == kFolderMissing) return read;
      moved = true;
    }
  }
  if (moved) {
    // This also runs after a read that failed, so the focus does not stay on a row of the old
    // listing.
    ResetListTop(list);
    if (!server) SelectObject(listId);
  }
  return RM_ERROR;
}
