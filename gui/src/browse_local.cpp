// Local folder reading into the browse pool: choosing the folder, counting
// and listing it in the "SORT" order, the storage roots, the disk check and
// the USB eject. Paths are device paths; they reach the system through the
// DEVICE_ROOT mapping (the SDK's directory functions map them too).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "gui/gui_navigation.h"
#include "gui/name_order.h"
#include "rmcore.h"

namespace {

constexpr RMuint32 kCountLimit = 10000;  // the count stops here
constexpr RMuint32 kMessageEmpty = 5;
constexpr RMuint32 kMessageBusy = 12;
constexpr RMuint32 kMessageMissing = 21;
constexpr RMuint32 kMessageUsbEject = 24;
constexpr RMuint32 kMessageTooMany = 27;
constexpr RMuint32 kMessageListRead = 624;
constexpr RMuint32 kTooManyPause = 3;  // seconds

enum : RMuint32 { SORT_ALPHA_UP = 1, SORT_ALPHA_DOWN = 2, SORT_DATE_UP = 3, SORT_DATE_DOWN = 4 };

// One name of a listing in the name order with its numeric key.
struct Listed {
  std::string name;
  kvgui::NumericKey key;
  bool isDir;
};

// One name of a listing in a date order: its modification time and where
// its name starts in the listing's name buffer.
struct Dated {
  std::int64_t sec;
  std::uint32_t nsec;
  std::uint32_t nameAt;
  bool isDir;
};

constexpr std::size_t kTypicalNameBytes = 32;  // the name buffer's first guess per entry

// The modification time of `name` in the open `folder` (links not
// followed); left as it is when it cannot be read. statx asks for the time
// alone and does not make a network file system sync; kernels without it
// answer through fstatat.
void ReadModified(int folder, const char* name, std::int64_t* sec, std::uint32_t* nsec) {
#ifdef STATX_MTIME
  struct statx sx;
  const int read = ::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_MTIME, &sx);
  if (read == 0 && (sx.stx_mask & STATX_MTIME)) {
    *sec = sx.stx_mtime.tv_sec;
    *nsec = sx.stx_mtime.tv_nsec;
    return;
  }
  if (read != 0 && errno != ENOSYS) return;
#endif
  struct stat st;
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *sec = st.st_mtim.tv_sec;
    *nsec = std::uint32_t(st.st_mtim.tv_nsec);
  }
}

}  // namespace

bool IsStorageRoot(const char* directory) {
  // The mount point is a root too: its parent is no storage.
  static const char* const roots[] = {"/USB", "/USB/", "/SAMBA", "/SAMBA/", "/SATA", "/SATA/", "/mnt", "/mnt/"};
  for (const char* root : roots) {
    if (directory && std::strcmp(directory, root) == 0) return true;
  }
  return false;
}

void RMkelvaroGuiNavigation::BrowseMessage(RMuint32 code, bool keep) {
  m_browseMessage = code;
  if (keep) {
    p_GenericEvent_Keep(code, 1);
  } else {
    p_GenericEvent(code);
  }
}

void RMkelvaroGuiNavigation::BrowseWait(RMuint32 seconds) { kv::SleepNominalMicros(std::uint64_t(seconds) * 1000000u); }

RMint32 RMkelvaroGuiNavigation::CountDirectory(RMuint32 limit) {
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return 0;
  RMdirectoryEntry entry;
  RMuint32 count = 0;
  while (count < limit && RMReadDirectory(dir, &entry) == RM_OK) ++count;
  RMCloseDirectory(dir);
  return RMint32(count);
}

void RMkelvaroGuiNavigation::StoreIsoName(typeIsoFile& entry, const char* name) {
  // Longer names are cut to the field, never inside a UTF-8 sequence.
  std::size_t n = std::strlen(name);
  if (n >= sizeof entry.name) {
    n = sizeof entry.name - 1;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(entry.name, name, n);
  entry.name[n] = '\0';
}

RMstatus RMkelvaroGuiNavigation::ChooseFolder(const char* startDir, RMuint8 goUp, const char* const* roots,
                                              const char* who) {
  if (!startDir) {
    ClearIsoData();
    std::snprintf(m_isoData.directory, sizeof m_isoData.directory, "/mnt/");
    std::printf("MOUNT_POINT=%s\n", m_isoData.directory);
    localDepth = -1;
    return RM_OK;
  }
  // The start folder may be the current directory itself: copy both first.
  char start[GUI_ISO_DIRECTORY];
  char remembered[GUI_ISO_DIRECTORY];
  std::snprintf(remembered, sizeof remembered, "%s", m_isoData.directory);
  if (std::snprintf(start, sizeof start, "%s", startDir) >= int(sizeof start)) return RM_ERROR;
  char next[GUI_ISO_DIRECTORY];
  RMint32 depth = localDepth;
  bool parent = false, root = false;
  for (const char* const* r = roots; *r && !root; ++r) root = std::strcmp(start, *r) == 0;
  if (root) {
    // A root is one of the short names above: it always fits.
    const std::size_t n = std::strlen(start);
    std::memcpy(next, start, n + 1);
    if (start[n - 1] != '/') std::memcpy(next + n, "/", 2);
    depth = -1;
  } else if (goUp == 1) {
    std::snprintf(next, sizeof next, "%s", remembered);
    parent = true;
  } else if (std::snprintf(next, sizeof next, "%s%s/", remembered, start) >= int(sizeof next)) {
    // The folder's path would not fit: nothing changes.
    std::printf("%s() path too long (%s%s/)\n", who, remembered, start);
    return RM_ERROR;
  }
  ClearIsoData();
  std::memcpy(m_isoData.directory, next, sizeof next);
  localDepth = depth;
  if (parent) SetIsoParentDirectory();
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::RefuseFolder(RMint32 count, bool emptyDirectory, const char* who) {
  ResetIsoReading();
  {
    ListLock lock(m_listMutex);
    m_isoData.numItems = 0;
  }
  if (emptyDirectory) m_isoData.directory[0] = '\0';
  if (count == 0) {
    BrowseMessage(kMessageEmpty, false);
    return RM_ERROR;
  }
  BrowseMessage(kMessageTooMany, false);
  BrowseWait(kTooManyPause);
  for (int i = 0; i < 3; ++i) std::printf("%s() reach max file counts(%d)\n", who, int(kCountLimit));
  return RM_ERROR;
}

// Lists the counted folder into the pool. The folder's entries are those
// filled: hidden names a sorted listing omits, or entries gone since the
// count, leave no rows. False when none was filled.
bool RMkelvaroGuiNavigation::FillFolder(RMuint32 count, bool videoSite) {
  BrowseMessage(kMessageBusy, true);
  OpenPool(count);
  t_GetIsoFilesData(m_owner ? m_owner->SortMode() : 0);
  RemoveEventBitmap();
  if (m_isoData.numItems == 0) {
    // Nothing loaded: the folder stays named, so going up finds its parent.
    ListLock lock(m_listMutex);
    m_isoData.entries = nullptr;
    return false;
  }
  if (videoSite) p_yt_save_current_path();
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
  return true;
}

RMstatus RMkelvaroGuiNavigation::InitIsoReading(const char* startDir, RMuint8 goUp, RMguiFileType kind) {
  static const char* const roots[] = {"/SAMBA", "/USB/", "/SATA", nullptr};
  m_readingKind = kind;
  if (ChooseFolder(startDir, goUp, roots, "InitIsoReading") != RM_OK) return RM_ERROR;
  const RMstatus disk = p_Check_Disk(m_isoData.directory);
  if (disk != RM_OK) return disk;
  const RMint32 count = CountDirectory(kCountLimit);
  localDepth += goUp == 1 ? -1 : 1;
  const bool samba = startDir && std::strcmp(startDir, "/SAMBA") == 0;
  if (count > RMint32(GUI_ISO_POOL_SIZE)) return RefuseFolder(count, samba, "InitIsoReading");
  if (count == 0 || !FillFolder(RMuint32(count), false)) return RefuseFolder(0, samba, "InitIsoReading");
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_ytInitIsoReading(const char* startDir, RMuint8 goUp, RMguiFileType kind) {
  static const char* const roots[] = {"/YouTube", "/YouTube/", nullptr};
  std::printf("p_ytInitIsoReading() startDir=%s goUp=%d ftype=%d\n", startDir ? startDir : "(null)", goUp,
              int(kind));
  m_readingKind = kind;
  if (ChooseFolder(startDir, goUp, roots, "p_ytInitIsoReading") != RM_OK) return RM_ERROR;
  // The depth moves once, also when an empty feed folder is read again.
  localDepth += goUp == 1 ? -1 : 1;
  for (int pass = 0; pass < 2; ++pass) {
    const RMint32 count = CountDirectory(kCountLimit);
    if (count > RMint32(GUI_ISO_POOL_SIZE)) return RefuseFolder(count, startDir != nullptr, "p_ytInitIsoReading");
    if (count > 0 && FillFolder(RMuint32(count), true)) return RM_OK;
    if (pass > 0 || p_ytReload(m_isoData.directory, startDir) != RM_OK) break;
    std::printf("p_ytReload() was re-loading\n");
  }
  return RefuseFolder(0, false, "p_ytInitIsoReading");
}

// Stores one more listed entry in the pool; false once the folder's count
// or the pool's end is reached (no entry past them is ever stored). Called
// with the list lock held.
bool RMkelvaroGuiNavigation::StoreListed(const char* name, bool isDir) {
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  if (m_isoData.readIndex >= end) return false;
  typeIsoFile& e = m_isoData.entries[m_isoData.readIndex];
  StoreIsoName(e, name);
  e.isDir = isDir ? 1 : 0;
  ++m_isoData.readIndex;
  NotePoolFilled(m_isoData.readIndex);
  return true;
}

RMstatus RMkelvaroGuiNavigation::FillSorted(RMuint32 sortMode) {
  if (sortMode == SORT_DATE_UP || sortMode == SORT_DATE_DOWN) return FillByDate(sortMode == SORT_DATE_DOWN);
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return RM_ERROR;
  std::vector<Listed> names;
  names.reserve(m_isoData.numItems);
  RMdirectoryEntry entry;
  while (names.size() < kCountLimit && RMReadDirectory(dir, &entry) == RM_OK) {
    if (entry.name[0] == '.') continue;  // the listing omits hidden names
    names.push_back(Listed{entry.name, {}, entry.isDirectory != FALSE});
    names.back().key = kvgui::ReadNumericKey(names.back().name);
  }
  RMCloseDirectory(dir);
  std::vector<RMuint32> order(names.size());
  for (RMuint32 i = 0; i < order.size(); ++i) order[i] = i;
  const auto numeric = [&](RMuint32 a, RMuint32 b) {
    return kvgui::CompareNumeric(names[a].name, names[a].key, names[b].name, names[b].key) < 0;
  };
  if (sortMode == SORT_ALPHA_UP) {
    std::sort(order.begin(), order.end(), numeric);
  } else {
    std::sort(order.begin(), order.end(), [&](RMuint32 a, RMuint32 b) { return numeric(b, a); });
  }
  ListLock lock(m_listMutex);
  for (RMuint32 i : order) {
    if (!StoreListed(names[i].name.c_str(), names[i].isDir)) break;
  }
  return RM_OK;
}

// The date orders: one pass over the folder, each name's time read relative
// to the open folder (one lookup per name, not per path), the names in one
// buffer, the rows sorted by their time with the name breaking ties.
RMstatus RMkelvaroGuiNavigation::FillByDate(bool newestFirst) {
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return RM_ERROR;
  const int folder = ::open(kv::DevicePath(m_isoData.directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<Dated> rows;
  rows.reserve(m_isoData.numItems);
  std::vector<char> names;
  names.reserve(std::size_t(m_isoData.numItems) * kTypicalNameBytes);
  RMdirectoryEntry entry;
  while (rows.size() < kCountLimit && RMReadDirectory(dir, &entry) == RM_OK) {
    if (entry.name[0] == '.') continue;  // the listing omits hidden names
    Dated row{0, 0, std::uint32_t(names.size()), entry.isDirectory != FALSE};
    if (folder >= 0) ReadModified(folder, entry.name, &row.sec, &row.nsec);
    names.insert(names.end(), entry.name, entry.name + std::strlen(entry.name) + 1);
    rows.push_back(row);
  }
  RMCloseDirectory(dir);
  if (folder >= 0) ::close(folder);
  const char* const text = names.data();
  const auto newer = [text](const Dated& a, const Dated& b) {
    return kvgui::NewerFirst(text + a.nameAt, a.sec, a.nsec, text + b.nameAt, b.sec, b.nsec);
  };
  if (newestFirst) {
    std::sort(rows.begin(), rows.end(), newer);
  } else {
    std::sort(rows.begin(), rows.end(), [&](const Dated& a, const Dated& b) { return newer(b, a); });
  }
  ListLock lock(m_listMutex);
  for (const Dated& row : rows) {
    if (!StoreListed(text + row.nameAt, row.isDir)) break;
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::t_GetIsoFilesData(RMuint32 sortMode) {
  if (!m_isoData.entries) return RM_ERROR;
  if (m_isoData.readIndex > kCountLimit) {
    BrowseMessage(kMessageTooMany, false);
    BrowseWait(kTooManyPause);
    return RM_ERROR;
  }
  const RMstatus filled =
      sortMode >= SORT_ALPHA_UP && sortMode <= SORT_DATE_DOWN ? FillSorted(sortMode) : GetIsoFilesData();
  // The folder holds what was listed, never a zeroed entry.
  ListLock lock(m_listMutex);
  m_isoData.numItems = std::min(m_isoData.numItems, m_isoData.readIndex);
  return filled;
}

RMstatus RMkelvaroGuiNavigation::GetIsoFilesData() {
  if (!m_isoData.entries) return RM_ERROR;
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return RM_ERROR;
  ListLock lock(m_listMutex);
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  RMdirectoryEntry entry;
  while (m_isoData.readIndex < end && RMReadDirectory(dir, &entry) == RM_OK) {
    typeIsoFile& e = m_isoData.entries[m_isoData.readIndex];
    StoreIsoName(e, entry.name);
    e.isDir = entry.isDirectory ? 1 : 0;
    ++m_isoData.readIndex;
  }
  NotePoolFilled(m_isoData.readIndex);
  RMCloseDirectory(dir);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::t_UpdateList() {
  const std::vector<std::string> focused = FocusedRowNames();
  char kept[GUI_ISO_DIRECTORY];
  std::memcpy(kept, m_isoData.directory, sizeof kept);
  ClearIsoData();
  std::memcpy(m_isoData.directory, kept, sizeof kept);
  const RMint32 count = CountDirectory(kCountLimit);
  RMstatus answer = RM_ERROR;
  if (count > RMint32(GUI_ISO_POOL_SIZE)) {
    // Grown past the pool since it was listed: refused as a first reading is.
    BrowseMessage(kMessageTooMany, false);
    BrowseWait(kTooManyPause);
  } else if (count > 0) {
    OpenPool(RMuint32(count));
    t_GetIsoFilesData(m_owner ? m_owner->SortMode() : 0);
    if (m_isoData.numItems) {
      answer = RM_OK;
      m_focusEntry = FirstEntryNamed(focused);
    } else {
      ListLock lock(m_listMutex);
      m_isoData.entries = nullptr;
    }
  }
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
  return answer;
}

RMstatus RMkelvaroGuiNavigation::ResetIsoReading() {
  ClearIsoData();
  listChanged = 1;
  serverDepth = 0;
  return RM_OK;
}

RMuint8 RMkelvaroGuiNavigation::p_Check_if_root() {
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) return m_isoData.directory[0] == '\0';
  return IsStorageRoot(m_isoData.directory) ? 1 : 0;
}

RMstatus RMkelvaroGuiNavigation::p_Check_Disk(const char* path) {
  struct stat st;
  if (path && ::stat(kv::DevicePath(path).c_str(), &st) == 0) return RM_OK;
  if (m_owner) m_owner->DisplayMainPage();
  ResetIsoReading();
  BrowseMessage(kMessageMissing, false);
  return RMstatus(18);
}

RMstatus RMkelvaroGuiNavigation::p_Deal_USB_Eject() {
  if (m_currentPage != m_fixedPages[FIXED_LOCAL_FILE_LIST_PAGE] || std::strncmp(m_isoData.directory, "/USB/", 5) != 0)
    return RM_ERROR;
  std::printf("USB Eject...\n");
  // The main page shows only in the main mode; the list is left for good.
  if (m_owner) {
    m_owner->SwitchPlayerMode(GUI_PLAYER_MODE_MAIN);
    m_owner->DisplayMainPage();
  }
  ResetIsoReading();
  BrowseMessage(kMessageUsbEject, false);
  return RM_OK;
}

void RMkelvaroGuiNavigation::SetIsoParentDirectory() {
  char* dir = m_isoData.directory;
  std::size_t n = std::strlen(dir);
  if (n <= 1) return;
  // Drop the trailing '/', then everything after the one before it.
  if (dir[n - 1] == '/') --n;
  while (n > 0 && dir[n - 1] != '/') --n;
  if (n == 0) return;
  dir[n] = '\0';
}

RMstatus RMkelvaroGuiNavigation::GetIsoDiscDirectory(char* out, std::size_t capacity) {
  if (!out || capacity == 0) return RM_ERROR;
  const char* mnt = std::strstr(m_isoData.directory, "mnt");
  const char* from = mnt ? mnt + 3 : m_isoData.directory;
  return std::snprintf(out, capacity, "%s", from) < int(capacity) ? RM_OK : RM_ERROR;
}

// ---- the video-site tree ----------------------------------------------------------

RMuint8 RMkelvaroGuiNavigation::p_ytCheck_if_root() {
  return std::strcmp(m_isoData.directory, "/YouTube") == 0 || std::strcmp(m_isoData.directory, "/YouTube/") == 0;
}

void RMkelvaroGuiNavigation::p_yt_save_current_path() {
  // A cut path would name another folder: one that does not fit is not kept.
  if (std::snprintf(m_ytCurrentPath, sizeof m_ytCurrentPath, "%s", m_isoData.directory) >= int(sizeof m_ytCurrentPath))
    m_ytCurrentPath[0] = '\0';
}

RMstatus RMkelvaroGuiNavigation::p_ytReload(const char* folder, const char* name) {
  if (!folder || !name) {
    std::printf("p_ytReload() get NULL path\n");
    return RM_ERROR;
  }
  return m_ytReload ? m_ytReload(m_ytReloadUser, folder, name) : RM_ERROR;
}
