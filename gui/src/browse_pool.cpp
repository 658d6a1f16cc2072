// The browse-entry pool's life and its row table, file kinds by extension,
// and the size and time texts of an entry. Folder readers live with the
// browsing service; they fill the pool and set listChanged.
#include <strings.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/device_path.h"
#include "gui/gui_navigation.h"
#include "rmcore.h"
#include "rmhooks.h"

// Holds the record popped by the last go-up in InitUpnpReading, which releases it with std::free
// before storing the next one. It is null when that trace was empty.
typeUpnpTraceDir* upnp_trace_dir = nullptr;
RMuint8 p_preview_media = 0;

void RMkelvaroGuiNavigation::ClearIsoList() {
  ListLock lock(m_listMutex);
  DropIsoList();
}

// Takes no lock itself: ClearIsoList, ClearIsoData and AllocateIsoList call it with m_listMutex
// held. Pointers, capacity and numRows are reset together so that no row count outlives its
// arrays.
void RMkelvaroGuiNavigation::DropIsoList() {
  RMFree(m_isoList.isDataIndex);
  RMFree(m_isoList.rowKind);
  m_isoList.isDataIndex = nullptr;
  m_isoList.rowKind = nullptr;
  m_isoList.capacity = 0;
  m_isoList.numRows = 0;
}

void RMkelvaroGuiNavigation::ClearIsoData() {
  ListLock lock(m_listMutex);
  // Entries written through the folder's pointer count as filled.
  if (m_isoData.entries == m_isoPool.get()) NotePoolFilled(m_isoData.numItems);
  if (m_isoData.entries) {
    // The DVB scan-file picker's entries are its own array.
    if (m_isoData.entries != m_isoPool.get()) RMFree(m_isoData.entries);
    // The pool's memory is kept and only detached here. The fill mark had to be raised before this
    // line, because numItems is what it is raised from.
    m_isoData.numItems = 0;
    m_isoData.readIndex = 0;
    std::memset(m_isoData.directory, 0, sizeof m_isoData.directory);
    m_isoData.entries = nullptr;
  }
  DropIsoList();
  m_focusEntry = -1;  // an index of the folder that goes
}

// Expects ClearIsoData to have run first, so that m_poolUsed covers the old folder's entries. Only
// that used prefix is wiped, which keeps opening a small folder cheap.
void RMkelvaroGuiNavigation::OpenPool(RMuint32 items) {
  ListLock lock(m_listMutex);
  m_isoData.numItems = items;
  m_isoData.readIndex = 0;
  // An empty folder leaves the entries pointer as it was and keeps m_poolUsed, so the next folder
  // with items still wipes the old entries.
  if (items == 0) return;
  // Past m_poolUsed the pool is zero already.
  std::memset(m_isoPool.get(), 0, sizeof(typeIsoFile) * m_poolUsed);
  // Reset only after the wipe, whose length it gives.
  m_poolUsed = 0;
  m_isoData.entries = m_isoPool.get();
}

// Gives the smallest of numItems, the pool size and, for a folder held in the pool, m_poolUsed. A
// folder announcing 500 items with 40 filled so far yields 40; a separate array is bounded by the
// first two alone.
RMuint32 RMkelvaroGuiNavigation::FilledEntries() const {
  if (!m_isoData.entries) return 0;
  RMuint32 n = m_isoData.numItems < GUI_ISO_POOL_SIZE ? m_isoData.numItems : RMuint32(GUI_ISO_POOL_SIZE);
  // The entries past the filled ones are zero: they list nothing.
  if (m_isoData.entries == m_isoPool.get() && m_poolUsed < n) n = m_poolUsed;
  return n;
}

// The old table goes first, so zero rows or a failed allocation leaves an empty table and not the
// previous one. On success numRows is still 0: capacity only says how many rows may be added.
RMstatus RMkelvaroGuiNavigation::AllocateIsoList(RMuint32 rows) {
  ListLock lock(m_listMutex);
  DropIsoList();
  if (rows == 0) return RM_ERROR;
  m_isoList.isDataIndex = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  m_isoList.rowKind = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  if (!m_isoList.isDataIndex || !m_isoList.rowKind) {
    // One of the two arrays may have been allocated, so both are released and reset together.
    DropIsoList();
    return RM_ERROR;
  }
  m_isoList.capacity = rows;
  m_isoList.fileType = m_readingKind;
  return RM_OK;
}

// A table that is already large enough is left alone, so capacity never shrinks here. The upper
// limit allows one row more than the pool has entries.
RMstatus RMkelvaroGuiNavigation::GrowIsoList(RMuint32 rows) {
  if (rows <= m_isoList.capacity) return RM_OK;
  if (rows > GUI_ISO_POOL_SIZE + 1) return RM_ERROR;
  // Both arrays are replaced only once both grew, so a failure keeps the rows.
  RMuint32* index = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  RMuint32* kind = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  if (!index || !kind) {
    RMFree(index);
    RMFree(kind);
    return RM_ERROR;
  }
  ListLock lock(m_listMutex);
  // Only rows in use are copied; the new slots behind them are zero from RMCalloc. An empty table
  // may have null arrays, which memcpy must not be given.
  if (m_isoList.numRows) {
    std::memcpy(index, m_isoList.isDataIndex, m_isoList.numRows * sizeof(RMuint32));
    std::memcpy(kind, m_isoList.rowKind, m_isoList.numRows * sizeof(RMuint32));
  }
  RMFree(m_isoList.isDataIndex);
  RMFree(m_isoList.rowKind);
  m_isoList.isDataIndex = index;
  m_isoList.rowKind = kind;
  m_isoList.capacity = rows;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetIsoList(typeIsoListData* out) {
  // An empty table counts as an error, and the caller's struct is then left unwritten.
  if (!out || m_isoList.numRows == 0) return RM_ERROR;
  *out = m_isoList;
  return RM_OK;
}

namespace {

// Compares the whole extension without regard to case, so "MP3" matches "mp3" but "mp" does not.
// The list must end in nullptr, as the loop has no other bound.
bool ExtensionIn(const char* ext, const char* const* list) {
  for (; *list; ++list) {
    if (strcasecmp(ext, *list) == 0) return true;
  }
  return false;
}

const char* const kVideo[] = {"mpg", "mpeg", "avi", "divx", "wmv",  "wmv9", "asf", "vob", "mp4",
                              "m4p", "m2t",  "m2p", "m1v",  "m2v",  "m4v",  "ts",  "trp", "tp",
                              "dat", "mov",  "m2ts", "mts", "area", "mkv",  "dvr-ms", nullptr};
const char* const kAudio[] = {"mp2", "mp3", "rpcm", "wma", "ac3", "mpa", "wav", "aac", "dts", "abs", "m4a", nullptr};
const char* const kPicture[] = {"jpg", "jpeg", "bmp", "png", "gif", nullptr};

}  // namespace

bool RMkelvaroGuiNavigation::IsVideoFile(const char* ext) { return ext && ExtensionIn(ext, kVideo); }
bool RMkelvaroGuiNavigation::IsAudioFile(const char* ext) { return ext && ExtensionIn(ext, kAudio); }
bool RMkelvaroGuiNavigation::IsPictureFile(const char* ext) { return ext && ExtensionIn(ext, kPicture); }

// A specific filter tests just its own list: "song.mp3" gives GUI_FILE_ANY under GUI_FILE_VIDEO,
// but GUI_FILE_AUDIO when the filter is GUI_FILE_ANY. The text after the last dot decides, so
// "a.avi.mp3" is audio.
RMguiFileType RMkelvaroGuiNavigation::GetFileType(const char* name, RMguiFileType filter) {
  if (!name) return GUI_FILE_ANY;
  const char* dot = std::strrchr(name, '.');
  RMguiFileType kind = GUI_FILE_ANY;
  if (dot && dot[1]) {
    const char* ext = dot + 1;
    switch (filter) {
      case GUI_FILE_AUDIO: kind = IsAudioFile(ext) ? GUI_FILE_AUDIO : GUI_FILE_ANY; break;
      case GUI_FILE_PICTURE: kind = IsPictureFile(ext) ? GUI_FILE_PICTURE : GUI_FILE_ANY; break;
      case GUI_FILE_VIDEO: kind = IsVideoFile(ext) ? GUI_FILE_VIDEO : GUI_FILE_ANY; break;
      default:
        // The three lists share no extension, so the order of these tests does not affect the
        // result. An extension added to two lists would make it matter.
        kind = IsVideoFile(ext)     ? GUI_FILE_VIDEO
               : IsAudioFile(ext)   ? GUI_FILE_AUDIO
               : IsPictureFile(ext) ? GUI_FILE_PICTURE
                                    : GUI_FILE_ANY;
    }
  }
  // Such a name need not carry a known extension, so the kind the caller asked for is taken as its
  // kind. With GUI_FILE_ANY as the filter it stays GUI_FILE_ANY.
  if (kind == GUI_FILE_ANY && std::strstr(name, "Myth/GetRecording")) return filter;
  return kind;
}

namespace {

// Copies a text only when it fits with its terminator.
RMstatus CopyWhole(char* out, std::size_t capacity, const char* text) {
  if (!out || capacity == 0) return RM_ERROR;
  const std::size_t n = std::strlen(text);
  // The terminator needs a place too: a capacity of 8 takes 7 characters. On failure the output
  // keeps its old content, unlike GetFilePath, which empties it.
  if (n >= capacity) return RM_ERROR;
  std::memcpy(out, text, n + 1);
  return RM_OK;
}

}  // namespace

// Both bounds are needed, since numItems may exceed the pool size. The pointer leads into the
// folder's own entries, so it must not be kept across a change of folder.
const typeIsoFile* RMkelvaroGuiNavigation::IsoEntry(RMuint32 index) const {
  if (!m_isoData.entries || index >= m_isoData.numItems || index >= GUI_ISO_POOL_SIZE) return nullptr;
  return &m_isoData.entries[index];
}

RMstatus RMkelvaroGuiNavigation::GetFilePath(RMuint32 index, char* out, std::size_t capacity) {
  const typeIsoFile* e = IsoEntry(index);
  if (!out || !e) return RM_ERROR;
  // Stays -1 when no path gets written, which leads to the same failure exit as a path that is too
  // long.
  int n = -1;
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) {
    // An item whose address was too long to keep has no path.
    if (e->uri[0]) n = std::snprintf(out, capacity, "%s", e->uri);
  } else {
    // Nothing is put between the parts, so directory must end in its own separator: "/a/" and
    // "b.avi" give "/a/b.avi".
    n = std::snprintf(out, capacity, "%s%s", m_isoData.directory, e->name);
  }
  // snprintf returns the length it wanted to write, so a value at or above capacity means a cut
  // path. That could name a different file and is emptied instead.
  if (n >= 0 && std::size_t(n) < capacity) return RM_OK;
  if (capacity) out[0] = '\0';
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetFileName(RMuint32 index, char* out, std::size_t capacity) {
  const typeIsoFile* e = IsoEntry(index);
  return e ? CopyWhole(out, capacity, e->name) : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetIsoPath(RMuint32 index, char* out, std::size_t capacity) {
  const typeIsoFile* e = IsoEntry(index);
  return e ? CopyWhole(out, capacity, e->uri) : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::p_get_current_filename_full(char* out, std::size_t capacity) {
  return GetFilePath(m_owner ? m_owner->PlayListCurrentIndex() : 0, out, capacity);
}

RMstatus RMkelvaroGuiNavigation::GetMediaType(RMuint32 mediaId, RMguiFileType* kind) {
  const char* file = GetMediaFile(mediaId);
  if (!kind || !file) return RM_ERROR;
  *kind = GetFileType(file, GUI_FILE_ANY);
  return RM_OK;
}

// Returns the first matching entry that is not a folder, or -1. The name is emptied up front, so a
// miss never leaves an old one behind, and a long name is cut to fit.
RMint32 RMkelvaroGuiNavigation::p_uri2index(const char* uri, char* outName, std::size_t capacity) {
  if (outName && capacity) outName[0] = '\0';
  if (!uri || !m_isoData.entries) return -1;
  const RMuint32 end = m_isoData.numItems < GUI_ISO_POOL_SIZE ? m_isoData.numItems : RMuint32(GUI_ISO_POOL_SIZE);
  for (RMuint32 i = 0; i < end; ++i) {
    const typeIsoFile& e = m_isoData.entries[i];
    if (e.isDir || std::strcmp(e.uri, uri) != 0) continue;
    if (outName && capacity) std::snprintf(outName, capacity, "%s", e.name);
    return RMint32(i);
  }
  return -1;
}

RMstatus RMkelvaroGuiNavigation::p_UPnP_GetFileSize(RMuint32 index, char* out, std::size_t capacity) {
  const typeIsoFile* e = IsoEntry(index);
  if (e && m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) {
    p_size2str(e->size > RMuint64(INT64_MAX) ? -1 : RMint64(e->size), out, capacity, "B");
    return RM_OK;
  }
  if (out && capacity) std::snprintf(out, capacity, "N/A");
  return RM_ERROR;
}

void RMkelvaroGuiNavigation::p_dump_isodata() {
  const bool server = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  const RMuint32 end = m_isoData.numItems < GUI_ISO_POOL_SIZE ? m_isoData.numItems : RMuint32(GUI_ISO_POOL_SIZE);
  for (RMuint32 i = 0; m_isoData.entries && i < end; ++i)
    std::printf("[%u] %s\n", i, server ? m_isoData.entries[i].uri : m_isoData.entries[i].name);
}

void RMkelvaroGuiNavigation::p_dump_isolist() {
  for (RMuint32 r = 0; m_isoList.isDataIndex && r < m_isoList.numRows; ++r)
    std::printf("[%u] %u\n", r, m_isoList.isDataIndex[r]);
}

void RMkelvaroGuiNavigation::p_dump_tracedata() {
  ListLock lock(m_listMutex);
  for (RMuint32 d = 0; d < GUI_TRACE_DEPTHS && p_trace_dir_items[d].selectitems != GUI_TRACE_END; ++d)
    std::printf("[%u] %u %u %c%c\n", d, p_trace_dir_items[d].selectitems, p_trace_dir_items[d].magic_maxitems,
                p_trace_dir_items[d].magic_first, p_trace_dir_items[d].magic_last);
}

// The smallest unit is K, so 512 bytes with suffix "B" give "0.5 KB". Each limit is inclusive:
// 1048576 bytes read "1024.0 KB", and 1572864 read "1.5 MB".
void p_size2str(RMint64 bytes, char* out, std::size_t capacity, const char* suffix) {
  if (!out || capacity == 0) return;
  const char* s = suffix ? suffix : "";
  if (bytes < 0) {
    std::snprintf(out, capacity, "?? %s", s);
    return;
  }
  float v = float(bytes) / 1024.0f;
  if (v <= 1024.0f) {
    // The test below divides v in place, so its branch prints megabytes and the last one has a
    // single division left to reach gigabytes.
    std::snprintf(out, capacity, "%.1f K%s", double(v), s);
  } else if ((v /= 1024.0f) <= 1024.0f) {
    std::snprintf(out, capacity, "%.1f M%s", double(v), s);
  } else {
    std::snprintf(out, capacity, "%.1f G%s", double(v / 1024.0f), s);
  }
}

void p_sec2str(RMint64 seconds, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return;
  if (seconds < 0) {
    std::snprintf(out, capacity, "??");
    return;
  }
  // Hours are not wrapped into days: 3725 seconds give "01:02:05" and 360000 give "100:00:00".
  std::snprintf(out, capacity, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                int((seconds / 60) % 60), int(seconds % 60));
}

RMstatus RMkelvaroGuiNavigation::p_GetFileSize(const char* path, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return RM_ERROR;
  RMint64 size = -1;
  if (path) {
    struct stat st;
    // The mapped device path is tried first; RMSizeOfFile then gets the path as the caller passed
    // it. A null path skips both and ends as "N/A" with RM_ERROR.
    if (::stat(kv::DevicePath(path).c_str(), &st) == 0) {
      size = RMint64(st.st_size);
    } else if (RMSizeOfFile(path, &size) != RM_OK) {
      size = -1;
    }
  }
  if (size < 0) {
    std::snprintf(out, capacity, "N/A");
    return RM_ERROR;
  }
  double v = double(size) / 1024.0;
  if (v <= 1024.0) {
    std::snprintf(out, capacity, "%.1f KB", v);
  } else if ((v /= 1024.0) <= 1024.0) {
    std::snprintf(out, capacity, "%.1f MB", v);
  } else {
    std::snprintf(out, capacity, "%.1f GB", v / 1024.0);
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetFileSize(RMuint32 index, char* out, std::size_t capacity) {
  char path[GUI_ISO_DIRECTORY + GUI_ISO_TEXT];
  // A path that cannot be built is passed as null, so the output still receives "N/A".
  return p_GetFileSize(GetFilePath(index, path, sizeof path) == RM_OK ? path : nullptr, out, capacity);
}

RMstatus RMkelvaroGuiNavigation::GetFileTimestamp(RMuint32 index, char* out, std::size_t capacity) {
  char path[GUI_ISO_DIRECTORY + GUI_ISO_TEXT];
  if (!out || capacity == 0 || GetFilePath(index, path, sizeof path) != RM_OK) return RM_ERROR;
  struct stat st;
  // A file that cannot be examined is no error here: the caller gets "N/A" with RM_OK. RM_ERROR is
  // kept for a missing buffer or path and leaves the output unwritten.
  if (::stat(kv::DevicePath(path).c_str(), &st) != 0) {
    std::snprintf(out, capacity, "N/A");
    return RM_OK;
  }
  const std::time_t t = st.st_mtime;
  std::tm local;
  localtime_r(&t, &local);
  char text[81];
  // Gives a text such as "Mar 05 2024 14:07". On a return of 0 the buffer's content is undefined,
  // hence the reset.
  if (std::strftime(text, sizeof text, "%h %d %Y %R", &local) == 0) text[0] = '\0';
  std::snprintf(out, capacity, "%s", text);
  return RM_OK;
}
