// The browse-entry pool the navigation holds: one fixed array of entries that
// every folder source fills, the current folder's record and the file list's
// row table over it. Only the pool's life, file kinds and the size and time
// texts live here; folder readers fill the entries.
#pragma once

#include <cstddef>

#include "rmdef.h"

enum : unsigned {
  GUI_ISO_POOL_SIZE = 9848,  // entries; a larger folder is refused
  GUI_ISO_TEXT = 256,
  GUI_ISO_DIRECTORY = 1024
};

// RMguiFileType: file kind and kind filter.
typedef RMuint32 RMguiFileType;
enum : RMguiFileType {
  GUI_FILE_ANY = 0,
  GUI_FILE_VIDEO = 1,
  GUI_FILE_AUDIO = 2,
  GUI_FILE_PICTURE = 3,
  GUI_FILE_FOLDER = 4  // row kind of a folder row
};

struct typeIsoFile {
  char name[GUI_ISO_TEXT];
  char uri[GUI_ISO_TEXT];
  RMuint8 isDir;
  RMuint64 size;
  char albumArtUri[GUI_ISO_TEXT];
  RMuint32 duration;  // seconds
};

// The current folder.
struct typeIsoData {
  RMuint32 numItems;
  RMuint32 readIndex;
  char directory[GUI_ISO_DIRECTORY];
  typeIsoFile* entries;  // the pool while a folder is loaded, else null
};

// The file list's view: rows (the go-up row included) mapped to entries.
struct typeIsoListData {
  RMuint32 numRows;
  RMuint8 rowsPerPage;
  RMuint16 pageCount;
  RMuint16 currentPage;
  RMuint8 hasGoUpRow;
  RMguiFileType fileType;
  RMuint32* isDataIndex;  // row -> entry index
  RMuint32* rowKind;      // row -> file kind, 4 for a folder
  RMuint32 capacity;      // rows the two arrays hold
};

// The media-server folder just left (set when going up, freed by the next
// file-list rebuild): entry index, then its object id.
struct typeUpnpTraceDir {
  RMuint32 index;
  char objectId[GUI_ISO_TEXT];
};
extern typeUpnpTraceDir* upnp_trace_dir;

// Previews are on (the preview service sets it).
extern RMuint8 p_preview_media;

// One of the storage roots "/USB", "/SAMBA", "/SATA" (with or without the
// trailing "/").
bool IsStorageRoot(const char* directory);

// "%.1f K<suffix>" ... ; a negative size gives "?? <suffix>".
void p_size2str(RMint64 bytes, char* out, std::size_t capacity, const char* suffix);
// "%02d:%02d:%02d"; a negative value gives "??".
void p_sec2str(RMint64 seconds, char* out, std::size_t capacity);
