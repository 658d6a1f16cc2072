// Starting and stopping real peers for the UPnP stack's tests.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/netns_lab.h"

namespace upnp_test {

using kv_test::NetnsLab;

// True when every program is found on PATH.
bool HavePrograms(const std::vector<std::string>& names);

// Runs a program to its end with output to `outPath` ("" keeps it).
bool RunTool(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null",
             int timeoutMs = 30000);

// Two network namespaces joined by a veth pair: the server side has
// 198.18.0.1, the client side 198.18.0.2. Removed on destruction.
class NamespacePair {
 public:
  NamespacePair();
  ~NamespacePair();
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;
  bool ok() const { return ok_; }
  std::vector<std::string> InServer(const std::vector<std::string>& argv) const;
  std::vector<std::string> InClient(const std::vector<std::string>& argv) const;

 private:
  std::string server_;
  std::string client_;
  bool ok_ = false;
};

// A background peer started by the test and stopped when the object goes.
class Peer {
 public:
  // `watchdogSeconds` > 0 runs the peer under timeout(1), so it ends even
  // when the test process dies.
  Peer(const std::vector<std::string>& argv, const std::string& logPath, int watchdogSeconds = 0);
  // Stops it now (SIGTERM, then SIGKILL after the grace time).
  void Stop();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// python3 peers/http_peer.py serving `ports` ports, started through the
// runner (inside a namespace when `wrap` is "ip netns exec <ns>").
class HttpPeer {
 public:
  HttpPeer(const std::string& dir, int ports, const std::vector<std::string>& extra = {},
           const std::vector<std::string>& wrap = {}, const std::string& bind = "127.0.0.1");
  bool ok() const { return !ports_.empty(); }
  const std::vector<unsigned short>& ports() const { return ports_; }
  unsigned short port(std::size_t i = 0) const { return ports_.at(i); }
  std::vector<std::string> Log() const;
  // Lines "<port> <connection> <method> <path>" of the log, for one port.
  std::vector<std::string> Requests(unsigned short port) const;
  // Connections accepted on `port` (0: all), and the most open at once.
  int Connections(unsigned short port = 0) const;
  int MaxOpen() const;

 private:
  std::string log_;
  std::unique_ptr<Peer> peer_;
  std::vector<unsigned short> ports_;
};

// Whether IP_MULTICAST_IF can be set here. qemu-user 7.2 answers
// ENOPROTOOPT to it, so under the emulator no M-SEARCH leaves; the SSDP
// search tests skip with that reason.
bool MulticastInterfaceSelectable();
constexpr const char* kNoMulticastIf =
    "IP_MULTICAST_IF is not available (qemu-user 7.2 does not emulate it), so no M-SEARCH can "
    "be sent";

// Path of a script under tests/upnp/peers.
std::string PeerScript(const std::string& name);

// Bytes the allocator has handed out and not got back (ASan's count in
// sanitized builds, mallinfo2 otherwise).
std::size_t HeapInUse();

}  // namespace upnp_test
