// File-list activation: entering and leaving folders, handing back the file
// to play, and the selection memory per folder depth.
#include <cstdio>
#include <cstring>

#include "gui/gui_navigation.h"

namespace {

constexpr RMuint32 kGoUpMessage = 43;
constexpr RMuint32 kReadingKindNoPath = 5;  // activating a file hands back no path
constexpr RMuint32 kRetryPause = 1;         // seconds before going back up
// p_Check_Disk gives this answer after it has reset the reading and asked for the main page, so
// callers pass it on unchanged and leave the list alone.
constexpr RMstatus kFolderMissing = RMstatus(18);

}  // namespace

// The walk is bounded both by the page's own count and by the array size, and null slots are
// skipped. Without a current page the answer is null.
guiListType* RMkelvaroGuiNavigation::CurrentPageListById(RMuint32 listId) {
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 i = 0; page && i < page->nbLists && i < GUI_MAX_LISTS; ++i) {
    if (page->lists[i] && page->lists[i]->id == listId) return page->lists[i];
  }
  return nullptr;
}

const char* RMkelvaroGuiNavigation::GoUpText() {
  // The locale text is fetched while the buffer is empty and reused afterwards. Activation
  // recognises the go-up row by comparing its text with this buffer.
  if (!m_goUpText[0]) std::snprintf(m_goUpText, sizeof m_goUpText, "%s", p_LocaleMessage(kGoUpMessage));
  return m_goUpText;
}

bool RMkelvaroGuiNavigation::EntryOfItem(const guiListItemType* item, RMuint32* index) {
  if (!item || !item->tag || !m_isoData.entries) return false;
  // The tag is the address of a pool entry; anything else is no entry.
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_isoData.entries);
  if (item->tag < base) return false;
  const uintptr_t offset = item->tag - base;
  // With entries of S bytes, a tag at base + 3 * S is entry 3, while base + 3 * S + 1 fails the
  // remainder test. The last check below also rejects a slot inside the pool that the present
  // folder does not fill.
  if (offset % sizeof(typeIsoFile) != 0 || offset / sizeof(typeIsoFile) >= GUI_ISO_POOL_SIZE) return false;
  *index = RMuint32(offset / sizeof(typeIsoFile));
  return *index < m_isoData.numItems;
}

// A focus row kept from a longer folder could lie past the end of the new one, so row and page go
// back to 0 together. A null list still resets the page.
void RMkelvaroGuiNavigation::ResetListTop(guiListType* list) {
  if (list) {
    list->part.focusRow = 0;
    list->part.previousRow = 0;
  }
  m_isoList.currentPage = 0;
}

bool RMkelvaroGuiNavigation::OnBrowsePage() {
  return m_currentPage == m_fixedPages[FIXED_LOCAL_FILE_LIST_PAGE] ||
         m_currentPage == m_fixedPages[FIXED_DLNA_FILE_LIST_PAGE];
}

// The focused item of a list, or null.
static guiListItemType* FocusedItem(guiListType* list) {
  const RMuint16 row = list->part.focusRow;
  // rowsShown of 0 sets no limit of its own; the array size alone then bounds the row.
  if (row >= GUI_MAX_LIST_ITEMS || (list->rowsShown && row >= list->rowsShown)) return nullptr;
  return list->items[row];
}

// One reading of the row's source: the video-site tree, a media server
// (by title) or local storage.
RMstatus RMkelvaroGuiNavigation::ReadFolder(const char* start, RMuint8 goUp, bool videoSite) {
  // The video site is tested first, so its tree is read from folders even while the player is in
  // server list mode.
  if (videoSite) return p_ytInitIsoReading(start, goUp, m_readingKind);
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) return InitUpnpReading(start, goUp, m_readingKind);
  return InitIsoReading(start, goUp, m_readingKind);
}

// Entering a folder answers RM_ERROR even when it works, because RM_OK would tell the caller that
// there is a file to play. The one other answer is 18, for a folder that is gone.
RMstatus RMkelvaroGuiNavigation::EnterListedFolder(guiListType* list, RMuint32 listId, RMuint32 e,
                                                   RMguiFileType kind, bool videoSite) {
  (void)kind;  // the reading keeps its kind
  const bool server = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  // The reader clears the pool: the name goes first.
  char name[GUI_ISO_TEXT];
  std::snprintf(name, sizeof name, "%s", m_isoData.entries[e].name);
  // This must come before the read: the record belongs to the depth of the folder being left, and
  // the read changes both localDepth and the item count. A storage root has depth 0, so entering
  // one of its folders records at 0 and reads at 1.
  p_push_selection(e, 1, name, m_isoData.numItems);
  if (!server || videoSite) {
    // The 1 is the '/' that the reader appends, and >= leaves room for the terminator. Testing
    // here gives a plain refusal; the failure branch below would also wait and go up a level.
    if (std::strlen(m_isoData.directory) + std::strlen(name) + 1 >= sizeof m_isoData.directory) {
      std::printf("ActivateFileListItem() path too long (%s%s)\n", m_isoData.directory, name);
      return RM_ERROR;
    }
  }
  const RMstatus read = ReadFolder(name, 0, videoSite);
  if (read == kFolderMissing) return kFolderMissing;
  if (read != RM_OK) {
    if (server && !videoSite) return RM_ERROR;
    // Empty or refused: a moment to read the message, then back up.
    BrowseWait(kRetryPause);
    GoUpLevel(0, videoSite);
    return RM_ERROR;
  }
  ResetListTop(list);
  if (!server) SelectObject(listId);
  return RM_ERROR;
}

// Reads the parent of the shown folder and puts the list back at its top,
// with the remembered row to restore: 6, 9 (a media server refused) or 18.
RMstatus RMkelvaroGuiNavigation::ReadParentFolder(guiListType* list, bool videoSite) {
  const bool server = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  // The reader is given a copy because it clears and rewrites the directory field during the read.
  // Going up from "/USB/films/", the local reader takes its own remembered directory and cuts it
  // to "/USB/".
  char directory[GUI_ISO_DIRECTORY];
  std::memcpy(directory, m_isoData.directory, sizeof directory);
  const RMstatus read = ReadFolder(directory, 1, videoSite);
  if (read == kFolderMissing) return kFolderMissing;
  // Only a media server's refusal stops here. A local or video-site read that fails with anything
  // but 18 still resets the list and answers RM_OK.
  if (server && !videoSite && read != RM_OK) return RM_ERROR;
  m_pendingRestore = 1;
  ResetListTop(list);
  if (!server && list) SelectObject(list->id);
  return RM_OK;
}

// Shared by the local, server and video-site activations. RM_OK means a file was chosen or going
// up at a root was handled; RM_ERROR also covers an entered folder and a query, and 18 a missing
// folder. With queryOnly no folder is read and no path is written, but outIndex can still receive
// the entry.
RMstatus RMkelvaroGuiNavigation::ActivateRow(RMuint32 listId, RMuint8 queryOnly, char* outPath, std::size_t capacity,
                                             RMuint32* outIndex, bool videoSite) {
  if (!m_initialized) return RM_ERROR;
  // Any activation, a query included, drops the selection that p_DoSelect_file left pending.
  selectPending = 0;
  guiListType* list = CurrentPageListById(listId);
  if (!list || m_isoList.numRows == 0 || !m_isoList.isDataIndex) return RM_ERROR;
  guiListItemType* item = FocusedItem(list);
  if (!item) return RM_ERROR;
  const char* text = item->row.text;
  const bool server = !videoSite && m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  const RMguiFileType kind = m_readingKind;
  RMuint32 scratch = 0;
  // Pointing at a local when the caller passes null lets the code below store the index without
  // testing.
  RMuint32* index = outIndex ? outIndex : &scratch;

  if (std::strcmp(text, GoUpText()) == 0) {
    // In this mode the choice is only noted with the owner and the folder stays as it is. The test
    // stands before the root and queryOnly tests, so it holds for a query too.
    if (m_owner && m_owner->InstantMenuRepeat() == 1) {
      m_owner->SetGoUpChosen(1);
      std::printf(videoSite ? "p_ytActivateFileListItem() SET_REPEAT_COMMAND on [BACK] 2\n"
                            : "SET_REPEAT_COMMAND on [BACK] 2\n");
      return RM_ERROR;
    }
    // At a root there is no parent to read, so the owner handles the step. This RM_OK comes with
    // outPath untouched.
    if (videoSite ? p_ytCheck_if_root() : p_Check_if_root()) {
      if (m_owner) videoSite ? m_owner->p_ytHandle_GOUP() : m_owner->p_Handle_GOUP();
      return RM_OK;
    }
    if (queryOnly) return RM_ERROR;
    const RMstatus up = ReadParentFolder(list, videoSite);
    // A parent that was read is no file to play, so its RM_OK becomes RM_ERROR.
    return up == kFolderMissing ? up : RM_ERROR;
  }
  if (!m_isoData.entries) return RM_ERROR;

  RMuint32 e = 0;
  // A server row whose tag names no entry falls through to the search by name below.
  if (server && EntryOfItem(item, &e)) {
    *index = e;
    const typeIsoFile& entry = m_isoData.entries[e];
    if (entry.isDir) {
      if (queryOnly || kq_InitUpnpReading(e, 0, kind) != RM_OK) return RM_ERROR;
      ResetListTop(list);
      return RM_ERROR;
    }
    if (kind == kReadingKindNoPath) return RM_OK;
    // The row names its entry: a search by title could find its twin. An
    // item whose address was too long to keep has nothing to play.
    if (queryOnly || !outPath || entry.uri[0] == '\0' ||
        std::snprintf(outPath, capacity, "%s", entry.uri) >= int(capacity))
      return RM_ERROR;
    return RM_OK;
  }

  // The go-up row has no entry, so with hasGoUpRow at 1 the search starts at row 1.
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows; ++r) {
    e = m_isoList.isDataIndex[r];
    // A row may hold an index beyond the entries now loaded; it is skipped before the pool is
    // touched.
    if (e >= m_isoData.numItems || e >= GUI_ISO_POOL_SIZE) continue;
    *index = e;
    const typeIsoFile& entry = m_isoData.entries[e];
    if (std::strcmp(entry.name, text) != 0) continue;
    if (entry.isDir) {
      if (queryOnly) return RM_ERROR;
      return EnterListedFolder(list, listId, e, kind, videoSite);
    }
    if (kind == kReadingKindNoPath) return RM_OK;
    if (queryOnly || !outPath || (server && entry.uri[0] == '\0')) return RM_ERROR;
    // The directory ends in '/', so "/USB/films/" and "a.mkv" join directly into 16 characters.
    // With a capacity of 16 the terminator would not fit and n >= capacity refuses the path; 17 is
    // enough.
    const int n = server ? std::snprintf(outPath, capacity, "%s", entry.uri)
                         : std::snprintf(outPath, capacity, "%s%s", m_isoData.directory, entry.name);
    if (n < 0 || std::size_t(n) >= capacity) return RM_ERROR;
    p_SaveActivateFileListItem(outPath);
    return RM_OK;
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::ActivateFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath,
                                                      std::size_t capacity, RMuint32* outIndex) {
  return ActivateRow(listId, queryOnly, outPath, capacity, outIndex, false);
}

RMstatus RMkelvaroGuiNavigation::p_ytActivateFileListItem(RMuint32 listId, RMuint8 queryOnly, char* outPath,
                                                          std::size_t capacity, RMuint32* outIndex) {
  return ActivateRow(listId, queryOnly, outPath, capacity, outIndex, true);
}

// The root test comes before queryOnly, so at a root even a query resets the reading, and the
// video site also returns the player to local mode. Elsewhere a parent that was read answers
// RM_OK, unlike in ActivateRow.
RMstatus RMkelvaroGuiNavigation::GoUpLevel(RMuint8 queryOnly, bool videoSite) {
  if (!m_initialized) return RM_ERROR;
  if (videoSite ? p_ytCheck_if_root() : IsStorageRoot(m_isoData.directory)) {
    ResetIsoReading();
    if (videoSite && m_owner) m_owner->SwitchPlayerMode(GUI_PLAYER_MODE_LOCAL);
    return RM_ERROR;
  }
  if (queryOnly) return RM_ERROR;
  return ReadParentFolder(PageList(0), videoSite);
}

RMstatus RMkelvaroGuiNavigation::p_ActivateFileListItem_GoUP(RMuint8 queryOnly, char*, std::size_t, RMuint32*) {
  return GoUpLevel(queryOnly, false);
}

RMstatus RMkelvaroGuiNavigation::p_ytActivateFileListItem_GoUP(RMuint8 queryOnly, char*, std::size_t, RMuint32*) {
  return GoUpLevel(queryOnly, true);
}

// Reports the focused entry without acting on it. The go-up row gives -1 with RM_OK, so the status
// must be read along with the index.
RMstatus RMkelvaroGuiNavigation::kq_GetActivateFileListItem(RMuint32 listId, RMuint8, RMint32* outIndex) {
  if (!m_initialized || !outIndex) return RM_ERROR;
  guiListType* list = CurrentPageListById(listId);
  if (!list || m_isoList.numRows == 0 || !m_isoList.isDataIndex) return RM_ERROR;
  guiListItemType* item = FocusedItem(list);
  if (!item) return RM_ERROR;
  if (std::strcmp(item->row.text, GoUpText()) == 0) {
    *outIndex = -1;
    return RM_OK;
  }
  if (!m_isoData.entries) return RM_ERROR;
  RMuint32 e = 0;
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) {
    // In server mode the tag alone decides: there is no search by name, since two items may share
    // a title.
    if (!EntryOfItem(item, &e)) {
      *outIndex = -1;
      return RM_ERROR;
    }
    *outIndex = RMint32(e);
    return RM_OK;
  }
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows; ++r) {
    e = m_isoList.isDataIndex[r];
    if (e < m_isoData.numItems && e < GUI_ISO_POOL_SIZE && std::strcmp(m_isoData.entries[e].name, item->row.text) == 0) {
      *outIndex = RMint32(e);
      return RM_OK;
    }
  }
  return RM_ERROR;
}

// The answer 0 stands both for the first entry and for no entry at all, such as the go-up row or a
// focus outside the lists, so a caller cannot tell these apart.
RMuint32 RMkelvaroGuiNavigation::p_get_current_index() {
  if (GuiIdBand(m_currentObject) != GUI_ID_LIST || !m_isoData.entries || !m_isoList.isDataIndex) return 0;
  guiListType* list = CurrentPageListById(m_currentObject);
  guiListItemType* item = list ? FocusedItem(list) : nullptr;
  if (!item || std::strcmp(item->row.text, GoUpText()) == 0) return 0;
  RMuint32 tagged = 0;
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST && EntryOfItem(item, &tagged)) return tagged;
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows; ++r) {
    const RMuint32 e = m_isoList.isDataIndex[r];
    if (e < m_isoData.numItems && e < GUI_ISO_POOL_SIZE && std::strcmp(m_isoData.entries[e].name, item->row.text) == 0)
      return e;
  }
  return 0;
}

RMstatus RMkelvaroGuiNavigation::p_SaveActivateFileListItem(const char* path) {
  // Clearing first means a refused path leaves the buffer empty instead of keeping the previous
  // file. It also supplies the terminator that the copy below does not write.
  std::memset(activatedPath, 0, sizeof activatedPath);
  // A cut path would name another file: one that does not fit is not kept.
  if (!path || std::strlen(path) >= sizeof activatedPath) return RM_ERROR;
  std::memcpy(activatedPath, path, std::strlen(path));
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_GetActivateFileListItem(char* out, std::size_t capacity) {
  // The whole buffer is copied, zero tail included, so the caller's must be at least as large
  // however short the path is.
  if (!out || capacity < sizeof activatedPath) return RM_ERROR;
  std::memcpy(out, activatedPath, sizeof activatedPath);
  return RM_OK;
}

// ---- selection memory ------------------------------------------------------------

void RMkelvaroGuiNavigation::p_get_magic_char(const char* name, char* first, char* last) {
  // The fifth character from the end sits just before a three-letter extension: "film1.mkv" gives
  // 'f' and '1', which tells numbered files apart. Names of two to five characters use the last
  // but one, so "abc" gives 'a' and 'b'. An empty name writes nothing, hence callers preset both
  // to 0.
  const std::size_t n = name ? std::strlen(name) : 0;
  if (n == 0) return;
  *first = name[0];
  *last = n == 1 ? name[0] : n <= 5 ? name[n - 2] : name[n - 5];
}

void RMkelvaroGuiNavigation::p_push_selection(RMuint32 entryIndex, RMuint8, const char* name, RMuint32 numItems) {
  if (!OnBrowsePage() || (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST)) return;
  const RMint32 depth = localDepth;
  // The record at depth + 1 is written as well, so the last depth accepted is GUI_TRACE_DEPTHS -
  // 2.
  if (depth < 0 || depth > RMint32(GUI_TRACE_DEPTHS) - 2) return;
  // p_DoSelect_file already holds this lock when it calls here, so m_listMutex has to be one that
  // a thread can take twice.
  ListLock lock(m_listMutex);
  typeTraceDirItem& record = p_trace_dir_items[depth];
  record.selectitems = entryIndex;
  record.magic_maxitems = numItems;
  record.magic_first = record.magic_last = 0;
  p_get_magic_char(name, &record.magic_first, &record.magic_last);
  // The deeper record may come from another folder of this level, so it is put back to its
  // defaults.
  p_trace_dir_items[depth + 1] = typeTraceDirItem{};
}

// Looks the remembered row up without removing it; -1 means there is nothing to restore.
RMint32 RMkelvaroGuiNavigation::p_pop_selection(RMuint8, RMuint32 numItems) {
  if (!OnBrowsePage()) return -1;
  const RMint32 depth =
      m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST ? serverDepth : localDepth;
  if (depth < 0 || depth >= RMint32(GUI_TRACE_DEPTHS)) return -1;
  ListLock lock(m_listMutex);
  const typeTraceDirItem& record = p_trace_dir_items[depth];
  // A changed item count voids the memory: a row recorded among 12 items is not restored among 13.
  if (record.selectitems == GUI_TRACE_END || record.magic_maxitems != numItems) return -1;
  // The remembered entry must still be in the folder.
  const typeIsoFile* entry = IsoEntry(record.selectitems);
  if (!entry) return -1;
  char first = 0, last = 0;
  p_get_magic_char(entry->name, &first, &last);
  return first == record.magic_first && last == record.magic_last ? RMint32(record.selectitems) : -1;
}

// Picture threads call this: it takes the list lock only, never upnp_mutex.
void RMkelvaroGuiNavigation::p_DoSelect_file(const char* path, RMuint8 flag) {
  if (!path || (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST)) return;
  ListLock lock(m_listMutex);
  if (!m_isoData.entries || !m_isoList.isDataIndex) return;
  // Only the part after the last '/' is compared, against the names in the folder now shown.
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows; ++r) {
    const RMuint32 e = m_isoList.isDataIndex[r];
    if (e >= m_isoData.numItems || e >= GUI_ISO_POOL_SIZE || std::strcmp(m_isoData.entries[e].name, name) != 0)
      continue;
    // The file is recorded as if its row had been activated, and the two flags below ask for the
    // row to be restored later.
    p_push_selection(e, 1, name, m_isoData.numItems);
    m_pendingRestore = flag ? 3 : 1;
    selectPending = 1;
    return;
  }
}
