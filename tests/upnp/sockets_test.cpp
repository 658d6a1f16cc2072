/*
 * Checks the port choice of ILibGetDGramSocket and ILibGetStreamSocket against real sockets. Since
 * the random ports come from rand(), Draws() replays a seed to learn them in advance, Occupy()
 * takes them, and the test reseeds so that the call draws the same ones. The remaining tests cover
 * an address that no interface has and a fixed port in use.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/netns_lab.h"
#include "common/fd.h"
#include "upnp/ilib_sockets.h"

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

unsigned short BoundPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

// The ports the stack will draw after srand(seed).
std::vector<unsigned short> Draws(unsigned seed, int n) {
  std::srand(seed);
  std::vector<unsigned short> out;
  for (int i = 0; i < n; ++i) {
    // Has to mirror the stack's own formula. The remainder is 0 to 14999, so ports run from 50000
    // to 64999: a masked draw of 65535 leaves 5535 and gives 55535.
    unsigned r = static_cast<unsigned>(std::rand()) & 0xFFFFu;
    out.push_back(static_cast<unsigned short>(50000u + r % 15000u));
  }
  return out;
}

// The port stays taken for as long as the returned descriptor lives. The bind result is not
// checked: when a port occurs twice among the draws, the second bind fails and the first holder
// still blocks it.
kv::UniqueFd Occupy(int type, unsigned short port) {
  kv::UniqueFd s(socket(AF_INET, type, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = kLoopback;
  sa.sin_port = htons(port);
  bind(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  if (type == SOCK_STREAM) listen(s.Get(), 1);
  return s;
}

TEST(Sockets, RandomPortsAreInRangeAndBound) {
  for (int i = 0; i < 5; ++i) {
    int fd = -1;
    unsigned short port = ILibGetDGramSocket(kLoopback, &fd);
    ASSERT_GE(fd, 0);
    EXPECT_GE(port, 50000);
    EXPECT_LE(port, 64999);
    EXPECT_EQ(BoundPort(fd), port);
    close(fd);
    port = ILibGetStreamSocket(kLoopback, 0, &fd);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(BoundPort(fd), port);
    close(fd);
  }
}

TEST(Sockets, BusyRandomPortsAreRetriedThenGivenUp) {
  // The stack draws from the kernel's ephemeral range: in the host's
  // namespace other programs' connections hold (or linger on) drawn ports.
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
  kv_test::NetnsLab lab;
  const std::string ns = lab.Add("ports");
  ASSERT_FALSE(ns.empty());
  kv_test::ScopedNetns inside(ns);
  ASSERT_TRUE(inside.ok());
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    // The first three draws are taken: the fourth is used.
    std::vector<unsigned short> draws = Draws(4242, 100);
    std::vector<kv::UniqueFd> held;
    for (int i = 0; i < 3; ++i) held.push_back(Occupy(type, draws[static_cast<std::size_t>(i)]));
    // Draws() has moved rand() on by 100 values, so the seed is set again to restart the sequence.
    std::srand(4242);
    int fd = -1;
    unsigned short port = type == SOCK_DGRAM ? ILibGetDGramSocket(kLoopback, &fd)
                                             : ILibGetStreamSocket(kLoopback, 0, &fd);
    EXPECT_EQ(port, draws[3]);
    if (fd >= 0) close(fd);

    // All 100 draws taken: port 0, no descriptor, and no endless loop.
    for (std::size_t i = 3; i < draws.size(); ++i) held.push_back(Occupy(type, draws[i]));
    std::srand(4242);
    // Starting from a value other than -1 shows that the call itself resets the descriptor on
    // failure.
    fd = 7;
    port = type == SOCK_DGRAM ? ILibGetDGramSocket(kLoopback, &fd)
                              : ILibGetStreamSocket(kLoopback, 0, &fd);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(fd, -1);
  }
}

TEST(Sockets, AnAddressThatIsGoneFailsAtOnce) {
  // 198.18.0.77 is on no interface of this host: the bind fails with
  // EADDRNOTAVAIL, which no other port would cure.
  std::uint32_t gone = inet_addr("198.18.0.77");
  auto start = std::chrono::steady_clock::now();
  int fd = 7;
  EXPECT_EQ(ILibGetDGramSocket(gone, &fd), 0);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(ILibGetStreamSocket(gone, 0, &fd), 0);
  EXPECT_EQ(fd, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Sockets, FixedStreamPortAlreadyBoundGivesZero) {
  kv::UniqueFd holder(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = kLoopback;
  // sin_port is 0, so the kernel picks a free port, which BoundPort() then reads back.
  ASSERT_EQ(bind(holder.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
  ASSERT_EQ(listen(holder.Get(), 1), 0);
  unsigned short busy = BoundPort(holder.Get());

  int fd = -1;
  EXPECT_EQ(ILibGetStreamSocket(kLoopback, busy, &fd), 0);
  EXPECT_GE(fd, 0);  // left open for the caller
  if (fd >= 0) close(fd);

  holder.Reset();
  // The same call succeeds once the holder is gone, so the 0 above came from the busy port and not
  // from the arguments.
  EXPECT_EQ(ILibGetStreamSocket(kLoopback, busy, &fd), busy);
  if (fd >= 0) close(fd);
}

}  // namespace
