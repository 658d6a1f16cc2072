// The resume file on the device: read whole, and replaced in one step
// (temp beside it, sync, rename, sync of the folder), so that after a kill
// or a power cut it holds the whole old or the whole new table.
#include "controller/resume_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "common/fd.h"

namespace {

constexpr const char* kRecordFile = "/etc/video_record";
constexpr const char* kRecordTemp = "/etc/video_record.new";
constexpr const char* kRecordFolder = "/etc";
constexpr mode_t kRecordMode = 0644;
// The file is thirteen lines of at most 1024 bytes; more is not read.
constexpr std::size_t kMaxRecordFile = 64 * 1024;

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  kv::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd && ::fsync(fd.Get()) == 0;
}

}  // namespace

bool LoadVideoRecordFile(std::string* bytes) {
  const std::string path = kv::DevicePath(kRecordFile);
  kv::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char buffer[4096];
  while (bytes->size() < kMaxRecordFile) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes->append(buffer, std::size_t(n));
  }
  return true;
}

// Writes the temp file beside the record and renames it over; the step that
// failed is printed and the temp removed.
bool StoreVideoRecordFile(const std::string& bytes) {
  const std::string file = kv::DevicePath(kRecordFile), temp = kv::DevicePath(kRecordTemp);
  const char* failed = nullptr;
  kv::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kRecordMode));
  if (!fd) {
    std::printf("p_flush_video_record() open (%s) error\n", kRecordTemp);
  } else if (!WriteAll(fd.Get(), bytes)) {
    failed = "write";
  } else if (::fsync(fd.Get()) != 0) {
    failed = "fsync";
  } else if (::close(fd.Release()) != 0) {
    failed = "close";
  } else if (::rename(temp.c_str(), file.c_str()) != 0) {
    failed = "rename";
  } else {
    if (!SyncFolder(kv::DevicePath(kRecordFolder))) std::printf("p_flush_video_record() fsync (%s) error\n", kRecordFolder);
    return true;
  }
  if (failed) std::printf("p_flush_video_record() %s (%s) error: %s\n", failed, kRecordFile, std::strerror(errno));
  fd.Reset();
  // A link planted at the temp name goes as a link; its target is untouched.
  ::unlink(temp.c_str());
  return false;
}

