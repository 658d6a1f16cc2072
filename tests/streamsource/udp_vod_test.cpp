// CStreamSource over the UDP VOD sim in the lab's namespace: a real port
// search, datagrams split over reads without loss, the end of the stream,
// and a stalled sender ending through the time-out (time-scaled).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "lab_fixture.h"
#include "common/time_scale.h"
#include "sim/sim_vod.h"
#include "udp_session.h"
#include "vod_script.h"

namespace streamsource_test {
namespace {

// No group follows the scheme, so these cases send plain unicast datagrams to the loopback
// address.
char kUdpUrl[] = "udp://";

using UdpVodTest = LabTest;

// The expected notes read: opened, bytes equal, 0 at the end of the stream, no session left. The
// log must also show that the second port was the one taken.
TEST_F(UdpVodTest, TakenPortIsSkippedAndDatagramsArriveWhole) {
  const std::string ns = dev_;
  ChildResult r = InChild([&](const Capture& c) {
    setenv("SIM_TIME_SCALE", "0.01", 1);
    kv::ReloadTimeScale();
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_vod_reset();
    // Has to be bound before Open and stay bound, since the occupied port is what makes the search
    // move to 53501.
    int held = HoldPort(53500);
    REDEV::CStreamSource object;
    REDEV::IDataSource& s = object;
    c.Begin();
    void* h = s.Open(kUdpUrl, nullptr);
    // Three datagrams of 1316 bytes, then the end of the stream.
    std::vector<unsigned char> sent(3 * 1316);
    // The i * 7 part alone repeats every 256 bytes. Adding i >> 9 shifts the values every 512
    // bytes, so byte 0 is 0 and byte 512 is 1, and data from the wrong block is noticed.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    // Sent only after Open, when the port is bound; the datagrams then wait in the socket's buffer
    // until ReadAll starts.
    for (int d = 0; d < 3; ++d) SendDatagram("127.0.0.1", 53501, sent.data() + d * 1316, 1316);
    RMint32 last = 0;
    // ReadAll's first request is for a single byte, so the other 1315 bytes of that datagram have
    // to be kept for the following Reads.
    std::vector<unsigned char> got = ReadAll(s, sent.size(), &last);
    // Sent after ReadAll because an end of stream met in the middle of a Read discards the bytes
    // that Read has gathered.
    SendDatagram("127.0.0.1", 53501, "", 0);
    // The comparison with the sent bytes comes later, so this Read must also leave the contents of
    // got unchanged.
    RMint32 end = s.Read(nullptr, 100, got.data(), nullptr);
    s.Close(nullptr);
    close(held);
    return std::to_string(h != nullptr) + " " + std::to_string(got == sent) + " " + std::to_string(end) +
           " " + std::to_string(sim_vod_live_sessions());
  });
  EXPECT_EQ(r.notes, "1 1 0 0");
  EXPECT_NE(Normalised(r.out).find(L("Open", "Found a free data port:53501 after 2 tries\n")), std::string::npos)
      << r.out;
  EXPECT_NE(Normalised(r.out).find(L("Read", "reading from RTSP DATA SOCKET  EOS detected")), std::string::npos);
}

// Here the ports are free but setup fails on the first two, so the search settles on 53502 at the
// third try. The live count of 0 covers the two abandoned sessions as well as the one closed.
TEST_F(UdpVodTest, InjectedSetupFailureMovesToTheNextPort) {
  const std::string ns = dev_;
  ChildResult r = InChild([&](const Capture& c) {
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_vod_reset();
    sim_fail_set("RMVODSetup:53500,RMVODSetup:53501");
    REDEV::CStreamSource object;
    c.Begin();
    void* h = static_cast<REDEV::IDataSource&>(object).Open(kUdpUrl, nullptr);
    object.Close(nullptr);
    sim_fail_set("");
    return std::to_string(h != nullptr) + " " + std::to_string(sim_vod_live_sessions());
  });
  EXPECT_EQ(r.notes, "1 0");
  EXPECT_NE(Normalised(r.out).find(L("Open", "Found a free data port:53502 after 3 tries\n")), std::string::npos)
      << r.out;
}

// "udp://<group>": the data socket joins the group on the link, and the
// close leaves it again.
TEST_F(UdpVodTest, GroupUrlJoinsOnTheLinkUntilClosed) {
  const std::string ns = dev_, device = device_;
  ChildResult r = InChild([&](const Capture&) {
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_vod_reset();
    REDEV::CStreamSource object;
    REDEV::IDataSource& s = object;
    std::string before = std::to_string(IgmpUsers(device, "030201EF"));
    void* h = s.Open(const_cast<char*>("udp://239.1.2.3"), nullptr);
    std::string open = std::to_string(IgmpUsers(device, "030201EF"));
    s.Close(nullptr);
    return std::to_string(h != nullptr) + " " + before + open + std::to_string(IgmpUsers(device, "030201EF"));
  });
  EXPECT_EQ(r.notes, "1 010");
}

TEST_F(UdpVodTest, StalledSenderEndsThroughTheBound) {
  const std::string ns = dev_;
  ChildResult r = InChild([&](const Capture& c) {
    // Set in the child before the reload so that the new scale is the one picked up. At 0.01 the
    // ten time-outs of each Read take a hundredth of their normal length.
    setenv("SIM_TIME_SCALE", "0.01", 1);
    kv::ReloadTimeScale();
    kv_test::ScopedNetns in(ns);
    if (!in.ok()) return std::string("setns failed");
    sim_vod_reset();
    REDEV::CStreamSource object;
    REDEV::IDataSource& s = object;
    s.Open(kUdpUrl, nullptr);
    // One datagram, then nothing: each Read waits ten (scaled) time-outs;
    // the first returns the datagram, the second fails.
    SendDatagram("127.0.0.1", 53500, "abcdef", 6);
    unsigned char buf[64];
    c.Begin();
    REDEV::IDataSource::EDSResult r1, r2;
    RMint32 a = s.Read(nullptr, sizeof buf, buf, &r1);
    // Taken after the first Read, so only the Read that finds no data is timed.
    auto t0 = std::chrono::steady_clock::now();
    RMint32 b = s.Read(nullptr, sizeof buf, buf, &r2);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.Close(nullptr);
    // The 60-second limit is deliberately wide: it proves that the wait ends, not how long it
    // should last.
    return std::to_string(a) + " " + std::to_string(r1) + " " + std::to_string(b) + " " + std::to_string(r2) +
           " " + std::to_string(waited < 60);
  });
  EXPECT_EQ(r.notes, "6 0 -1 4 1");
}

}  // namespace
}  // namespace streamsource_test
