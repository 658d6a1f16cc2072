// Files over device paths, with 64-bit offsets on every target.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "common/device_path.h"
#include "rmcore.h"
#include "sdk_object.h"
#include "sim_internal.h"
#include "sim/sim_core.h"

// Wraps POSIX descriptors in RMfile handles and turns system call results into RMstatus codes.
// RMOpenFile maps the path, opens it and hands the descriptor to FileOverDescriptor, which builds
// the handle and counts it; RMCloseFile undoes both. Reads, writes and seeks share the
// descriptor's one file position. This check depends on _FILE_OFFSET_BITS being defined before the
// first system header.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

// Owns `fd` until RMCloseFile; the handle must not be used after that.
struct _RMfile {
  explicit _RMfile(int f) : fd(f) {}
  int fd;
};

namespace {

// Write mode empties an existing file, read-write mode keeps its contents, and both create a
// missing one. An unknown mode gives -1, which RMOpenFile refuses.
int OpenFlags(RMfileOpenMode mode) {
  switch (mode) {
    case RM_FILE_OPEN_READ: return O_RDONLY;
    case RM_FILE_OPEN_WRITE: return O_WRONLY | O_CREAT | O_TRUNC;
    case RM_FILE_OPEN_READ_WRITE: return O_RDWR | O_CREAT;
  }
  return -1;
}

std::atomic<RMuint32> g_openFiles{0};

}  // namespace

extern "C" {

RMuint32 sim_core_open_files(void) { return g_openFiles.load(); }

}  // extern "C"

// Takes over `fd` in every case: if no handle can be made, the descriptor is closed here. A
// negative `fd` gives null, so RMOpenFile can pass on a failed open unchecked.
RMfile sdk::FileOverDescriptor(int fd) {
  if (fd < 0) return nullptr;
  RMfile file = sdk::NewObject<_RMfile>(fd);
  if (!file)
    ::close(fd);
  else
    g_openFiles++;
  return file;
}

extern "C" {

RMfile RMOpenFile(const RMascii* path, RMfileOpenMode mode) {
  const int flags = OpenFlags(mode);
  if (!path || !*path || flags < 0) return nullptr;
  const std::string mapped = kv::DevicePath(path);
  int fd;
  do {
    fd = ::open(mapped.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return sdk::FileOverDescriptor(fd);
}

RMstatus RMCloseFile(RMfile file) {
  if (!file) return RM_INVALID_PARAMETER;
  // Not repeated on EINTR: Linux has already released the descriptor by then, and its number may
  // belong to another thread's file. The handle is gone even when RM_ERROR is returned.
  int rc = ::close(file->fd);
  sdk::DeleteObject(file);
  g_openFiles--;
  return rc == 0 ? RM_OK : RM_ERROR;
}

// Makes one successful read, which may return fewer bytes than asked, so callers needing all of
// them must loop on `*read`.
RMstatus RMReadFile(RMfile file, void* buffer, RMuint32 size, RMuint32* read) {
  if (read) *read = 0;
  if (!file || (!buffer && size) || !read) return RM_INVALID_PARAMETER;
  ssize_t n;
  do {
    n = ::read(file->fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return RM_ERROR;
  // Zero bytes mean end of file only when some were asked for; a read of size 0 returns RM_OK.
  if (n == 0 && size != 0) return RM_ERRORENDOFFILE;
  *read = static_cast<RMuint32>(n);
  return RM_OK;
}

RMstatus RMWriteFile(RMfile file, const void* buffer, RMuint32 size, RMuint32* written) {
  if (written) *written = 0;
  if (!file || (!buffer && size)) return RM_INVALID_PARAMETER;
  const char* p = static_cast<const char*>(buffer);
  RMuint32 done = 0;
  // Short writes are continued from where they stopped. If 600 of 1000 bytes go out before an
  // error, `*written` is 600 and the result RM_ERROR.
  while (done < size) {
    ssize_t n = ::write(file->fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<RMuint32>(n);
  }
  if (written) *written = done;
  return done == size ? RM_OK : RM_ERROR;
}

RMstatus RMSeekFile(RMfile file, RMint64 offset, RMfileSeekPos from) {
  if (!file) return RM_INVALID_PARAMETER;
  int whence;
  switch (from) {
    case RM_FILE_SEEK_START: whence = SEEK_SET; break;
    case RM_FILE_SEEK_CURRENT: whence = SEEK_CUR; break;
    case RM_FILE_SEEK_END: whence = SEEK_END; break;
    default: return RM_INVALID_PARAMETER;
  }
  return ::lseek(file->fd, static_cast<off_t>(offset), whence) < 0 ? RM_ERROR : RM_OK;
}

RMstatus RMGetCurrentPositionOfFile(RMfile file, RMint64* position) {
  if (!file || !position) return RM_INVALID_PARAMETER;
  // Seeking by 0 from the current place reports the position without moving it.
  off_t at = ::lseek(file->fd, 0, SEEK_CUR);
  if (at < 0) return RM_ERROR;
  *position = static_cast<RMint64>(at);
  return RM_OK;
}

// Works from the path, so it needs no open handle and leaves every file position alone.
RMstatus RMSizeOfFile(const RMascii* path, RMint64* size) {
  if (!path || !*path || !size) return RM_INVALID_PARAMETER;
  struct stat st{};
  if (::stat(kv::DevicePath(path).c_str(), &st) != 0) return RM_ERROR;
  *size = static_cast<RMint64>(st.st_size);
  return RM_OK;
}

}  // extern "C"
