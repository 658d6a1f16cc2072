/*
 * Gives the UPnP tests real programs to talk to: it runs short tools to their end, ties background
 * peers to the life of an object and builds two linked network namespaces. A command is a list of
 * words, which NamespacePair can prefix so that it runs on one side before RunTool or Peer starts
 * it. HttpPeer adds two files: the port file tells when the script is ready and where it listens,
 * and the log is what its counting methods read. A failed setup shows in ok() or a false result,
 * which callers must check.
 */
#include "peer_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/process_runner.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not shipped with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace upnp_test {

bool HavePrograms(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // System tools such as ip often live in the sbin directories, which an ordinary user's PATH may
  // lack.
  dirs += ":/usr/sbin:/sbin";
  for (const std::string& n : names) {
    bool found = false;
    std::stringstream ss(dirs);
    std::string d;
    while (!found && std::getline(ss, d, ':')) {
      found = !d.empty() && access((d + "/" + n).c_str(), X_OK) == 0;
    }
    if (!found) return false;
  }
  return true;
}

// The tool's error output is thrown away, so a failure shows only as false.
bool RunTool(const std::vector<std::string>& argv, const std::string& outPath, int timeoutMs) {
  kv::RunOptions o;
  o.stdoutPath = outPath;
  o.stderrPath = "/dev/null";
  o.timeoutMs = timeoutMs;
  return kv::Run(argv, o).status.Ok();
}

// The names depend on the process id alone: parallel test processes stay apart, but a second pair
// in the same process would delete the first one's namespaces.
NamespacePair::NamespacePair()
    : server_("kvupnp" + std::to_string(getpid()) + "s"),
      client_("kvupnp" + std::to_string(getpid()) + "c") {
  // Clears leftovers of an earlier process with the same id. Usually there are none, so the result
  // is ignored.
  RunTool({"ip", "netns", "del", server_});
  RunTool({"ip", "netns", "del", client_});
  // The chain stops at the first failure, and its order matters: the namespaces must exist before
  // anything runs in them, and the veth pair before its ends get addresses.
  ok_ = RunTool({"ip", "netns", "add", server_}) && RunTool({"ip", "netns", "add", client_}) &&
        // IPv4 only: a link-local IPv6 address still in its duplicate
        // check makes some servers fail to bind at start.
        RunTool(InServer({"sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
                          "net.ipv6.conf.default.disable_ipv6=1"})) &&
        RunTool(InClient({"sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
                          "net.ipv6.conf.default.disable_ipv6=1"})) &&
        RunTool({"ip", "-n", server_, "link", "set", "lo", "up"}) &&
        RunTool({"ip", "-n", client_, "link", "set", "lo", "up"}) &&
        RunTool({"ip", "-n", server_, "link", "add", "kva", "type", "veth", "peer", "name", "kvb",
                 "netns", client_}) &&
        RunTool({"ip", "-n", server_, "addr", "add", "198.18.0.1/24", "dev", "kva"}) &&
        RunTool({"ip", "-n", client_, "addr", "add", "198.18.0.2/24", "dev", "kvb"}) &&
        RunTool({"ip", "-n", server_, "link", "set", "kva", "up"}) &&
        RunTool({"ip", "-n", client_, "link", "set", "kvb", "up"});
}

NamespacePair::~NamespacePair() {
  // The veth ends go with their namespaces, but a namespace lives on while a process runs in it,
  // so stop the peers first.
  RunTool({"ip", "netns", "del", server_});
  RunTool({"ip", "netns", "del", client_});
}

std::vector<std::string> NamespacePair::InServer(const std::vector<std::string>& argv) const {
  std::vector<std::string> out{"ip", "netns", "exec", server_};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::vector<std::string> NamespacePair::InClient(const std::vector<std::string>& argv) const {
  std::vector<std::string> out{"ip", "netns", "exec", client_};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

// With a watchdog of 60, "ip netns exec ns python3 x" becomes "ip netns exec ns timeout -k 5 60
// python3 x"; a command without that prefix gets timeout in front. Anything starting with "ip
// netns" is taken to have four prefix words, as InServer and InClient produce.
Peer::Peer(const std::vector<std::string>& argv, const std::string& logPath, int watchdogSeconds) {
  kv::RunOptions o;
  o.stdoutPath = logPath;
  o.stderrToStdout = true;
  std::vector<std::string> run;
  if (watchdogSeconds > 0) {
    run = {"timeout", "-k", "5", std::to_string(watchdogSeconds)};
    // After "ip netns exec <ns>", so the watchdog runs inside the namespace.
    std::size_t at = argv.size() >= 4 && argv[0] == "ip" && argv[1] == "netns" ? 4 : 0;
    run.insert(run.begin(), argv.begin(), argv.begin() + static_cast<long>(at));
    run.insert(run.end(), argv.begin() + static_cast<long>(at), argv.end());
  } else {
    run = argv;
  }
  pid_ = kv::Start(run, o);
}

void Peer::Stop() {
  // Resetting pid_ makes a second Stop, such as the destructor's, do nothing; otherwise it could
  // signal an id that now belongs to another process. Until then running() stays true, even if the
  // peer has ended by itself.
  if (pid_ > 0) kv::Stop(pid_, 3000, 5000);
  pid_ = -1;
}

Peer::~Peer() { Stop(); }

std::string PeerScript(const std::string& name) { return std::string(KV_UPNP_PEERS) + "/" + name; }

HttpPeer::HttpPeer(const std::string& dir, int ports, const std::vector<std::string>& extra,
                   const std::vector<std::string>& wrap, const std::string& bind)
    : log_(dir + "/http_peer.log") {
  const std::string portfile = dir + "/http_peer.ports";
  // A port file from an earlier run would end the wait below at once with old ports.
  std::remove(portfile.c_str());
  std::vector<std::string> argv = wrap;
  std::vector<std::string> py{"python3", PeerScript("http_peer.py"), "--bind", bind, "--ports",
                              std::to_string(ports), "--portfile", portfile, "--log", log_};
  argv.insert(argv.end(), py.begin(), py.end());
  argv.insert(argv.end(), extra.begin(), extra.end());
  peer_ = std::make_unique<Peer>(argv, dir + "/http_peer.out", 300);
  // Waits up to 400 times 25 ms, about 10 seconds. The first read that yields a number ends the
  // wait, so ports written later are not picked up; on a timeout the list stays empty and ok() is
  // false.
  for (int i = 0; i < 400 && ports_.empty(); ++i) {
    std::ifstream in(portfile);
    unsigned p = 0;
    while (in >> p) ports_.push_back(static_cast<unsigned short>(p));
    if (ports_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// Reads the file afresh on each call, so the result grows while the peer runs; a file that is not
// there yet gives an empty list.
std::vector<std::string> HttpPeer::Log() const {
  std::vector<std::string> out;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::vector<std::string> HttpPeer::Requests(unsigned short port) const {
  std::vector<std::string> out;
  // The space after the number keeps port 80 from matching a line of port 8080.
  const std::string prefix = std::to_string(port) + " ";
  for (const auto& l : Log()) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

int HttpPeer::Connections(unsigned short port) const {
  int n = 0;
  const std::string prefix = port ? "open " + std::to_string(port) + " " : "open ";
  for (const auto& l : Log()) n += l.rfind(prefix, 0) == 0;
  return n;
}

int HttpPeer::MaxOpen() const {
  int most = 0;
  for (const auto& l : Log()) {
    if (l.rfind("open ", 0) != 0) continue;
    // Skips "open " and reads three numbers: "open 8080 7 3" gives port 8080, connection 7 and 3
    // open at that moment.
    std::istringstream ss(l.substr(5));
    int port = 0, id = 0, open = 0;
    ss >> port >> id >> open;
    if (open > most) most = open;
  }
  return most;
}

bool MulticastInterfaceSelectable() {
  // Tries the option on a throwaway socket; nothing is sent.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  in_addr any{};
  any.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &any, sizeof(any)) == 0;
  close(fd);
  return ok;
}

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 mi = mallinfo2();
  // mallinfo2 counts blocks that came straight from mmap apart from the rest, so large allocations
  // would be missed without hblkhd.
  return mi.uordblks + mi.hblkhd;
#endif
}

}  // namespace upnp_test
