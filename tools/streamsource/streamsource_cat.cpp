// streamsource_cat URL [SIZE]: reads a stream through CStreamSource and
// writes its bytes to standard output, SIZE bytes per Read (default 65536).
// The library's log goes to standard error. The VOD functions are the test
// host's sim (see sim/sim_vod.h for the URLs it takes: "udp://<group>",
// "udp://", "file:<path>").
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "streamsource/stream_source.h"

namespace {

constexpr unsigned long kDefaultSize = 65536;
constexpr unsigned long kMaxSize = 16ul << 20;

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s URL [SIZE]\n", argv[0]);
    return 2;
  }
  unsigned long size = kDefaultSize;
  if (argc == 3) {
    char* end = nullptr;
    size = std::strtoul(argv[2], &end, 10);
    if (!end || *end || size == 0 || size > kMaxSize) {
      std::fprintf(stderr, "%s: SIZE must be 1 to %lu\n", argv[0], kMaxSize);
      return 2;
    }
  }
  // Data keeps the real standard output; the library's log goes to stderr.
  int data = dup(STDOUT_FILENO);
  if (data < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;

  REDEV::CStreamSource source;
  REDEV::IDataSource::EDSResult result;
  void* session = source.Open(argv[1], &result);
  if (!session) {
    std::fprintf(stderr, "%s: no session for %s (result %d)\n", argv[0], argv[1], result);
    return 1;
  }
  std::vector<unsigned char> buffer(size);
  int status = 0;
  for (;;) {
    RMint32 n = source.Read(session, size, buffer.data(), &result);
    if (n < 0) status = 1;
    if (n <= 0) break;
    if (!WriteAll(data, buffer.data(), static_cast<std::size_t>(n))) {
      status = 1;
      break;
    }
  }
  source.Close(session);
  close(data);
  return status;
}
