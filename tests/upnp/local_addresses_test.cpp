// ILibGetLocalIPAddressList inside a network namespace made by the test,
// with a veth pair addressed from 198.18.0.0/15.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "upnp/ilib_sockets.h"

namespace {

// Builds throwaway network namespaces with the ip tool and checks which IPv4 addresses
// ILibGetLocalIPAddressList reports from inside them. Ip runs one command and tells whether it
// succeeded. A Namespace creates its name, removes it again in its destructor, and reads the
// address list through a helper thread that has entered it. The tests need root and a namespace
// that could be created, or else they skip; they then change links and compare the sorted lists.
bool Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 10000;
  return kv::Run(argv, o).status.Ok();
}

class Namespace {
 public:
  Namespace() : name_("kvupnp" + std::to_string(getpid())) {
    Ip({"netns", "del", name_});  // a leftover of an aborted run
    ok_ = Ip({"netns", "add", name_});
  }
  ~Namespace() {
    if (ok_) Ip({"netns", "del", name_});
  }
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  bool Do(std::vector<std::string> args) {
    // ip takes -n before its object, so the pair goes in front: {"link", "set", "lo", "up"} runs
    // as ip -n <name> link set lo up.
    args.insert(args.begin(), {"-n", name_});
    return Ip(args);
  }

  // The address list as seen from inside the namespace.
  std::vector<std::string> Addresses() {
    std::vector<std::string> out;
    // setns with CLONE_NEWNET moves just the calling thread, so a short-lived thread enters the
    // namespace and the test's own thread stays outside. The join completes `out` before it is
    // sorted.
    std::thread t([&] {
      int fd = open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
        out.push_back("setns failed");
        if (fd >= 0) close(fd);
        return;
      }
      close(fd);
      std::uint32_t* list = nullptr;
      int n = ILibGetLocalIPAddressList(&list);
      for (int i = 0; i < n; ++i) {
        in_addr a{};
        a.s_addr = list[i];
        out.push_back(inet_ntoa(a));
      }
      std::free(list);
    });
    t.join();
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string name_;
  bool ok_ = false;
};

TEST(LocalAddresses, OnlyInterfacesThatAreUpAndNotLoopback) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  Namespace ns;
  if (!ns.ok()) GTEST_SKIP() << "cannot create a network namespace here";
  ASSERT_TRUE(ns.Do({"link", "set", "lo", "up"}));
  ASSERT_TRUE(ns.Do({"link", "add", "kva", "type", "veth", "peer", "name", "kvb"}));
  ASSERT_TRUE(ns.Do({"addr", "add", "198.18.0.1/24", "dev", "kva"}));
  ASSERT_TRUE(ns.Do({"addr", "add", "198.19.0.1/24", "dev", "kvb"}));

  EXPECT_EQ(ns.Addresses(), std::vector<std::string>{}) << "both down, lo excluded";
  ASSERT_TRUE(ns.Do({"link", "set", "kva", "up"}));
  // The peer kvb is still down, so kva is set up but has no carrier; its address is expected all
  // the same.
  EXPECT_EQ(ns.Addresses(), (std::vector<std::string>{"198.18.0.1"}));
  ASSERT_TRUE(ns.Do({"link", "set", "kvb", "up"}));
  EXPECT_EQ(ns.Addresses(), (std::vector<std::string>{"198.18.0.1", "198.19.0.1"}));
  ASSERT_TRUE(ns.Do({"link", "set", "kva", "down"}));
  EXPECT_EQ(ns.Addresses(), (std::vector<std::string>{"198.19.0.1"}));
  // A 127.0.0.1 on an ordinary interface is still left out.
  ASSERT_TRUE(ns.Do({"addr", "add", "127.0.0.1/32", "dev", "kvb"}));
  EXPECT_EQ(ns.Addresses(), (std::vector<std::string>{"198.19.0.1"}));
}

TEST(LocalAddresses, MoreInterfacesThanSlotsAreCutAtSixteen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  Namespace ns;
  if (!ns.ok()) GTEST_SKIP() << "cannot create a network namespace here";
  for (int i = 0; i < 10; ++i) {
    std::string a = "kvx" + std::to_string(i);
    std::string b = "kvy" + std::to_string(i);
    ASSERT_TRUE(ns.Do({"link", "add", a, "type", "veth", "peer", "name", b}));
    ASSERT_TRUE(ns.Do({"addr", "add", "198.18." + std::to_string(i) + ".1/24", "dev", a}));
    ASSERT_TRUE(ns.Do({"addr", "add", "198.19." + std::to_string(i) + ".1/24", "dev", b}));
    ASSERT_TRUE(ns.Do({"link", "set", a, "up"}));
    ASSERT_TRUE(ns.Do({"link", "set", b, "up"}));
  }
  // Ten pairs with both ends up and addressed offer 20 addresses, so a size of 16 shows the cut.
  // Which 16 are kept is not checked.
  std::vector<std::string> got = ns.Addresses();
  EXPECT_EQ(got.size(), 16u);
}

}  // namespace
