#include "feedsmith/entry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void AppendLine(std::string* out, const std::string& line) {
  std::size_t len = line.size();
  if (len > 0 && line[len - 1] == '\n') --len;
  out->append(line, 0, len);
  out->push_back('\n');
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ReportCreateError(const FeedFolder& folder, const char* name) {
  std::printf("create_one_file(): create (%s/%s) file error\n", folder.path.c_str(), name);
}

}  // namespace

bool create_one_file(const FeedFolder& folder, const char* name,
                     const std::string fields[kFieldLines], const std::string& description) {
  if (!folder.fd || !usable_component(name)) {
    ReportCreateError(folder, name);
    return false;
  }
  std::string content;
  for (int i = 0; i < kFieldLines; ++i) AppendLine(&content, fields[i]);
  content += description;
  content.push_back('\n');

  int fd = openat(folder.fd.Get(), name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    ReportCreateError(folder, name);
    return false;
  }
  bool ok = WriteAll(fd, content);
  if (close(fd) != 0) ok = false;
  if (!ok) {
    // A cut entry would list as a video with missing fields.
    unlinkat(folder.fd.Get(), name, 0);
    ReportCreateError(folder, name);
  }
  return ok;
}
