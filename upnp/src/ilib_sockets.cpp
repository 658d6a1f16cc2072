/*
 * Opens IPv4 sockets bound to a given or a random port and lists the addresses of the machine's
 * active interfaces. The socket functions answer the bound port, with 0 for failure, and pass the
 * descriptor out through a pointer. Addresses are in network byte order throughout, while ports
 * are in host order until they are bound.
 */
#include "upnp/ilib_sockets.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fd.h"

namespace {

constexpr int kRandomPortDraws = 100;
constexpr int kInterfaceSlots = 16;

// Answers a port from 50000 to 64999; a draw of 65535, for example, gives 50000 + 5535 = 55535.
unsigned short RandomPort() {
  unsigned r = static_cast<unsigned>(std::rand()) & 0xFFFFu;
  return static_cast<unsigned short>(50000u + r % 15000u);
}

int BindTo(int fd, std::uint32_t address, unsigned short port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
}

// Binds to a random port; a port in use gives another draw, any other error
// (such as an address that is gone) ends the attempt at once.
unsigned short BindRandom(int fd, std::uint32_t address) {
  for (int i = 0; i < kRandomPortDraws; ++i) {
    unsigned short port = RandomPort();
    if (BindTo(fd, address, port) == 0) return port;
    // errno must be read right after the failed bind, before another call can change it.
    if (errno != EADDRINUSE) return 0;
  }
  return 0;
}

// On failure *fd stays -1, so the caller has nothing to close; only a bound socket is handed over.
unsigned short OpenRandom(int type, std::uint32_t address, int* fd) {
  *fd = -1;
  kv::UniqueFd s(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
  if (!s) return 0;
  unsigned short port = BindRandom(s.Get(), address);
  if (port == 0) return 0;
  *fd = s.Release();
  return port;
}

}  // namespace

unsigned short ILibGetDGramSocket(std::uint32_t localAddress, int* fd) {
  if (!fd) return 0;
  return OpenRandom(SOCK_DGRAM, localAddress, fd);
}

unsigned short ILibGetStreamSocket(std::uint32_t localAddress, unsigned short port, int* fd) {
  if (!fd) return 0;
  if (port == 0) return OpenRandom(SOCK_STREAM, localAddress, fd);
  *fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*fd < 0) return 0;
  // Must be set before bind to have an effect. It lets a fixed port be bound again while old
  // connections on it are still in TIME_WAIT.
  int on = 1;
  ::setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (BindTo(*fd, localAddress, port) != 0) return 0;  // the caller closes *fd
  return port;
}

// The caller frees the list. When no address is found or a step fails, the answer is 0 and
// *addresses is null.
int ILibGetLocalIPAddressList(std::uint32_t** addresses) {
  if (!addresses) return 0;
  *addresses = nullptr;
  kv::UniqueFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s) {
    std::printf("ILibGetLocalIPAddressList: no socket: %s\n", std::strerror(errno));
    return 0;
  }
  ifreq slots[kInterfaceSlots];
  std::memset(slots, 0, sizeof(slots));
  ifconf conf{};
  conf.ifc_len = static_cast<int>(sizeof(slots));
  conf.ifc_req = slots;
  if (::ioctl(s.Get(), SIOCGIFCONF, &conf) != 0) {
    std::printf("ILibGetLocalIPAddressList: interface list: %s\n", std::strerror(errno));
    return 0;
  }
  // The kernel has replaced ifc_len with the number of bytes it filled in, so dividing by the
  // record size gives the number of interfaces: 120 bytes of 40-byte records are 3.
  int listed = conf.ifc_len / static_cast<int>(sizeof(ifreq));
  if (listed > kInterfaceSlots) listed = kInterfaceSlots;
  auto* out = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * kInterfaceSlots));
  if (!out) return 0;
  int count = 0;
  for (int i = 0; i < listed; ++i) {
    sockaddr_in sin{};
    std::memcpy(&sin, &slots[i].ifr_addr, sizeof(sin));
    // The flags are asked for in a separate record because ifreq keeps address and flags in one
    // union, so the answer overwrites whatever address was there.
    ifreq query{};
    std::memcpy(query.ifr_name, slots[i].ifr_name, IFNAMSIZ);
    query.ifr_name[IFNAMSIZ - 1] = '\0';
    if (::ioctl(s.Get(), SIOCGIFFLAGS, &query) != 0) {
      std::printf("ILibGetLocalIPAddressList: flags of %s: %s, skipped\n", query.ifr_name,
                  std::strerror(errno));
      continue;
    }
    if (!(query.ifr_flags & IFF_UP) || (query.ifr_flags & IFF_LOOPBACK)) continue;
    if (sin.sin_family != AF_INET || sin.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) continue;
    // Cannot overrun: at most kInterfaceSlots entries are visited, and the array has that many
    // places.
    out[count++] = sin.sin_addr.s_addr;
  }
  if (count == 0) {
    std::free(out);
    return 0;
  }
  *addresses = out;
  return count;
}
