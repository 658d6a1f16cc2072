// A whole buffer out on a socket.
#include <sys/socket.h>
#include <sys/types.h>

#include "controller/command_helpers.h"

// Sends the remainder after each partial write; returns 1 once all is out or length is not
// positive, 0 on failure.
int send(int socket, const char* data, long length) {
  if (length <= 0) return 1;
  if (!data) return 0;
  long sent = 0;
  while (sent < length) {
    const ssize_t n = ::send(socket, data + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
    if (n <= 0) return 0;
    sent += static_cast<long>(n);
  }
  return 1;
}
