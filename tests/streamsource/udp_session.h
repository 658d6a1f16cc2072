// Helpers for CStreamSource over the UDP VOD sim: sending datagrams to the
// data port and reading through Read with varying sizes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "streamsource/stream_source.h"

namespace streamsource_test {

// A UDP socket bound to 0.0.0.0:port without SO_REUSEADDR (the port taken).
inline int HoldPort(unsigned port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool SendDatagram(const std::string& address, unsigned port, const void* data, std::size_t size) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_aton(address.c_str(), &to.sin_addr);
  bool ok = fd >= 0 && sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                           static_cast<ssize_t>(size);
  if (fd >= 0) close(fd);
  return ok;
}

// Reads until `want` bytes came or a Read answered 0 or less, cycling the
// sizes 1, 188, 1316, 65536; the answer of the last Read in `last`.
inline std::vector<unsigned char> ReadAll(REDEV::IDataSource& s, std::size_t want, RMint32* last) {
  static const unsigned long kSizes[] = {1, 188, 1316, 65536};
  std::vector<unsigned char> got;
  std::vector<unsigned char> buf(65536);
  *last = 0;
  for (std::size_t i = 0; got.size() < want; ++i) {
    REDEV::IDataSource::EDSResult r;
    *last = s.Read(nullptr, kSizes[i % 4], buf.data(), &r);
    if (*last <= 0) break;
    got.insert(got.end(), buf.begin(), buf.begin() + *last);
  }
  return got;
}

}  // namespace streamsource_test
