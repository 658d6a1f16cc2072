/*
 * Answers the state machine's questions about an interface by asking the kernel anew on each call.
 * Flags and address come from ioctl requests that share one helper, and wireless is told by a
 * directory under /sys. Nothing is cached, so a change shows at the next call.
 */
#include "linkwarden/interface_probe.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "common/fd.h"
#include "linkwarden/messages.h"

namespace {

// One request on a datagram socket opened for this call only.
bool InterfaceRequest(const char* ifname, unsigned long request, ifreq* ifr) {
  std::memset(ifr, 0, sizeof *ifr);
  // A name of IFNAMSIZ bytes or more would leave no room for the terminator, which the memset
  // above supplies.
  const std::size_t len = strnlen(ifname, IFNAMSIZ);
  if (len == 0 || len >= IFNAMSIZ) return false;
  std::memcpy(ifr->ifr_name, ifname, len);
  kv::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!sock) return false;
  return ioctl(sock.Get(), request, ifr) == 0;
}

}  // namespace

int link_status(const char* ifname) {
  ifreq ifr;
  if (!InterfaceRequest(ifname, SIOCGIFFLAGS, &ifr)) return -1;
  const int flags = ifr.ifr_flags;
  // Up is the administrative setting, running the operational one; both are needed for 1.
  return (flags & IFF_UP) && (flags & IFF_RUNNING) ? 1 : 0;
}

void format_ipv4(const unsigned char bytes[4], char* out, std::size_t size) {
  std::snprintf(out, size, "%u.%u.%u.%u", static_cast<unsigned>(bytes[0]),
                static_cast<unsigned>(bytes[1]), static_cast<unsigned>(bytes[2]),
                static_cast<unsigned>(bytes[3]));
}

bool get_ip(const char* ifname, char* ip, std::size_t size) {
  // Callers find an empty string, not stale text, when the request fails.
  if (size > 0) ip[0] = '\0';
  ifreq ifr;
  if (!InterfaceRequest(ifname, SIOCGIFADDR, &ifr)) return false;
  // The address bytes of the sockaddr_in inside the request, copied out
  // byte by byte.
  unsigned char bytes[4];
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&ifr.ifr_addr);
  std::memcpy(bytes, raw + offsetof(sockaddr_in, sin_addr), sizeof bytes);
  format_ipv4(bytes, ip, size);
  lw_print("result IP=%s\n", ip);
  return true;
}

bool is_wireless(const char* ifname) {
  char path[96];
  int n = std::snprintf(path, sizeof path, "/sys/class/net/%s/wireless", ifname);
  // A cut path could name something else, so it counts as not wireless.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return false;
  struct stat st;
  return stat(kv::DevicePath(path).c_str(), &st) == 0;
}
