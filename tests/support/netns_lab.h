// Network namespaces for tests that need a network of their own.
#pragma once

#include <string>
#include <vector>

namespace kv_test {

// Network namespaces joined by veth pairs, made by the test and deleted with
// everything in them when the object goes (also when a test fails). Names
// carry the pid; leftovers of a run that died are removed at the start.
// Addresses are from 198.18.0.0/15 only; each namespace has lo up, IPv6 off
// and a multicast route on its first link.
class NetnsLab {
 public:
  NetnsLab();
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  // A new namespace; answers its full name, "" on failure.
  std::string Add(const std::string& tag);
  // A veth pair between two namespaces, "198.18.x.y/24" addresses.
  bool Link(const std::string& a, const std::string& addressA, const std::string& b,
            const std::string& addressB);
  // The first link device made in a namespace ("" when none).
  std::string DeviceIn(const std::string& ns) const;
  // Brings a namespace's links down or up again; with `toward`, only its
  // links to that namespace.
  bool SetLinks(const std::string& ns, bool up, const std::string& toward = "");
  std::vector<std::string> In(const std::string& ns, const std::vector<std::string>& argv) const;
  bool ok() const { return ok_; }

 private:
  std::string prefix_;
  std::vector<std::string> made_;
  struct LinkEnd {
    std::string ns, device, peer;  // peer: the namespace at the other end
  };
  std::vector<LinkEnd> links_;
  int veths_ = 0;
  bool ok_ = true;
};

// The calling thread inside a namespace of a NetnsLab until the object goes
// (setns with CLONE_NEWNET: works under qemu-user too). Sockets made in it
// stay in it; /proc/thread-self/net shows its tables.
class ScopedNetns {
 public:
  explicit ScopedNetns(const std::string& ns);
  ~ScopedNetns();
  ScopedNetns(const ScopedNetns&) = delete;
  ScopedNetns& operator=(const ScopedNetns&) = delete;
  bool ok() const { return ok_; }

 private:
  int home_ = -1;
  bool ok_ = false;
};

}  // namespace kv_test
