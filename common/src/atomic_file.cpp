#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/fd.h"

namespace kv {

namespace {

// ".kvtmp.<pid>.<n>": the pid tells a stale file from one being written.
const char kTempPrefix[] = ".kvtmp.";
constexpr std::size_t kTempPrefixLen = sizeof(kTempPrefix) - 1;
constexpr std::size_t kTempNameSize = 48;

std::atomic<unsigned> g_tempCounter{0};

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The writer's pid of a temporary name, or 0 when the name is not one.
pid_t TempOwner(const char* name) {
  if (std::strncmp(name, kTempPrefix, kTempPrefixLen) != 0) return 0;
  const char* digits = name + kTempPrefixLen;
  char* end = nullptr;
  errno = 0;
  long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '.' || errno != 0 || pid <= 0) return 0;
  const char* counter = end + 1;
  if (*counter == '\0' || std::strspn(counter, "0123456789") != std::strlen(counter)) return 0;
  return static_cast<pid_t>(pid);
}

// Writes and syncs the temporary file; false with errno set.
bool WriteTemp(int dirfd, const char* temp, const std::string& data, mode_t mode) {
  UniqueFd fd(openat(dirfd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return false;
  if (!WriteAll(fd.Get(), data) || fsync(fd.Get()) != 0) return false;
  return close(fd.Release()) == 0;
}

// Only a regular file (or nothing) is replaced: a link or a folder of the
// name is refused as an open with O_NOFOLLOW would refuse it.
bool Replaceable(int dirfd, const char* name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode)) return true;
  errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
  return false;
}

// Whether the writer of a temporary file is gone: its pid names no process,
// or names this one where the caller has no replacement under way.
bool WriterGone(pid_t owner, bool ownAreStale) {
  if (owner == getpid()) return ownAreStale;
  return kill(owner, 0) != 0 && errno == ESRCH;
}

void RemoveTemps(int dirfd, bool ownAreStale) {
  int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return;
  DIR* dir = fdopendir(dup);
  if (!dir) {
    close(dup);
    return;
  }
  rewinddir(dir);
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir)) {
    pid_t owner = TempOwner(e->d_name);
    if (owner != 0 && WriterGone(owner, ownAreStale)) stale.emplace_back(e->d_name);
  }
  closedir(dir);
  for (const std::string& name : stale) unlinkat(dirfd, name.c_str(), 0);
}

}  // namespace

bool ReplaceFileAt(int dirfd, const char* name, const std::string& data, mode_t mode) {
  if (!Replaceable(dirfd, name)) return false;
  char temp[kTempNameSize];
  std::snprintf(temp, sizeof temp, "%s%ld.%u", kTempPrefix, static_cast<long>(getpid()),
                g_tempCounter.fetch_add(1));
  if (WriteTemp(dirfd, temp, data, mode) && renameat(dirfd, temp, dirfd, name) == 0) return true;
  const int saved = errno;
  unlinkat(dirfd, temp, 0);
  errno = saved;
  return false;
}

bool ReplaceFile(const std::string& path, const std::string& data, mode_t mode) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return false;
  return ReplaceFileAt(dir.Get(), name.c_str(), data, mode);
}

bool IsReplaceTemp(const char* name) { return name && TempOwner(name) != 0; }

void RemoveStaleReplaceTemps(int dirfd) { RemoveTemps(dirfd, false); }

void RemoveStaleReplaceTempsAtStart(const std::string& folder) {
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) RemoveTemps(dir.Get(), true);
}

}  // namespace kv
