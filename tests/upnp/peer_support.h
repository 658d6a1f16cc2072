// Starting and stopping real peers for the UPnP stack's tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace upnp_test {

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
  Peer(const std::vector<std::string>& argv, const std::string& logPath);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace upnp_test
