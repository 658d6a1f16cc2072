// The external player's quit FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/device_path.h"
#include "player/test_rmfp_client.h"

RMstatus p_quit_sync_player() {
  const std::string path = kv::DevicePath("/tmp/.sync_player_fifo");
  // Without a reader a FIFO refuses a non-blocking writer (ENXIO); a missing
  // one is never created; a link is not followed.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    printf("p_quit_sync_player: %s: %s\n", path.c_str(), errno == ENXIO ? "no reader" : "not available");
    return RM_ERROR;
  }
  struct stat st {};
  RMstatus status = RM_ERROR;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    ssize_t n;
    do {
      n = write(fd, "q\n", 2);
    } while (n < 0 && errno == EINTR);
    status = n == 2 ? RM_OK : RM_ERROR;
  } else {
    printf("p_quit_sync_player: %s is not a FIFO\n", path.c_str());
  }
  close(fd);
  return status;
}
