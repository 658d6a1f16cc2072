// The download agent: a thread on UDP port 6880 that takes the clients'
// status datagrams (from the box itself only) and answers a LAN PC's
// discover with the box's network description, to the asker alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "controller/bt_downloads.h"
#include "controller/command_helpers.h"
#include "rmcore.h"

namespace {

// Runs one UDP socket and the thread that polls it. BT_agent_start binds the socket, stores it in
// g_socket and creates the thread; bt_agent passes what it receives to BT_agent_handle, which acts
// on the parsed kind by updating a download's status, answering a discover or printing the error.
// BT_agent_stop ends the thread and then closes the socket. The cached description and the
// datagram counter have no lock, so BT_agent_handle must not run in two threads at once.
constexpr const char* kNetScript = "/upgrade/get_local_net.sh";
constexpr const char* kNetFile = "/upgrade/get_local_net.txt";
constexpr std::size_t kNetCachedMin = 10;  // a shorter cached description is read again
constexpr int kPollMs = 500;
constexpr std::uint32_t kLoopbackNet = 0x7F000000, kLoopbackMask = 0xFF000000;
constexpr std::uint32_t kMulticastNet = 0xE0000000, kMulticastMask = 0xF0000000;

std::atomic<bool> g_stop{false};
// -1 means not started; both BT_agent_start and BT_agent_stop decide by it whether there is
// anything to do.
std::atomic<int> g_socket{-1};
RMthread BT_thread = nullptr;
// One byte longer than the largest read, for the terminator.
char g_netInfo[BT_NET_INFO_MAX + 1] = "";
unsigned g_datagrams = 0;

std::string AddressText(std::uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = "?";
  in_addr a{};
  a.s_addr = networkOrder;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

void dump(const unsigned char* bytes, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) std::printf("%X,", unsigned(bytes[i]));
  std::printf("\n");
}

void ParseError() {
  std::printf("bt_agent():parse commands error\n");
  std::printf("BAD_PACK pass\n");
}

// Reads the network description once it is missing or too short.
void BT_get_response_string() {
  if (std::strlen(g_netInfo) >= kNetCachedMin) return;
  std::printf("BT_get_response_string() run %s to put net info. to %s\n", kNetScript, kNetFile);
  kv::Run({kNetScript});
  std::ifstream in(kv::DevicePath(kNetFile), std::ios::binary);
  if (!in) {
    std::printf("BT_get_response_string() open failed!!\n");
    return;
  }
  in.read(g_netInfo, BT_NET_INFO_MAX);
  // gcount is what was really read, at most BT_NET_INFO_MAX, so the terminator stays inside the
  // array and cuts off any tail of an earlier text.
  g_netInfo[in.gcount()] = '\0';
  filter_next_line_symbol(g_netInfo);
  std::printf("BT_get_response_string(%s %d)\n", g_netInfo, int(std::strlen(g_netInfo)));
}

// A unicast host address we may answer.
bool Answerable(std::uint32_t networkOrder) {
  const std::uint32_t a = ntohl(networkOrder);
  return a != 0 && a != 0xFFFFFFFFu && (a & kMulticastMask) != kMulticastNet;
}

void BT_response_discover(const AgentDatagram& d, std::uint32_t source) {
  const std::string sender = AddressText(source);
  // The address named inside the datagram must equal its source, so a datagram that names another
  // host gets no reply.
  if (d.addressValue != source || !Answerable(source)) {
    std::printf("BT_response_discover(%s) is not its sender %s: not answered\n", d.address, sender.c_str());
    return;
  }
  BT_get_response_string();
  std::printf("BT_response_discover(reply to=%s,discover_info=%s)\n", sender.c_str(), g_netInfo);
  unsigned char reply[CMD_SIZE + BT_NET_INFO_MAX];
  const std::size_t n = FormatDiscoverReply(g_netInfo, reply, sizeof reply);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::printf("BT_response_discover() socket: %s\n", std::strerror(errno));
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The reply goes to the agent's port number on the asker, not to the port the request came from.
  to.sin_port = htons(BT_AGENT_PORT);
  to.sin_addr.s_addr = source;
  if (::sendto(fd, reply, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    std::printf("BT_response_discover() sendto %s: %s\n", sender.c_str(), std::strerror(errno));
  }
  std::printf("BT_response_discover():close\n");
  ::close(fd);
}

bool FromTheBox(std::uint32_t source) { return (ntohl(source) & kLoopbackMask) == kLoopbackNet; }

void* bt_agent(void*) {
  unsigned char buffer[BT_DATAGRAM_MAX];
  while (!g_stop.load()) {
    const int fd = g_socket.load();
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    // A timeout or a failed poll leads back to the stop flag, which is thus looked at about every
    // 500 ms even without traffic.
    if (ready <= 0 || g_stop.load()) continue;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // With MSG_TRUNC the result is the datagram's full length, even beyond the buffer, so the
    // parser is told the real size and not the cut one.
    const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;  // the socket was shut down
    }
    BT_agent_handle(buffer, std::size_t(got), from.sin_addr.s_addr);
  }
  std::printf("BT manager BT_agent() end\n");
  return nullptr;
}

}  // namespace

void BT_agent_handle(const unsigned char* bytes, std::size_t len, std::uint32_t source) {
  using Kind = AgentDatagram::Kind;
  if (len == 0) return;
  // len may exceed what the buffer received; the dumps stop at BT_DATAGRAM_MAX so as not to read
  // past its end.
  const std::size_t have = len < BT_DATAGRAM_MAX ? len : BT_DATAGRAM_MAX;
  const AgentDatagram d = ParseAgentDatagram(bytes, len);
  switch (d.kind) {
    case Kind::Empty:
      return;
    case Kind::Short:
      std::printf("read(%d)\n", int(len));
      std::printf("bt_agent():(read_bytes==CMD_SIZE)\n");
      dump(bytes, have);
      std::printf("BAD_PACK pass\n");
      break;
    case Kind::ArgTooBig:
      std::printf("agent_parse_commands(): command=0x%X, arg size=%d,\n", unsigned(d.command), int(d.argumentSize));
      std::printf("agent_parse_commands():temp_cmd->argument_size(%d) > DEF_ARG_MAX_SIZE(%d)\n", int(d.argumentSize),
                  int(DEF_ARG_MAX_SIZE));
      ParseError();
      break;
    case Kind::Oversize:
    case Kind::ProtocolError:
    case Kind::BadStatus:
    case Kind::BadDiscover:
      std::printf("agent_parse_commands(): protocol error\n");
      dump(bytes, have);
      ParseError();
      break;
    case Kind::Unknown:
      std::printf("agent_parse_commands()---unknown\n");
      ParseError();
      break;
    case Kind::Status:
      // The socket is bound to all interfaces, so the source has to be checked before a status may
      // change a download.
      if (FromTheBox(source)) {
        bt_update_status(d.status);
      } else {
        std::printf("bt_agent(): status from %s dropped\n", AddressText(source).c_str());
        std::printf("BAD_PACK pass\n");
      }
      break;
    case Kind::Discover:
      std::printf("agent_parse_commands()---BT_DISCOVER %s\n", d.address);
      BT_response_discover(d, source);
      break;
  }
  // Bad and dropped datagrams count too; only empty ones have returned earlier. This call of
  // bt_timer is therefore paced by traffic, not by a clock, and runs on the thread that handles
  // the datagram.
  if (++g_datagrams >= BT_TIMER_DATAGRAMS) {
    g_datagrams = 0;
    bt_timer();
  }
}

bool BT_agent_start() {
  // A second start while the socket is open changes nothing and reports success.
  if (g_socket.load() >= 0) return true;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(BT_AGENT_PORT);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  // Both failures end here, and bind is not tried without a socket, so the descriptor is closed
  // only if there is one.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    std::printf("BT_sys_conf_init() cannot bind UDP port %u: %s\n", unsigned(BT_AGENT_PORT), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Flag, counter and socket are set before the thread exists, because its first pass already
  // reads them.
  g_stop.store(false);
  g_datagrams = 0;
  g_socket.store(fd);
  BT_thread = RMCreateThread("BT_manager", bt_agent, nullptr);
  if (!BT_thread) {
    std::fprintf(stderr, "Cannot create BT_manager thread\n");
    std::printf("Cannot create BT_manager thread\n");
    // Back to -1, or a later start would report success without a thread.
    g_socket.store(-1);
    ::close(fd);
    return false;
  }
  // Said here, not by the thread: its line would fall anywhere in what the
  // caller prints next.
  std::printf("BT manager BT_agent() start\n");
  return true;
}

void BT_agent_stop() {
  const int fd = g_socket.load();
  if (fd < 0) return;
  // Set before the shutdown, so that the thread it wakes finds the flag and leaves. The close
  // waits for the join: closed earlier, the descriptor number could be given to another file while
  // the thread still polls it.
  g_stop.store(true);
  ::shutdown(fd, SHUT_RDWR);
  if (BT_thread) {
    RMWaitForThreadToFinish(BT_thread);
    BT_thread = nullptr;
  }
  g_socket.store(-1);
  ::close(fd);
}
