#include "peer_support.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "common/process_runner.h"

namespace upnp_test {

bool HavePrograms(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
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

bool RunTool(const std::vector<std::string>& argv, const std::string& outPath, int timeoutMs) {
  kv::RunOptions o;
  o.stdoutPath = outPath;
  o.stderrPath = "/dev/null";
  o.timeoutMs = timeoutMs;
  return kv::Run(argv, o).status.Ok();
}

NamespacePair::NamespacePair()
    : server_("kvupnp" + std::to_string(getpid()) + "s"),
      client_("kvupnp" + std::to_string(getpid()) + "c") {
  RunTool({"ip", "netns", "del", server_});
  RunTool({"ip", "netns", "del", client_});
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

Peer::Peer(const std::vector<std::string>& argv, const std::string& logPath) {
  kv::RunOptions o;
  o.stdoutPath = logPath;
  o.stderrToStdout = true;
  pid_ = kv::Start(argv, o);
}

Peer::~Peer() {
  if (pid_ > 0) kv::Stop(pid_, 3000);
}

}  // namespace upnp_test
