/*
 * Registers multicast streams with an IP filter driver and holds the group memberships that go
 * with them. Adding a stream parses its text, joins the group on a socket of its own, stores
 * socket and text in a free slot and then sends the record to the driver. Removing one finds the
 * slot by its text, leaves the group, frees the slot and then tells the driver. The methods share
 * the slot table and the driver descriptor and take no lock; a slot is free when its socket is -1.
 */
#include "streamsource/filter_control.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "common/fd.h"
#include "stream_text.h"

namespace REDEV_DTV {

namespace {

// Requests of the filter driver: plain numbers, not encoded.
enum : unsigned long {
  kRequestInit = 1,
  kRequestStart = 2,
  kRequestClean = 3,
  kRequestStop = 4,
  kRequestAddStream = 13,
  kRequestRemoveStream = 14
};

// Descriptors 0 to 2 would read as "not open" (0) or be the loader's
// standard streams; the node is kept above them.
constexpr int kLowestKeptFd = 3;

__attribute__((format(printf, 1, 2))) void Out(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
  std::fflush(stdout);
}

__attribute__((format(printf, 1, 2))) void Err(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
}

// A descriptor of 0 or below counts as not open, and the request is dropped without a message.
// failText is used as the format, so it must hold exactly one %s for the errno text. A failure is
// printed but not reported to the caller.
void SendPlain(int fd, unsigned long request, const char* failText) {
  if (fd <= 0) return;
  if (ioctl(fd, request, nullptr) != 0) Err(failText, std::strerror(errno));
}

int OpenNode(const char* path, int* error) {
  char mapped[PATH_MAX];
  if (!path || !kv::DevicePath(path, mapped, sizeof mapped)) {
    *error = path ? ENAMETOOLONG : EFAULT;
    return -1;
  }
  int fd = open(mapped, O_RDONLY | O_CLOEXEC);
  // open answers the lowest free number, so with standard input closed it can return 0, which
  // SendPlain and the stream methods take as not open. The node is then duplicated to 3 or above
  // and the low descriptor closed.
  if (fd >= 0 && fd < kLowestKeptFd) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, kLowestKeptFd);
    // close may change errno, so the outcome of the duplication is saved and put back for the
    // caller.
    int dupError = errno;
    close(fd);
    errno = dupError;
    fd = high;
  }
  *error = errno;
  return fd;
}

// Serves both joining and leaving: a drop must name the same address and interface as the join.
// The answer of inet_aton is not looked at because both callers have checked the address before.
bool GroupMembership(int socket, int option, const char* address) {
  ip_mreq m{};
  inet_aton(address, &m.imr_multiaddr);
  m.imr_interface.s_addr = htonl(INADDR_ANY);
  return setsockopt(socket, IPPROTO_IP, option, &m, sizeof m) == 0;
}

SIpFilterStream Record(const streamsource::StreamText& t) {
  SIpFilterStream r;
  // All 40 bytes go to the driver, so the reserved word and the tail of the address are cleared.
  // The address fits: a text of at most 31 characters, less the ':' and one digit, leaves 29.
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.address, sizeof r.address, "%s", t.address);
  r.port = t.port;
  return r;
}

// A membership socket bound to the stream's port and joined to its group;
// the reason is printed and -1 answered when a step fails.
int JoinedSocket(const streamsource::StreamText& t) {
  kv::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    Err("mcast socket: %s\n", std::strerror(errno));
    return -1;
  }
  Err("mcast socket     - OK\n");
  int one = 1;
  // Has to come before bind: it lets several slots hold sockets on one port, as two groups with
  // the same port need.
  if (setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    Err("mcast reuseaddr: %s\n", std::strerror(errno));
    return -1;
  }
  Err("mcast reuseaddr  - OK\n");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(static_cast<std::uint16_t>(t.port & 0xffffu));
  if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    Err("mcast bind: %s\n", std::strerror(errno));
    return -1;
  }
  Err("mcast bind       - OK\n");
  in_addr group{};
  if (inet_aton(t.address, &group) == 0) {
    Err("\"%s\" - invalid IP address.\n", t.address);
    return -1;
  }
  if (!GroupMembership(fd.Get(), IP_ADD_MEMBERSHIP, t.address)) {
    Err("mcast setsockopt: %s\n", std::strerror(errno));
    return -1;
  }
  Err("mcast setsockopt - OK\n");
  return fd.Release();
}

bool Parse(const char* stream, streamsource::StreamText* t) {
  if (streamsource::ParseStreamText(stream, t)) return true;
  Err("\"%.64s\" - invalid stream.\n", stream ? stream : "");
  return false;
}

}  // namespace

CFilterControl::CFilterControl(char* path) : m_filterFd(-1) {
  // The slots are marked free before the node is opened, so AddStream and the destructor find a
  // valid table even when opening fails.
  for (SStreamSlot& s : m_slots) {
    s.socket = -1;
    std::memset(s.text, 0, sizeof s.text);
  }
  int error = 0;
  m_filterFd = OpenNode(path, &error);
  if (m_filterFd >= 0) {
    Out("CFilterControl::CFilterControl(%s) Success !\n", path);
  } else {
    Err("ERROR:Can't open filter file (%s): %s\n", path ? path : "(null)", std::strerror(error));
  }
}

CFilterControl::~CFilterControl() {
  // Closing a membership socket leaves its group.
  for (SStreamSlot& s : m_slots) {
    if (s.socket != -1) close(s.socket);
  }
  if (m_filterFd >= 0) close(m_filterFd);
}

int CFilterControl::GetFDptr() { return m_filterFd; }

void CFilterControl::Init() { SendPlain(m_filterFd, kRequestInit, "Can't init ipfilter: %s\n"); }

void CFilterControl::Start() { SendPlain(m_filterFd, kRequestStart, "Can't start ipfilter: %s\n"); }

void CFilterControl::Clean() { SendPlain(m_filterFd, kRequestClean, "Can't stop ipfilter: %s\n"); }

void CFilterControl::Stop() { SendPlain(m_filterFd, kRequestStop, "Can't stop ipfilter: %s\n"); }

int CFilterControl::AddStream(char* stream) {
  streamsource::StreamText t;
  if (!Parse(stream, &t)) return -1;
  Out("url:%s\n", t.whole);
  Out("ip:%s,port:%s\n", t.address, t.portText);
  // The group is joined before a slot is looked for. With no free slot, member closes the socket
  // on return and the group is left again.
  kv::UniqueFd member(JoinedSocket(t));
  if (!member) return -1;
  SIpFilterStream record = Record(t);
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    if (m_slots[i].socket != -1) {
      Out("slot %d busy: %s\n", i, m_slots[i].text);
      continue;
    }
    Out("about to add %s at %d\n", t.whole, i);
    slot = i;
  }
  if (slot < 0) {
    Err("ERROR:no free slot for %s\n", t.whole);
    return -1;
  }
  // The slot holds the membership from here on, also when the driver fails.
  m_slots[slot].socket = member.Release();
  std::memcpy(m_slots[slot].text, t.whole, sizeof m_slots[slot].text);
  // From here on -1 does not mean that nothing was kept: the slot stays taken until RemoveStream
  // is called with the same text.
  if (m_filterFd <= 0) return -1;
  if (ioctl(m_filterFd, kRequestAddStream, &record) != 0) {
    Err("ERROR :Can't add stream %s:%d to filter: %s\n", t.address, static_cast<int>(t.port),
        std::strerror(errno));
    return -1;
  }
  return 1;
}

int CFilterControl::RemoveStream(char* stream) {
  streamsource::StreamText t;
  if (!Parse(stream, &t)) return -1;
  SIpFilterStream record = Record(t);
  for (int i = 0; i < kSlots; ++i) {
    SStreamSlot& s = m_slots[i];
    Out("checking %s against %s\n", s.text, t.whole);
    // A free slot has an empty text, which cannot match because a parsed text holds a ':'. Only
    // the first match is removed, so a stream added twice takes two calls.
    if (std::strcmp(s.text, t.whole) != 0) continue;
    Out("about to remove %s\n from %d", s.text, i);
    in_addr group{};
    if (inet_aton(t.address, &group) == 0) {
      Err("\"%s\" - invalid IP address.\n", t.address);
      return -1;
    }
    if (!GroupMembership(s.socket, IP_DROP_MEMBERSHIP, t.address)) {
      Err("mcast setsockopt: %s\n", std::strerror(errno));
      return -1;
    }
    Err("mcast setsockopt - OK\n");
    close(s.socket);
    s.socket = -1;
    std::memset(s.text, 0, sizeof s.text);
    break;
  }
  // Also reached when no slot matched: the driver is asked to remove the stream either way.
  if (m_filterFd <= 0) return -1;
  if (ioctl(m_filterFd, kRequestRemoveStream, &record) != 0) {
    Err("ERROR :Can't remove stream from ipfilter: %s\n", std::strerror(errno));
    return -1;
  }
  return 1;
}

}  // namespace REDEV_DTV
