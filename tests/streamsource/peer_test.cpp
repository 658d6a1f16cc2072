// socat as the sender: a datagram to the group reaches the membership
// socket AddStream holds, and a TS file sent in 1316-byte datagrams comes
// out of Read byte for byte.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/process_runner.h"
#include "common/time_scale.h"
#include "lab_fixture.h"
#include "sim/sim_vod.h"
#include "streamsource/filter_control.h"
#include "udp_session.h"

namespace streamsource_test {
namespace {

// The same path goes to the simulator's install call and to the CFilterControl constructor, so
// both must keep using this one array.
char kNode[] = "/dev/ipfilter";

// The command runs through "ip netns exec", so the sender's namespace is chosen per call, whatever
// namespace the caller is in. The arguments are passed as a vector without a shell, so socat
// addresses need no quoting.
bool RunSocat(const std::string& ns, const std::vector<std::string>& args, const std::string& stdinPath = "") {
  std::vector<std::string> argv{"ip", "netns", "exec", ns, "socat"};
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions o;
  o.stdinPath = stdinPath;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 30000;
  return kv::Run(argv, o).status.Ok();
}

using StreamsourcePeerTest = LabTest;

TEST_F(StreamsourcePeerTest, GroupDatagramQueuesOnTheMembershipSocket) {
  std::ofstream(root_ + "/payload") << "hello group\n";
  const std::string dev = dev_, net = net_;
  ChildResult r = InChild([&](const Capture&) {
    // A socket belongs to the namespace it was created in, so the switch has to come before
    // AddStream.
    kv_test::ScopedNetns in(dev);
    if (!in.ok()) return std::string("setns failed");
    sim_ipfilter_install(kNode);
    REDEV_DTV::CFilterControl f(kNode);
    char s[] = "239.1.2.3:5000";
    int added = f.AddStream(s);
    // Sampled before the sender starts: a 0 here ties a later non-empty queue to socat's datagram.
    long before = UdpReceiveQueue(5000);
    bool sent = RunSocat(net, {"-u", "-", "UDP4-DATAGRAM:239.1.2.3:5000"}, "/payload");
    long queued = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // socat's exit shows only that the datagram was sent, so arrival is polled every 20 ms for up
    // to 20 seconds.
    while ((queued = UdpReceiveQueue(5000)) == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::to_string(added) + " " + std::to_string(before) + " " + std::to_string(sent) + " " +
           std::to_string(queued > 0);
  });
  EXPECT_EQ(r.notes, "1 0 1 1");
}

TEST_F(StreamsourcePeerTest, TransportStreamFromSocatReadsBackWhole) {
  const std::string clip = std::string(STREAMSOURCE_FIXTURES) + "/clip.ts";
  std::ifstream in(clip, std::ios::binary);
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing clip would read as an empty vector; ReadAll would then return at once and the
  // comparison would pass on nothing.
  ASSERT_GT(file.size(), 10000u);
  const std::string dev = dev_;
  ChildResult r = InChild([&](const Capture&) {
    setenv("SIM_TIME_SCALE", "0.01", 1);
    kv::ReloadTimeScale();
    kv_test::ScopedNetns ns(dev);
    if (!ns.ok()) return std::string("setns failed");
    sim_vod_reset();
    // Holding 53500 pushes the port search on to 53501, the port socat sends to below.
    int held = HoldPort(53500);
    REDEV::CStreamSource object;
    REDEV::IDataSource& s = object;
    void* h = s.Open(const_cast<char*>("udp://"), nullptr);
    // The whole clip fits the data socket's receive buffer: nothing is dropped.
    bool sent = RunSocat(dev, {"-u", "-b1316", "FILE:" + clip, "UDP4-SENDTO:127.0.0.1:53501"});
    RMint32 last = 0;
    std::vector<unsigned char> got = ReadAll(s, file.size(), &last);
    // The empty datagram marks the end of the stream, and it follows ReadAll so that the end
    // cannot cut into the clip's bytes. The next Read is then expected to answer 0.
    SendDatagram("127.0.0.1", 53501, "", 0);
    unsigned char tail[16];
    RMint32 end = s.Read(nullptr, sizeof tail, tail, nullptr);
    s.Close(nullptr);
    close(held);
    return std::to_string(h != nullptr) + " " + std::to_string(sent) + " " + std::to_string(got.size()) + " " +
           std::to_string(got == file) + " " + std::to_string(end);
  });
  EXPECT_EQ(r.notes, "1 1 " + std::to_string(file.size()) + " 1 0");
}

}  // namespace
}  // namespace streamsource_test
