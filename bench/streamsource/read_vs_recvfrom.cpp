// read_vs_recvfrom [MB] [ROUNDS]: the same multicast stream of 1316-byte
// datagrams to 239.1.2.3, received once by a plain recvfrom loop on a joined
// socket and once through CStreamSource::Read (64 KiB reads) over the UDP
// VOD sim joined to the same group. Rounds alternate; medians are printed
// with the ratio Read / recvfrom. A sender thread keeps at most a window of
// datagrams in flight, so none is dropped. Runs in a network namespace of
// its own: made with ip netns as root, else the program runs itself again
// under "unshare -rn".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "sim/sim_vod.h"
#include "streamsource/stream_source.h"

namespace {

constexpr std::size_t kDatagram = 1316;
// A 64 KiB Read ends after 49 datagrams (the room left is then smaller
// than one): sending a multiple of 49 lets the last Read end without a wait.
constexpr std::size_t kPerRead = 49;
constexpr unsigned long kReadSize = 65536;
constexpr unsigned kPort = 53500;
constexpr int kWantBuffer = 4 << 20;
constexpr std::size_t kTruesize = 2304;  // kernel accounting of one datagram on lo
const char kGroup[] = "239.1.2.3";
const char kInner[] = "KV_BENCH_STREAMSOURCE_INNER";

bool RunQuiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 20000;
  return kv::Run(argv, o).status.Ok();
}

bool PrepareLoopback() {
  return RunQuiet({"ip", "link", "set", "lo", "up"}) &&
         RunQuiet({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"});
}

struct Sender {
  std::size_t datagrams;
  std::size_t window;
  std::atomic<std::size_t> received{0};  // datagrams' worth of bytes taken
  void Run() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    inet_aton(kGroup, &to.sin_addr);
    std::vector<unsigned char> payload(kDatagram);
    for (std::size_t i = 0; i < datagrams; ++i) {
      while (i - received.load(std::memory_order_acquire) >= window) std::this_thread::yield();
      std::memcpy(payload.data(), &i, sizeof i);
      sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
  }
};

int JoinedSocket() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int size = kWantBuffer;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  ip_mreq m{};
  inet_aton(kGroup, &m.imr_multiaddr);
  if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) return -1;
  return fd;
}

// Datagrams the receive buffer holds, halved for safety.
std::size_t Window() {
  int fd = JoinedSocket();
  int size = 0;
  socklen_t len = sizeof size;
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len);
  close(fd);
  return std::max<std::size_t>(2 * kPerRead, static_cast<std::size_t>(size) / kTruesize / 2);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// MB/s of the plain loop, 0 on failure.
double PlainRound(std::size_t datagrams, std::size_t window) {
  int fd = JoinedSocket();
  if (fd < 0) return 0;
  Sender s{datagrams, window};
  std::vector<unsigned char> buf(kReadSize);
  auto t0 = std::chrono::steady_clock::now();
  std::thread t(&Sender::Run, &s);
  std::size_t bytes = 0;
  while (bytes < datagrams * kDatagram) {
    ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, nullptr, nullptr);
    if (n <= 0) break;
    bytes += static_cast<std::size_t>(n);
    // Progress reported as often as the Read round can: once per 64 KiB.
    if ((bytes / kDatagram) % kPerRead == 0) s.received.store(bytes / kDatagram, std::memory_order_release);
  }
  double secs = Seconds(t0);
  t.join();
  close(fd);
  return bytes == datagrams * kDatagram ? bytes / secs / 1e6 : 0;
}

double ReadRound(std::size_t datagrams, std::size_t window) {
  sim_vod_reset();
  // The library logs every Read on standard output.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(devnull, STDOUT_FILENO);
  close(devnull);
  double rate = 0;
  {
    REDEV::CStreamSource object;
    REDEV::IDataSource& source = object;
    std::string url = std::string("udp://") + kGroup;
    void* h = source.Open(&url[0], nullptr);
    if (h) {
      Sender s{datagrams, window};
      std::vector<unsigned char> buf(kReadSize);
      auto t0 = std::chrono::steady_clock::now();
      std::thread t(&Sender::Run, &s);
      std::size_t bytes = 0;
      while (bytes < datagrams * kDatagram) {
        RMint32 n = source.Read(h, kReadSize, buf.data(), nullptr);
        if (n <= 0) break;
        bytes += static_cast<std::size_t>(n);
        s.received.store(bytes / kDatagram, std::memory_order_release);
      }
      double secs = Seconds(t0);
      t.join();
      source.Close(h);
      if (bytes == datagrams * kDatagram) rate = bytes / secs / 1e6;
    }
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return rate;
}

double Median(const std::vector<double>& v) { return kv_bench::MedianOf(v); }

// Read at least 90 % of a plain recvfrom loop's rate.
constexpr double kGoal = 0.9;

int Bench(std::size_t megabytes, int rounds) {
  std::size_t datagrams = megabytes * 1000000 / kDatagram / kPerRead * kPerRead;
  std::size_t window = Window();
  std::vector<double> plain, read;
  for (int r = 0; r < rounds; ++r) {
    // Alternate which one goes first.
    if (r % 2 == 0) {
      plain.push_back(PlainRound(datagrams, window));
      read.push_back(ReadRound(datagrams, window));
    } else {
      read.push_back(ReadRound(datagrams, window));
      plain.push_back(PlainRound(datagrams, window));
    }
    if (plain.back() == 0 || read.back() == 0) {
      std::fprintf(stderr, "read_vs_recvfrom: round %d lost datagrams or failed\n", r + 1);
      return 1;
    }
  }
  double p = Median(plain), q = Median(read);
  std::printf("%zu datagrams of %zu bytes to %s, window %zu, %d rounds (medians)\n", datagrams, kDatagram,
              kGroup, window, rounds);
  std::printf("recvfrom loop:        %8.1f MB/s\n", p);
  std::printf("CStreamSource::Read:  %8.1f MB/s\n", q);
  kv_bench::Goals goals;
  goals.AtLeast("Read / recvfrom, medians", q / p, kGoal);
  return goals.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (megabytes == 0 || megabytes > 4096 || rounds < 1 || rounds > 99) {
    std::fprintf(stderr, "usage: %s [MB (1-4096)] [ROUNDS (1-99)]\n", argv[0]);
    return 2;
  }
  if (std::getenv(kInner)) return PrepareLoopback() ? Bench(megabytes, rounds) : 1;
  if (geteuid() != 0) {
    // A user and network namespace of its own.
    setenv(kInner, "1", 1);
    std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("-rn"), argv[0]};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    std::perror("read_vs_recvfrom: unshare");
    return 1;
  }
  std::string ns = "kvbench-streamsource-" + std::to_string(getpid());
  if (!RunQuiet({"ip", "netns", "add", ns})) {
    std::fprintf(stderr, "read_vs_recvfrom: ip netns add failed\n");
    return 1;
  }
  int rc = 1;
  int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && setns(fd, CLONE_NEWNET) == 0 && PrepareLoopback()) rc = Bench(megabytes, rounds);
  if (fd >= 0) close(fd);
  RunQuiet({"ip", "netns", "del", ns});
  return rc;
}
