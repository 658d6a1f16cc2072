// Local folder reading into the browse pool: choosing the folder, counting
// and listing it in the "SORT" order, the storage roots, the disk check and
// the USB eject. Paths are device paths; they reach the system through the
// DEVICE_ROOT mapping (the SDK's directory functions map them too).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "gui/gui_navigation.h"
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

// The leading number of a name as numeric sort reads it (blanks, an optional
// '-', digits, an optional fraction); names without one count as 0.
struct LeadingNumber {
  bool negative = false;
  std::string whole;     // without leading zeros
  std::string fraction;  // without trailing zeros
};

LeadingNumber ReadNumber(const std::string& s) {
  LeadingNumber n;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i + 1 < s.size() && s[i] == '-' && (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.')) {
    n.negative = true;
    ++i;
  }
  while (i < s.size() && s[i] == '0') ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n.whole += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n.fraction += s[i++];
    while (!n.fraction.empty() && n.fraction.back() == '0') n.fraction.pop_back();
  }
  if (n.whole.empty() && n.fraction.empty()) n.negative = false;  // -0 is 0
  return n;
}

int CompareMagnitude(const LeadingNumber& a, const LeadingNumber& b) {
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (int c = a.whole.compare(b.whole)) return c < 0 ? -1 : 1;
  if (int c = a.fraction.compare(b.fraction)) return c < 0 ? -1 : 1;
  return 0;
}

// Numeric order, then byte order: what "sort -n -f" gives in the C locale.
int CompareNumeric(const std::string& a, const std::string& b) {
  const LeadingNumber x = ReadNumber(a), y = ReadNumber(b);
  int c;
  if (x.negative != y.negative) {
    c = x.negative ? -1 : 1;
  } else {
    c = CompareMagnitude(x, y);
    if (x.negative) c = -c;
  }
  if (c != 0) return c;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

struct Listed {
  std::string name;
  struct timespec mtime;
};

// Newest first, equal times by name: what "ls -t" gives.
bool NewerFirst(const Listed& a, const Listed& b) {
  if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
  if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec > b.mtime.tv_nsec;
  return a.name < b.name;
}

}  // namespace

bool IsStorageRoot(const char* directory) {
  static const char* const roots[] = {"/USB", "/USB/", "/SAMBA", "/SAMBA/", "/SATA", "/SATA/"};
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

bool RMkelvaroGuiNavigation::IsFolder(const char* name) {
  const std::string path = kv::DevicePath(std::string(m_isoData.directory) + name);
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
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
  if (count > RMint32(GUI_ISO_POOL_SIZE)) m_isoData.numItems = 0;
  ResetIsoReading();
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

void RMkelvaroGuiNavigation::FillFolder(RMuint32 count, bool videoSite) {
  m_isoData.numItems = count;
  BrowseMessage(kMessageBusy, true);
  if (videoSite) p_yt_save_current_path();
  std::memset(m_isoPool.get(), 0, sizeof(typeIsoFile) * GUI_ISO_POOL_SIZE);
  m_isoData.entries = m_isoPool.get();
  m_isoData.readIndex = 0;
  t_GetIsoFilesData(m_owner ? m_owner->SortMode() : 0);
  RemoveEventBitmap();
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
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
  if (count == 0 || count > RMint32(GUI_ISO_POOL_SIZE)) return RefuseFolder(count, samba, "InitIsoReading");
  FillFolder(RMuint32(count), false);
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
    if (count > 0) {
      FillFolder(RMuint32(count), true);
      return RM_OK;
    }
    if (pass > 0 || p_ytReload(m_isoData.directory, startDir) != RM_OK) break;
    std::printf("p_ytReload() was re-loading\n");
  }
  return RefuseFolder(0, false, "p_ytInitIsoReading");
}

RMstatus RMkelvaroGuiNavigation::FillSorted(RMuint32 sortMode) {
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return RM_ERROR;
  const std::string base = kv::DevicePath(m_isoData.directory);
  std::vector<Listed> names;
  RMdirectoryEntry entry;
  while (names.size() < kCountLimit && RMReadDirectory(dir, &entry) == RM_OK) {
    if (entry.name[0] == '.') continue;  // the listing omits hidden names
    Listed l{entry.name, {0, 0}};
    struct stat st;
    if ((sortMode == SORT_DATE_UP || sortMode == SORT_DATE_DOWN) && ::lstat((base + "/" + l.name).c_str(), &st) == 0)
      l.mtime = st.st_mtim;
    names.push_back(std::move(l));
  }
  RMCloseDirectory(dir);
  switch (sortMode) {
    case SORT_ALPHA_UP:
      std::sort(names.begin(), names.end(),
                [](const Listed& a, const Listed& b) { return CompareNumeric(a.name, b.name) < 0; });
      break;
    case SORT_ALPHA_DOWN:
      std::sort(names.begin(), names.end(),
                [](const Listed& a, const Listed& b) { return CompareNumeric(a.name, b.name) > 0; });
      break;
    case SORT_DATE_UP:
      std::sort(names.begin(), names.end(), [](const Listed& a, const Listed& b) { return NewerFirst(b, a); });
      break;
    default:
      std::sort(names.begin(), names.end(), NewerFirst);
  }
  // No entry past the folder's count or the pool's end is ever stored.
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  for (const Listed& l : names) {
    if (m_isoData.readIndex >= end) break;
    typeIsoFile& e = m_isoData.entries[m_isoData.readIndex];
    StoreIsoName(e, l.name.c_str());
    e.isDir = IsFolder(l.name.c_str()) ? 1 : 0;
    ++m_isoData.readIndex;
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
  if (sortMode >= SORT_ALPHA_UP && sortMode <= SORT_DATE_DOWN) return FillSorted(sortMode);
  return GetIsoFilesData();
}

RMstatus RMkelvaroGuiNavigation::GetIsoFilesData() {
  if (!m_isoData.entries) return RM_ERROR;
  RMdirectory dir = nullptr;
  if (RMOpenDirectory(m_isoData.directory, &dir) != RM_OK) return RM_ERROR;
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  RMdirectoryEntry entry;
  while (m_isoData.readIndex < end && RMReadDirectory(dir, &entry) == RM_OK) {
    typeIsoFile& e = m_isoData.entries[m_isoData.readIndex];
    StoreIsoName(e, entry.name);
    e.isDir = IsFolder(entry.name) ? 1 : 0;
    ++m_isoData.readIndex;
  }
  RMCloseDirectory(dir);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::t_UpdateList() {
  char kept[GUI_ISO_DIRECTORY];
  std::memcpy(kept, m_isoData.directory, sizeof kept);
  ClearIsoData();
  std::memcpy(m_isoData.directory, kept, sizeof kept);
  const RMint32 count = CountDirectory(kCountLimit);
  if (count > 0) {
    // The pool bounds the listing even though this count has no limit.
    m_isoData.numItems = std::min<RMuint32>(RMuint32(count), GUI_ISO_POOL_SIZE);
    std::memset(m_isoPool.get(), 0, sizeof(typeIsoFile) * GUI_ISO_POOL_SIZE);
    m_isoData.entries = m_isoPool.get();
    m_isoData.readIndex = 0;
    t_GetIsoFilesData(m_owner ? m_owner->SortMode() : 0);
  }
  listChanged = 1;
  if (m_owner) m_owner->Notify(kMessageListRead, nullptr);
  return RM_OK;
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
