// Group membership as the kernel shows it: AddStream joins on the link of
// the device's namespace, RemoveStream and the destructor leave, and every
// failing path gives the kernel's own text and leaves no descriptor open.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>

#include <string>

#include "lab_fixture.h"
#include "private_net.h"
#include "streamsource/filter_control.h"

namespace streamsource_test {
namespace {

char kNode[] = "/dev/ipfilter";
const char kGroup[] = "030201EF";  // 239.1.2.3 as /proc shows it

using MembershipTest = LabTest;
const std::string kBound = "mcast bind       - OK\n";

TEST_F(MembershipTest, JoinedOnTheLinkCountedPerPortAndLeftAgain) {
  const std::string ns = dev_, device = device_;
  ChildResult r = InChild([&](const Capture&) {
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_ipfilter_install(kNode);
    std::string seen;
    auto users = [&] { seen += std::to_string(IgmpUsers(device, kGroup)) + " "; };
    {
      REDEV_DTV::CFilterControl f(kNode);
      char a[] = "239.1.2.3:5000", b[] = "239.1.2.3:5002";
      users();
      f.AddStream(a);
      users();
      f.AddStream(b);
      users();
      f.RemoveStream(a);
      users();
      f.RemoveStream(b);
      users();
      f.AddStream(a);
      f.AddStream(b);
      users();
    }
    users();  // after the destructor
    return seen;
  });
  EXPECT_EQ(r.notes, "0 1 2 1 0 2 0 ");
}

// A driver that refuses the stream leaves the slot and its membership: the
// loader may still remove it.
TEST_F(MembershipTest, RefusedRequestKeepsSlotAndMembership) {
  const std::string ns = dev_, device = device_;
  ChildResult r = InChild([&](const Capture&) {
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_ipfilter_install(kNode);
    sim_fail_set("ipfilter:13=ENOSPC");
    REDEV_DTV::CFilterControl f(kNode);
    char a[] = "239.1.2.3:5000";
    int added = f.AddStream(a);
    int held = IgmpUsers(device, kGroup);
    sim_fail_set("");
    int removed = f.RemoveStream(a);  // the driver never had it: ENOENT
    return std::to_string(added) + " " + std::to_string(held) + " " + std::to_string(removed) + " " +
           std::to_string(IgmpUsers(device, kGroup));
  });
  EXPECT_EQ(r.notes, "-1 1 -1 0");
}

// Each row fails; the descriptors open before and after the call are the same.
struct JoinFailure {
  const char* name;
  bool bare;  // the namespace without a multicast route
  const char* stream;
  std::string err;
  unsigned holdPort = 0;  // bound first by a socket without SO_REUSEADDR
};

void PrintTo(const JoinFailure& j, std::ostream* os) { *os << j.name; }

class MembershipFailure : public LabTest, public ::testing::WithParamInterface<JoinFailure> {};

TEST_P(MembershipFailure, KernelTextAndNoDescriptorLeft) {
  const JoinFailure& jf = GetParam();
  const std::string ns = jf.bare ? bare_ : dev_;
  ChildResult r = InChild([&](const Capture& c) {
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_ipfilter_install(kNode);
    REDEV_DTV::CFilterControl f(kNode);
    if (jf.holdPort) {
      int held = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(jf.holdPort));
      if (bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::string("hold failed");
    }
    std::string text = jf.stream;
    int before = OpenDescriptors();
    c.Begin();
    int result = f.AddStream(&text[0]);
    return std::to_string(result) + " " + std::to_string(OpenDescriptors() - before) + " " +
           std::to_string(sim_ipfilter_request_count());
  });
  EXPECT_EQ(r.notes, "-1 0 0");
  EXPECT_EQ(r.err, "mcast socket     - OK\nmcast reuseaddr  - OK\n" + jf.err);
}

INSTANTIATE_TEST_SUITE_P(
    MembershipJoins, MembershipFailure,
    ::testing::Values(JoinFailure{"NoMulticastRoute", true, "239.1.2.3:5000", kBound + "mcast setsockopt: No such device\n"},
                      JoinFailure{"UnicastAddress", false, "198.18.0.2:5000", kBound + "mcast setsockopt: Invalid argument\n"},
                      JoinFailure{"PortHeldWithoutReuse", false, "239.1.2.3:5999", "mcast bind: Address already in use\n", 5999},
                      JoinFailure{"BadAddress", false, "239.1.2.x:5000", kBound + "\"239.1.2.x\" - invalid IP address.\n"}),
    [](const ::testing::TestParamInfo<JoinFailure>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace streamsource_test
