/*
 * Drives the ip tool to make namespaces, join them with veth pairs and delete them, and moves a
 * thread into one with setns. Add comes first, since Link, SetLinks and In work on the names it
 * returned; made_ lists what the destructor deletes, and links_ tells which device leads where. A
 * failing Add or Link clears ok_ and nothing sets it again, so a test can build its whole network
 * and check ok() once.
 */
#include "netns_lab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/process_runner.h"

namespace kv_test {

namespace {

const char kLabPrefix[] = "kvnet";

bool RunTool(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 30000;
  return kv::Run(argv, o).status.Ok();
}

std::vector<std::string> NamespaceList() {
  std::vector<std::string> out;
  if (DIR* d = opendir("/var/run/netns")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    }
    closedir(d);
  }
  return out;
}

// Namespaces of this harness whose process is gone: "kvnet<pid>-...".
void RemoveLeftovers() {
  for (const std::string& n : NamespaceList()) {
    if (n.rfind(kLabPrefix, 0) != 0) continue;
    // sizeof counts the closing NUL, hence the -1: "kvnet4321-0-a" is read from "4321-0-a" and
    // gives 4321. A name without digits gives 0 and is skipped, which also keeps kill() below from
    // addressing a process group.
    long pid = std::strtol(n.c_str() + sizeof(kLabPrefix) - 1, nullptr, 10);
    if (pid <= 0 || pid == getpid()) continue;
    // Signal 0 only asks whether the pid exists. ESRCH alone proves it gone; EPERM means a live
    // process of another user, whose namespace must stay.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    RunTool({"ip", "netns", "del", n});
  }
}

}  // namespace

NetnsLab::NetnsLab() : prefix_(kLabPrefix + std::to_string(getpid()) + "-") {
  // Keeps several labs of one process apart: pid 4321 gives "kvnet4321-0-", then "kvnet4321-1-".
  static int labs = 0;
  prefix_ += std::to_string(labs++) + "-";
  RemoveLeftovers();
}

NetnsLab::~NetnsLab() {
  // Deleting a namespace removes its veth ends and their peers.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) RunTool({"ip", "netns", "del", *it});
}

std::string NetnsLab::Add(const std::string& tag) {
  std::string name = prefix_ + tag;
  if (!RunTool({"ip", "netns", "add", name})) {
    ok_ = false;
    return "";
  }
  // Recorded before the setup commands, so a namespace whose setup fails is still deleted by the
  // destructor.
  made_.push_back(name);
  bool good = RunTool(In(name, {"sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
                                "net.ipv6.conf.default.disable_ipv6=1"})) &&
              RunTool({"ip", "-n", name, "link", "set", "lo", "up"});
  if (!good) ok_ = false;
  return good ? name : "";
}

bool NetnsLab::Link(const std::string& a, const std::string& addressA, const std::string& b,
                    const std::string& addressB) {
  auto inRange = [](const std::string& addr) {
    return addr.rfind("198.18.", 0) == 0 || addr.rfind("198.19.", 0) == 0;
  };
  if (!inRange(addressA) || !inRange(addressB)) return ok_ = false;
  int n = veths_++;
  std::string da = "kvl" + std::to_string(n) + "a";
  std::string db = "kvl" + std::to_string(n) + "b";
  // Worked out before the new ends enter links_. Only a namespace's first link gets the multicast
  // route, because a second "route add" of the same range would be refused and fail the link.
  bool firstA = true, firstB = true;
  for (const auto& l : links_) {
    firstA = firstA && l.ns != a;
    firstB = firstB && l.ns != b;
  }
  bool good = RunTool({"ip", "-n", a, "link", "add", da, "type", "veth", "peer", "name", db,
                       "netns", b}) &&
              RunTool({"ip", "-n", a, "addr", "add", addressA, "dev", da}) &&
              RunTool({"ip", "-n", b, "addr", "add", addressB, "dev", db}) &&
              RunTool({"ip", "-n", a, "link", "set", da, "up"}) &&
              RunTool({"ip", "-n", b, "link", "set", db, "up"});
  if (good && firstA) good = RunTool({"ip", "-n", a, "route", "add", "224.0.0.0/4", "dev", da});
  if (good && firstB) good = RunTool({"ip", "-n", b, "route", "add", "224.0.0.0/4", "dev", db});
  links_.push_back({a, da, b});
  links_.push_back({b, db, a});
  if (!good) ok_ = false;
  return good;
}

std::string NetnsLab::DeviceIn(const std::string& ns) const {
  for (const auto& l : links_) {
    if (l.ns == ns) return l.device;
  }
  return "";
}

bool NetnsLab::SetLinks(const std::string& ns, bool up, const std::string& toward) {
  bool good = true;
  for (const auto& l : links_) {
    if (l.ns != ns || (!toward.empty() && l.peer != toward)) continue;
    // RunTool stands left of &&, so after one failure the remaining links are still switched. With
    // no matching link the answer is true.
    good = RunTool({"ip", "-n", ns, "link", "set", l.device, up ? "up" : "down"}) && good;
  }
  return good;
}

std::vector<std::string> NetnsLab::In(const std::string& ns,
                                      const std::vector<std::string>& argv) const {
  std::vector<std::string> out{"ip", "netns", "exec", ns};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

ScopedNetns::ScopedNetns(const std::string& ns) {
  home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  int target = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  ok_ = home_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) close(target);
}

ScopedNetns::~ScopedNetns() {
  if (home_ < 0) return;
  // setns moves only the calling thread, so the object must end on the thread that made it.
  if (ok_) setns(home_, CLONE_NEWNET);
  close(home_);
}

}  // namespace kv_test
