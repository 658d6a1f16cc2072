// Asynchronous stream sockets and listening sockets on a running chain,
// over socketpairs and loopback TCP.
#include "upnp/async_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "chain_runner.h"
#include "common/fd.h"
#include "upnp/async_server_socket.h"
#include "upnp/ilib_lifetime.h"

namespace {

using upnp_test::ChainRunner;
using upnp_test::WaitFor;

// What a socket's callbacks saw; written on the chain thread, read under
// upnp_mutex.
struct Record {
  std::string received;             // bytes consumed
  std::vector<std::string> offers;  // what each OnData call offered
  std::vector<int> connects;
  int disconnects = 0;
  int sendOks = 0;
  int interrupts = 0;
  int reallocations = 0;
  std::thread::id callbackThread;
  // Behaviour of the consumer.
  int consumeAtMost = 1 << 30;
  bool pauseOnData = false;
  // 0 switches this off, so a zero byte in the data cannot trigger it.
  char disconnectOn = 0;
};

Record* RecordOf(void* user) { return static_cast<Record*>(user); }

// Moving *begin tells the socket how much was consumed; what lies between it and end is offered
// again later. The whole offer is recorded before anything is taken, so a test can tell repeated
// bytes from new ones.
void OnData(AsyncSocketModule* s, char* buffer, int* begin, int end, ILibAsyncSocket_OnInterrupt*,
            void** user, int* paused) {
  Record* r = RecordOf(*user);
  r->offers.emplace_back(buffer + *begin, buffer + end);
  int take = end - *begin;
  if (take > r->consumeAtMost) take = r->consumeAtMost;
  for (int i = 0; i < take; ++i) {
    char c = buffer[*begin];
    r->received += c;
    ++*begin;
    if (r->disconnectOn && c == r->disconnectOn) {
      // The disconnect gives up the socket's buffer, so the function returns without touching it
      // again.
      ILibAsyncSocket_Disconnect(s);
      return;
    }
  }
  if (r->pauseOnData) *paused = 1;
}

// In these tests connected is -1 for an established connection and 0 for a failed one. The thread
// is noted so that a test can check that the callback did not run inside its own call.
void OnConnect(AsyncSocketModule*, int connected, void* user) {
  RecordOf(user)->connects.push_back(connected);
  RecordOf(user)->callbackThread = std::this_thread::get_id();
}
void OnDisconnect(AsyncSocketModule*, void* user) { ++RecordOf(user)->disconnects; }
void OnSendOK(AsyncSocketModule*, void* user) { ++RecordOf(user)->sendOks; }
void OnInterrupt(AsyncSocketModule*, void* user) { ++RecordOf(user)->interrupts; }
void OnMoved(AsyncSocketModule*, void* user, std::intptr_t) { ++RecordOf(user)->reallocations; }

// Atomic because the test reads the counts without taking the lock.
std::atomic<int> g_traceOut{0};
std::atomic<int> g_traceBack{0};
void CountTrace(const char* line) {
  if (std::strcmp(line, "\t-> send") == 0) ++g_traceOut;
  if (std::strcmp(line, "\t<- send") == 0) ++g_traceBack;
}

// Stops at want bytes, at end of file, on a read error or after ms milliseconds. It may return
// more than want, since each read takes what is there, and a short result is left for the caller's
// comparison to catch.
std::string ReadFor(int fd, std::size_t want, int ms) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// The port in the address stays 0, so the kernel picks a free one, and getsockname tells which.
// That keeps tests from colliding on a fixed number.
kv::UniqueFd Listener(unsigned short* port) {
  kv::UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  listen(s.Get(), 16);
  socklen_t len = sizeof(sa);
  getsockname(s.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return s;
}

std::uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// One socket on a chain, adopting one end of a socketpair.
class PairedSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ILibAsyncSocket_Trace = CountTrace;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // Small buffers on both ends, so that a large send cannot go out in one piece and has to be
    // queued.
    int small = 4096;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    peer.Reset(fds[1]);
    // The other end goes to the socket module, which is handed the descriptor by address; the test
    // does not close it.
    int mine = fds[0];
    runner = std::make_unique<ChainRunner>([&](ILibChain* chain) {
      socket_ = ILibCreateAsyncSocketModule(chain, 64, OnData, OnConnect, OnDisconnect, OnSendOK);
      ILibAsyncSocket_SetReAllocateNotificationCallback(socket_, OnMoved);
      ILibAsyncSocket_UseThisSocket(socket_, &mine, OnInterrupt, &rec);
    });
    ASSERT_TRUE(runner->ok());
  }
  // The trace hook is global, so it is taken out again before another test creates its sockets.
  void TearDown() override { ILibAsyncSocket_Trace = nullptr; }

  // The send runs under the lock because the chain thread works on the same socket.
  int Send(char* data, int length, int ownership) {
    int r = -1;
    runner->Locked([&] { r = ILibAsyncSocket_Send(socket_, data, length, ownership); });
    return r;
  }

  Record rec;
  kv::UniqueFd peer;
  AsyncSocketModule* socket_ = nullptr;
  // Declared last and so destroyed first: the chain ends while rec, which its callbacks write to,
  // still exists.
  std::unique_ptr<ChainRunner> runner;
};

TEST_F(PairedSocket, PartialSendsAreQueuedCopiedTracedAndReportedOnce) {
  g_traceOut = g_traceBack = 0;
  std::string big(1 << 20, 'x');
  // The pattern repeats every 26 bytes, which does not divide a power of two, so a lost or swapped
  // block would show up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::vector<char> mine(big.begin(), big.end());
  EXPECT_EQ(Send(mine.data(), static_cast<int>(mine.size()), CopyIfQueued), SendQueued);
  std::fill(mine.begin(), mine.end(), '!');  // the socket holds its own copy
  char tail[] = "END";
  // The second send must line up behind the first even if the kernel has room again by now, or the
  // bytes would arrive out of order.
  EXPECT_EQ(Send(tail, 3, CopyIfQueued), SendQueued);
  EXPECT_EQ(Send(tail, 0, CallerKeeps), SendQueued) << "empty send behind queued data";
  std::string got = ReadFor(peer.Get(), big.size() + 3, 20000);
  EXPECT_EQ(got, big + "END");
  // One OnSendOK for the three queued sends: it reports that the queue has drained, not that a
  // single send has finished.
  ASSERT_TRUE(WaitFor([&] { return rec.sendOks == 1; }));
  runner->Locked([&] {
    EXPECT_EQ(ILibAsyncSocket_GetPendingBytesToSend(socket_), 0);
    EXPECT_EQ(ILibAsyncSocket_GetTotalBytesSent(socket_), static_cast<int>(big.size()) + 3);
  });
  EXPECT_GT(g_traceOut.load(), 0);
  // Each send that was announced in the trace must also have been reported as returned.
  EXPECT_EQ(g_traceOut.load(), g_traceBack.load());
  char empty[1];
  EXPECT_EQ(Send(empty, 0, CallerKeeps), SendComplete) << "empty send on an empty queue";
  // Allocated with malloc because FreeAfterSend hands the block over to the socket. The test must
  // not use or free it after the call.
  auto* owned = static_cast<char*>(std::malloc(5));
  std::memcpy(owned, "owned", 5);
  EXPECT_EQ(Send(owned, 5, FreeAfterSend), SendComplete);  // freed by the socket (ASan)
  EXPECT_EQ(ReadFor(peer.Get(), 5, 2000), "owned");
}

TEST_F(PairedSocket, ConsumerThatConsumesNothingSeesTheBytesAgainAndTheBufferGrows) {
  // From now on OnData leaves *begin alone, so the bytes stay in the socket's buffer.
  runner->Locked([&] { rec.consumeAtMost = 0; });
  ASSERT_EQ(write(peer.Get(), "abc", 3), 3);
  // Waiting for the first offer keeps the two writes apart; otherwise both could arrive in a
  // single read and nothing would be offered twice.
  ASSERT_TRUE(WaitFor([&] { return !rec.offers.empty(); }));
  ASSERT_EQ(write(peer.Get(), "defg", 4), 4);
  ASSERT_TRUE(WaitFor([&] { return !rec.offers.empty() && rec.offers.back() == "abcdefg"; }));
  runner->Locked([&] {
    char* buffer = nullptr;
    // Set to -1, so that the 0 and 7 below can only come from the call.
    int begin = -1, end = -1;
    ILibAsyncSocket_GetBuffer(socket_, &buffer, &begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 7);
    EXPECT_GE(socket_->BufferSize - end, 1024) << "at least 1 KiB free behind the data";
    EXPECT_GE(rec.reallocations, 0);
    rec.consumeAtMost = 1 << 30;
  });
  ASSERT_EQ(write(peer.Get(), "h", 1), 1);
  // The seven kept bytes come out ahead of the new one, with none lost or doubled.
  ASSERT_TRUE(WaitFor([&] { return rec.received == "abcdefgh"; }));
}

TEST_F(PairedSocket, PausedSocketReadsNothingUntilResumedButStillSends) {
  runner->Locked([&] { rec.pauseOnData = true; });
  ASSERT_EQ(write(peer.Get(), "one", 3), 3);
  ASSERT_TRUE(WaitFor([&] { return rec.received == "one"; }));
  // Clearing the flag does not resume the socket. It only keeps the next OnData from pausing it
  // again once Resume has been called.
  runner->Locked([&] { rec.pauseOnData = false; });
  ASSERT_EQ(write(peer.Get(), "two", 3), 3);
  std::string big(200000, 'q');
  EXPECT_EQ(Send(big.data(), static_cast<int>(big.size()), CopyIfQueued), SendQueued);
  EXPECT_EQ(ReadFor(peer.Get(), big.size(), 10000).size(), big.size()) << "sends go on";
  // Gives a socket that wrongly goes on reading time to deliver "two" before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  runner->Locked([&] {
    EXPECT_EQ(rec.received, "one");
    // Still the single offer from before the pause: the second write was not even shown to the
    // consumer.
    EXPECT_EQ(rec.offers.size(), 1u);
    ILibAsyncSocket_Resume(socket_);
  });
  ASSERT_TRUE(WaitFor([&] { return rec.received == "onetwo"; }));
}

TEST_F(PairedSocket, DisconnectInsideOnDataEndsThePass) {
  runner->Locked([&] {
    // Each OnData call takes one byte, so the disconnect comes in the third call with "cdef" still
    // in the buffer.
    rec.consumeAtMost = 1;
    rec.disconnectOn = 'X';
  });
  ASSERT_EQ(write(peer.Get(), "abXcdef", 7), 7);
  ASSERT_TRUE(WaitFor([&] { return rec.disconnects == 1; }));
  // Time for a further offer or a second disconnect to turn up, if there were one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runner->Locked([&] {
    EXPECT_EQ(rec.received, "abX") << "no stale bytes after the close";
    EXPECT_EQ(ILibAsyncSocket_IsFree(socket_), 1);
    EXPECT_EQ(rec.disconnects, 1);
  });
}

TEST_F(PairedSocket, PeerCloseFreesTheSocketAndItsBuffer) {
  peer.Reset();
  ASSERT_TRUE(WaitFor([&] { return rec.disconnects == 1; }));
  runner->Locked([&] {
    EXPECT_EQ(ILibAsyncSocket_IsFree(socket_), 1);
    // Starts as a non-null value, so the null check below proves that the call wrote to it. The
    // two positions are not wanted here and may be passed as null.
    char* buffer = reinterpret_cast<char*>(1);
    ILibAsyncSocket_GetBuffer(socket_, &buffer, nullptr, nullptr);
    EXPECT_EQ(buffer, nullptr);
    char data[] = "late";
    // A free socket refuses data. With FreeAfterSend the block is released even so, so the caller
    // must not free it after a failure either.
    EXPECT_EQ(ILibAsyncSocket_Send(socket_, data, 4, CallerKeeps), SendFailed);
    auto* owned = static_cast<char*>(std::malloc(4));
    EXPECT_EQ(ILibAsyncSocket_Send(socket_, owned, 4, FreeAfterSend), SendFailed);  // freed
  });
}

// A connection still open when the chain ends is reported through OnInterrupt in place of
// OnDisconnect, so clean-up tied to only one of them would miss a case.
TEST_F(PairedSocket, DestroyingTheChainWhileConnectedInterruptsOnly) {
  runner->Stop();
  EXPECT_EQ(rec.interrupts, 1);
  EXPECT_EQ(rec.disconnects, 0);
}

TEST_F(PairedSocket, AlreadyConnectedToWritesOnlyWhatIsAskedFor) {
  runner->Locked([&] {
    void* user = nullptr;
    // Address and port are passed as null because only the user pointer is wanted, the one given
    // to ILibAsyncSocket_UseThisSocket.
    kq_ILibAsyncSocket_Already_ConnectedTo(socket_, nullptr, nullptr, &user);
    EXPECT_EQ(user, &rec);
  });
}

// Outgoing connections on loopback.
class Connecting : public ::testing::Test {
 protected:
  void Start() {
    runner = std::make_unique<ChainRunner>([&](ILibChain* chain) {
      socket_ = ILibCreateAsyncSocketModule(chain, 256, OnData, OnConnect, OnDisconnect, OnSendOK);
    });
    ASSERT_TRUE(runner->ok());
  }
  // Only starts the connection. The outcome comes later through OnConnect, so callers wait for an
  // entry in rec.connects.
  void ConnectTo(unsigned short port) {
    runner->Locked(
        [&] { ILibAsyncSocket_ConnectTo(socket_, 0, Loopback(), port, OnInterrupt, &rec); });
  }
  int Send(char* data, int length, int ownership) {
    int r = -1;
    runner->Locked([&] { r = ILibAsyncSocket_Send(socket_, data, length, ownership); });
    return r;
  }
  Record rec;
  AsyncSocketModule* socket_ = nullptr;
  std::unique_ptr<ChainRunner> runner;
};

TEST_F(Connecting, RefusedConnectGivesExactlyOneFailure) {
  Start();
  unsigned short port = 0;
  { kv::UniqueFd closed = Listener(&port); }  // nothing listens there now
  ConnectTo(port);
  ASSERT_TRUE(WaitFor([&] { return !rec.connects.empty(); }));
  // Leaves time for a second callback, which the comparison with a single 0 would then catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  runner->Locked([&] {
    EXPECT_EQ(rec.connects, std::vector<int>{0});
    EXPECT_EQ(rec.disconnects, 0);
    EXPECT_EQ(ILibAsyncSocket_IsFree(socket_), 1);
  });
}

// Whether the connection's segments go out as they are written: a request
// is a header and a body, and with Nagle's algorithm the body would wait for
// the header's ACK, which a kept-alive server delays by some 40 ms.
bool SegmentsGoOutAtOnce(AsyncSocketModule* s) {
  int on = 0;
  socklen_t length = sizeof on;
  // A failed query counts as no, so the check cannot pass without an answer from the kernel.
  return getsockopt(s->Socket, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

TEST_F(Connecting, SuccessfulConnectThenReuseForASecondConnection) {
  Start();
  unsigned short port = 0;
  kv::UniqueFd listener = Listener(&port);
  ConnectTo(port);
  kv::UniqueFd first(accept(listener.Get(), nullptr, nullptr));
  ASSERT_TRUE(WaitFor([&] { return rec.connects == std::vector<int>{-1}; }));
  runner->Locked([&] {
    EXPECT_EQ(ILibAsyncSocket_GetLocalInterface(socket_), Loopback());
    EXPECT_TRUE(SegmentsGoOutAtOnce(socket_));
    ILibAsyncSocket_Disconnect(socket_);
  });
  // Checked without waiting: OnDisconnect has run by the time ILibAsyncSocket_Disconnect returns.
  EXPECT_EQ(rec.disconnects, 1);
  // The same module takes a new connection as soon as the old one has gone.
  ConnectTo(port);
  kv::UniqueFd second(accept(listener.Get(), nullptr, nullptr));
  ASSERT_TRUE(WaitFor([&] { return rec.connects == std::vector<int>{-1, -1}; }));
  // TCP_NODELAY belongs to a single descriptor, so it has to be set again for the second
  // connection.
  runner->Locked([&] { EXPECT_TRUE(SegmentsGoOutAtOnce(socket_)); });
  ASSERT_EQ(write(second.Get(), "hi", 2), 2);
  ASSERT_TRUE(WaitFor([&] { return rec.received == "hi"; }));
}

// Every descriptor below FD_SETSIZE taken, the limit raised just past it;
// both undone when it goes, also after a failed assertion.
class SelectRangeFull {
 public:
  SelectRangeFull() {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit raised = old_;
    raised.rlim_cur = kLimit;
    // An unprivileged process can raise the soft limit only as far as the hard one. If that is too
    // low nothing is opened, and ok() tells the test to skip.
    raised_ = old_.rlim_max >= kLimit && setrlimit(RLIMIT_NOFILE, &raised) == 0;
    if (!raised_) return;
    for (;;) {
      int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      // open returns the lowest free number, so the first one at or past FD_SETSIZE shows that the
      // range below is full. It is closed again and is not part of the fillers.
      if (fd >= FD_SETSIZE) {
        close(fd);
        break;
      }
      fillers_.push_back(fd);
    }
  }
  ~SelectRangeFull() {
    Free();
    if (raised_) setrlimit(RLIMIT_NOFILE, &old_);
  }
  // A copy would close the same descriptors a second time.
  SelectRangeFull(const SelectRangeFull&) = delete;
  SelectRangeFull& operator=(const SelectRangeFull&) = delete;

  bool ok() const { return raised_ && !fillers_.empty(); }
  // Frees the highest one (the next descriptor made takes it).
  void FreeOne() {
    // The numbers were handed out in rising order, so the last one is the highest.
    close(fillers_.back());
    fillers_.pop_back();
  }
  // Empties the list as well, so the destructor can call it again after a test has done so.
  void Free() {
    for (int fd : fillers_) close(fd);
    fillers_.clear();
  }

 private:
  // The few numbers past FD_SETSIZE are needed: with the limit at FD_SETSIZE itself, creating the
  // socket would fail before its number could be out of range.
  static constexpr rlim_t kLimit = FD_SETSIZE + 16;
  rlimit old_{};
  bool raised_ = false;
  std::vector<int> fillers_;
};

TEST_F(Connecting, DescriptorBeyondSelectRangeFailsFromTheChainThread) {
  Start();  // the chain runs (its wake pipe is open) before the range fills
  SelectRangeFull full;
  if (!full.ok()) GTEST_SKIP() << "cannot raise the descriptor limit";
  unsigned short port = 0;
  full.FreeOne();  // room for the listener only
  // The listener takes the one free number, so the socket made for the connection gets one that
  // select cannot handle.
  kv::UniqueFd listener = Listener(&port);
  ConnectTo(port);
  ASSERT_TRUE(WaitFor([&] { return !rec.connects.empty(); }));
  // Given back before the checks, so that the rest of the test can open descriptors in the normal
  // range again.
  full.Free();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runner->Locked([&] {
    EXPECT_EQ(rec.connects, std::vector<int>{0});
    // The failure must not be reported from inside ConnectTo, where the caller holds the lock and
    // may not expect its callback yet.
    EXPECT_NE(rec.callbackThread, std::this_thread::get_id());
  });
  runner->Stop();
}

TEST_F(Connecting, PeerResetWhileSendingIsAFailureNotASignal) {
  Start();
  unsigned short port = 0;
  kv::UniqueFd listener = Listener(&port);
  ConnectTo(port);
  kv::UniqueFd accepted(accept(listener.Get(), nullptr, nullptr));
  ASSERT_TRUE(WaitFor([&] { return rec.connects == std::vector<int>{-1}; }));
  // Lingering switched on with a time of 0 makes the close send a reset in place of the normal end
  // of the stream.
  linger l{1, 0};
  setsockopt(accepted.Get(), SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  accepted.Reset();  // RST
  std::string chunk(65536, 'z');
  int last = SendQueued;
  // The first sends may still be accepted or queued before the reset is noticed, so the loop goes
  // on until one fails or 200 have been tried. A SIGPIPE on the way would end the whole test
  // program.
  for (int i = 0; i < 200 && last != SendFailed; ++i) {
    last = Send(chunk.data(), static_cast<int>(chunk.size()), CopyIfQueued);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(WaitFor([&] { return rec.disconnects == 1; }));
  runner->Locked([&] { EXPECT_EQ(ILibAsyncSocket_IsFree(socket_), 1); });
}

TEST(AsyncSocketDeferred, ADisconnectScheduledForOneConnectionSparesTheNext) {
  upnp_test::InitStackLocks();
  // The chain is not started yet, so no other thread runs the timers and the test decides when the
  // scheduled disconnect is looked at.
  ILibChain* chain = ILibCreateChain();
  Record rec;
  AsyncSocketModule* s =
      ILibCreateAsyncSocketModule(chain, 256, OnData, OnConnect, OnDisconnect, OnSendOK);
  int first[2], second[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, first), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, second), 0);
  int mine = first[0];
  ASSERT_EQ(ILibAsyncSocket_UseThisSocket(s, &mine, OnInterrupt, &rec), 0);
  // With the other end closed the next send fails at once.
  close(first[1]);
  char data[] = "x";
  EXPECT_EQ(ILibAsyncSocket_Send(s, data, 1, CallerKeeps), SendFailed) << "EPIPE";
  ASSERT_NE(s->LifeTime->Entries, nullptr) << "a disconnect is scheduled";
  // The slot is taken for a new connection before that disconnect runs.
  mine = second[0];
  ASSERT_EQ(ILibAsyncSocket_UseThisSocket(s, &mine, OnInterrupt, &rec), 0);
  // Runs the timers by hand. The entry made for the first connection must not touch the second
  // one, although both use the same module.
  ILibLifeTime_Check(s->LifeTime, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ILibAsyncSocket_IsFree(s), 0) << "the new connection is left alone";
  EXPECT_EQ(s->Socket, second[0]);
  EXPECT_EQ(rec.disconnects, 0);
  close(second[1]);
  // Stopped before it is started, so ILibStartChain comes back on this thread after winding down.
  // The second connection is then interrupted once, even though its other end is closed already.
  ILibStopChain(chain);
  ILibStartChain(chain);
  EXPECT_EQ(rec.interrupts, 1);
}

// Listening sockets.
struct ServerRecord {
  std::vector<AsyncSocketModule*> connected;
  int disconnects = 0;
  int interrupts = 0;
  std::string received;
};

// Stores the server's tag as the user pointer of this connection, which is how the callbacks below
// find the record.
void SrvConnect(AsyncServerSocketModule* m, AsyncSocketModule* c, void** user) {
  auto* r = static_cast<ServerRecord*>(ILibAsyncServerSocket_GetTag(m));
  r->connected.push_back(c);
  *user = r;
}
void SrvDisconnect(AsyncServerSocketModule*, AsyncSocketModule*, void* user) {
  ++static_cast<ServerRecord*>(user)->disconnects;
}
void SrvInterrupt(AsyncServerSocketModule*, AsyncSocketModule*, void* user) {
  ++static_cast<ServerRecord*>(user)->interrupts;
}
void SrvReceive(AsyncServerSocketModule*, AsyncSocketModule*, char* buffer, int* begin, int end,
                ILibAsyncServerSocket_InterruptCallback*, void** user, int*) {
  // Takes the whole offer and then moves *begin to end, so nothing is offered twice.
  static_cast<ServerRecord*>(*user)->received.append(buffer + *begin, buffer + end);
  *begin = end;
}

kv::UniqueFd Dial(unsigned short port) {
  kv::UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = Loopback();
  sa.sin_port = htons(port);
  // The kernel completes a loopback connection from the listen queue, so this returns even when
  // the server has no slot free.
  connect(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  return s;
}

TEST(ListeningSocket, SixClientsOnFiveSlotsAndEachConnectionFreedOnce) {
  // Declared before the runner and so destroyed after it, because the callbacks write to it until
  // the chain has ended.
  ServerRecord rec;
  AsyncServerSocketModule* server = nullptr;
  auto runner = std::make_unique<ChainRunner>([&](ILibChain* chain) {
    server = ILibCreateAsyncServerSocketModule(chain, 5, 0, 512, SrvConnect, SrvDisconnect,
                                               SrvReceive, SrvInterrupt, nullptr);
    // Set along with the creation, since SrvConnect reads the tag for each client that comes in.
    ILibAsyncServerSocket_SetTag(server, &rec);
  });
  ASSERT_TRUE(runner->ok());
  unsigned short port = ILibAsyncServerSocket_GetPortNumber(server);
  ASSERT_NE(port, 0);
  std::vector<kv::UniqueFd> clients;
  for (int i = 0; i < 6; ++i) clients.push_back(Dial(port));
  ASSERT_TRUE(WaitFor([&] { return rec.connected.size() == 5; }));
  // Time for the sixth client to be taken in by mistake before the count is checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  runner->Locked([&] { EXPECT_EQ(rec.connected.size(), 5u) << "the sixth waits"; });
  ASSERT_EQ(write(clients[0].Get(), "a", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return rec.received == "a"; }));
  // Closing the first client frees its slot, and the waiting sixth one is accepted without
  // dialling again.
  clients[0].Reset();
  ASSERT_TRUE(WaitFor([&] { return rec.connected.size() == 6; }));
  EXPECT_EQ(rec.disconnects, 1);
  // A byte from the sixth client shows that its connection really is served, not just counted.
  ASSERT_EQ(write(clients[5].Get(), "f", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return rec.received == "af"; }));
  runner->Stop();
  // Six connections were accepted and one has already ended with a disconnect, which leaves 6 - 1
  // = 5.
  EXPECT_EQ(rec.interrupts, 5) << "the open connections are interrupted at the end";
}

}  // namespace
