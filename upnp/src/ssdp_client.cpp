// The SSDP search client: its sockets, the M-SEARCH and the select hooks.
// Reading datagrams is in ssdp_read.cpp.

#include "upnp/ssdp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_lifetime.h"
#include "upnp/ilib_sockets.h"

namespace {

// Sends the multicast M-SEARCH and takes part in a select loop that hands waiting datagrams to
// ILibReadSSDP. Creation copies the search target, reads the local addresses, opens both sockets,
// joins the chain and searches once. After that the pre-select hook offers the sockets, and the
// post-select hook reads them before it repeats the search, either when the interval has passed or
// when a search was requested. The module owns its target text, address list and descriptors; a
// descriptor of -1 means there is no socket and is skipped.
const char kSearchFormat[] =
    "M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: %s\r\nHOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n\r\n";
const char kGroup[] = "239.255.255.250";
constexpr unsigned short kSSDPPort = 1900;
constexpr unsigned char kMulticastTtl = 4;

// Storing -1 makes a second call on the same descriptor harmless, which the reopening and
// destroying paths rely on.
void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// select takes 0..FD_SETSIZE-1 only.
void KeepSelectable(int* fd) {
  if (*fd >= FD_SETSIZE) {
    std::printf("ILibSSDPClient: descriptor %d beyond select's range\n", *fd);
    CloseFd(fd);
  }
}

void NonBlocking(int fd) {
  if (fd < 0) return;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Gives -1 when the socket cannot be made or bound. The module then carries on with its search
// socket, which still receives the answers to its own searches.
int OpenListenSocket() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  sa.sin_port = htons(kSSDPPort);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    std::printf("SSDPListenSocket bind");
    std::fflush(stdout);
    ::close(fd);
    return -1;
  }
  return fd;
}

void SetUpSockets(ILibSSDPClientModule* m) {
  m->ListenSocket = OpenListenSocket();
  // The range check comes before the options and memberships, so a descriptor that select cannot
  // take is already -1 when the later steps test it.
  KeepSelectable(&m->ListenSocket);
  ILibGetDGramSocket(htonl(INADDR_ANY), &m->SearchSocket);
  KeepSelectable(&m->SearchSocket);
  if (m->SearchSocket >= 0) {
    unsigned char ttl = kMulticastTtl;
    ::setsockopt(m->SearchSocket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
  }
  NonBlocking(m->ListenSocket);
  NonBlocking(m->SearchSocket);
  if (m->ListenSocket < 0) return;
  // Group membership belongs to one interface, so there is one join per local address. A failed
  // join is logged and the remaining interfaces are still tried.
  for (int i = 0; i < m->AddressCount; ++i) {
    ip_mreq mreq{};
    inet_pton(AF_INET, kGroup, &mreq.imr_multiaddr);
    mreq.imr_interface.s_addr = m->Addresses[i];
    if (::setsockopt(m->ListenSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
      std::printf("SSDPListenSocket setsockopt mreq\n");
    }
  }
}

void ReadAddresses(ILibSSDPClientModule* m) {
  std::free(m->Addresses);
  m->Addresses = nullptr;
  m->AddressCount = ILibGetLocalIPAddressList(&m->Addresses);
  if (m->AddressCount <= 0 || !m->Addresses) {
    m->AddressCount = 0;  // no list: this search is skipped
    std::free(m->Addresses);
    m->Addresses = nullptr;
  }
}

void SendSearch(ILibSSDPClientModule* m) {
  if (m->SearchSocket < 0 || m->AddressCount == 0) return;
  // The fixed text of the format is 86 characters; with the target and the terminator 87 plus its
  // length are needed, so 105 leaves 18 bytes spare. The check after snprintf still drops a text
  // that was cut.
  const std::size_t size = static_cast<std::size_t>(m->DeviceURNLength) + 105;
  auto* text = static_cast<char*>(std::malloc(size));
  if (!text) return;
  int n = std::snprintf(text, size, kSearchFormat, m->DeviceURN);
  if (n > 0 && static_cast<std::size_t>(n) < size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kSSDPPort);
    inet_pton(AF_INET, kGroup, &to.sin_addr);
    for (int i = 0; i < m->AddressCount; ++i) {
      in_addr itf{};
      itf.s_addr = m->Addresses[i];
      // The outgoing interface is a setting of the socket, so it is chosen anew before each send:
      // two local addresses give two copies of the search.
      if (::setsockopt(m->SearchSocket, IPPROTO_IP, IP_MULTICAST_IF, &itf, sizeof(itf)) != 0) {
        continue;
      }
      ::sendto(m->SearchSocket, text, static_cast<std::size_t>(n), 0,
               reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
  }
  std::free(text);
}

// The decimal version after the last ":" of the type.
int VersionOf(const char* text, int length) {
  // "1" gives 1, while an empty text, "2a" or 100001 gives 0. The limit also stops the
  // multiplication before it can overflow.
  int value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 100000) return 0;
  }
  return value;
}

}  // namespace

ILibSSDPClientModule* ILibCreateSSDPClientModule(ILibChain* chain, const char* deviceURN,
                                                 int deviceURNLength,
                                                 ILibSSDPClient_OnReport callback, void* user) {
  if (!deviceURN || deviceURNLength <= 0) return nullptr;
  auto* m = static_cast<ILibSSDPClientModule*>(std::calloc(1, sizeof(ILibSSDPClientModule)));
  if (!m) return nullptr;
  m->DeviceURN = static_cast<char*>(std::malloc(static_cast<std::size_t>(deviceURNLength) + 1));
  if (!m->DeviceURN) {
    std::free(m);
    return nullptr;
  }
  std::memcpy(m->DeviceURN, deviceURN, static_cast<std::size_t>(deviceURNLength));
  m->DeviceURN[deviceURNLength] = '\0';
  m->DeviceURNLength = deviceURNLength;
  m->TypePrefix = m->DeviceURN;
  int lastColon = -1;
  for (int i = 0; i < deviceURNLength; ++i) {
    if (m->DeviceURN[i] == ':') lastColon = i;
  }
  // For "urn:schemas-upnp-org:device:MediaServer:1" the prefix runs up to and including the last
  // colon and the base version is 1. Without a colon the prefix is empty and the whole text is
  // read as the version.
  m->TypePrefixLength = lastColon + 1;
  m->BaseVersion = VersionOf(m->DeviceURN + lastColon + 1, deviceURNLength - lastColon - 1);
  m->PreSelect = ILibSSDPClientModule_PreSelect;
  m->PostSelect = ILibSSDPClientModule_PostSelect;
  m->Destroy = ILibSSDPClientModule_Destroy;
  m->Callback = callback;
  m->User = user;
  m->Chain = chain;
  m->ListenSocket = -1;
  m->SearchSocket = -1;
  m->LastSearch = ILibGetTickMs();
  ReadAddresses(m);
  SetUpSockets(m);
  // Joining the chain is the last step that can fail, so everything made above is released here by
  // hand. The first search waits until the module has joined.
  if (ILibAddToChain(chain, m) != 0) {
    CloseFd(&m->ListenSocket);
    CloseFd(&m->SearchSocket);
    std::free(m->Addresses);
    std::free(m->DeviceURN);
    std::free(m);
    return nullptr;
  }
  SendSearch(m);
  return m;
}

ILibSSDPClientModule* kq_ILibRequestSSDP(ILibSSDPClientModule* m) {
  if (!m) return m;
  // Reopening the sockets makes the group memberships follow the address list that is read next.
  // Datagrams still waiting on the old sockets are lost, which is why the post-select hook reads
  // before it calls this.
  CloseFd(&m->ListenSocket);
  CloseFd(&m->SearchSocket);
  ReadAddresses(m);
  SetUpSockets(m);
  SendSearch(m);
  return m;
}

void ILibSSDP_IPAddressListChanged(ILibSSDPClientModule* m) {
  if (!m) return;
  ReadAddresses(m);
  SendSearch(m);
}

void ILibSSDPClientModule_PreSelect(void* module, fd_set* readset, fd_set*, fd_set*, int*) {
  auto* m = static_cast<ILibSSDPClientModule*>(module);
  if (m->ListenSocket >= 0) ILibChain_FdSet(m->ListenSocket, readset);
  if (m->SearchSocket >= 0) ILibChain_FdSet(m->SearchSocket, readset);
}

void ILibSSDPClientModule_PostSelect(void* module, int slct, fd_set* readset, fd_set*, fd_set*) {
  auto* m = static_cast<ILibSSDPClientModule*>(module);
  if (slct > 0) {
    if (m->ListenSocket >= 0 && ILibChain_FdIsSet(m->ListenSocket, readset)) {
      ILibReadSSDP(m->ListenSocket, m);
    }
    if (m->SearchSocket >= 0 && ILibChain_FdIsSet(m->SearchSocket, readset)) {
      ILibReadSSDP(m->SearchSocket, m);
    }
  }
  const std::uint32_t now = ILibGetTickMs();
  // Either direction: a clock set back far also searches at once.
  const std::uint32_t ahead = now - m->LastSearch;
  // The two differences wrap in opposite directions. If the clock went back by 5 ms, behind is 5
  // and no search is due; one step past the interval makes ahead just large enough and behind
  // huge, so it is.
  const std::uint32_t behind = m->LastSearch - now;
  const bool due = ahead > static_cast<std::uint32_t>(kSSDPSearchIntervalMs) &&
                   behind > static_cast<std::uint32_t>(kSSDPSearchIntervalMs);
  // The exchange takes the request and clears it in one step. It runs even when the interval is
  // due, so both together cause one search.
  const bool forced = UPNP_FORCE_REQUEST_SSDP.exchange(0) != 0;
  if (due || forced) {
    m->LastSearch = now;
    kq_ILibRequestSSDP(m);
  }
}

void ILibSSDPClientModule_Destroy(void* module) {
  auto* m = static_cast<ILibSSDPClientModule*>(module);
  CloseFd(&m->ListenSocket);
  CloseFd(&m->SearchSocket);
  // The pointers are cleared after the release, but the module struct itself is not freed here.
  std::free(m->DeviceURN);
  std::free(m->Addresses);
  m->DeviceURN = nullptr;
  m->Addresses = nullptr;
}
