// The shared library as a device program loads it: the program defines the
// VOD functions and the driver's ioctl (the stand-ins, exported), the
// library binds to them by name, and one whole session runs.
#include <link.h>

#include <cstring>
#include <string>

#include "child_capture.h"
#include "common/time_scale.h"
#include "private_net.h"
#include "sim/sim_core.h"
#include "sim/sim_ipfilter.h"
#include "sim/sim_vod.h"
#include "streamsource/filter_control.h"
#include "streamsource/stream_source.h"
#include "udp_session.h"
#include "vod_script.h"

#include <gtest/gtest.h>

namespace streamsource_test {
namespace {

// Runs one session against the loaded shared library: first the filter control with one stream
// added and removed, then a data source opened, read, paused, resumed and closed. The child
// collects each result as digits in one string, and the parent compares it whole after removing
// the device root.
char kNode[] = "/dev/ipfilter";

bool LibraryLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // A match on part of the path finds the library in whatever directory it was loaded from.
        if (std::strstr(info->dlpi_name, "libstreamsourcelib.so")) *static_cast<bool*>(data) = true;
        // Zero tells dl_iterate_phdr to go on to the next object.
        return 0;
      },
      &found);
  return found;
}

TEST(StreamsourceLoaded, WholeSessionThroughTheLoadersFunctions) {
  if (!PrivateNetworkAvailable()) GTEST_SKIP() << kNoPrivateNetwork;
  char dir[] = "/tmp/streamsource-root-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  ASSERT_EQ(mkdir((root + "/dev").c_str(), 0755), 0);
  ChildResult r = InChild([&](const Capture&) {
    setenv("DEVICE_ROOT", root.c_str(), 1);
    setenv("SIM_TIME_SCALE", "0.01", 1);
    // The scale is read again here because the variable was set after the program had started.
    kv::ReloadTimeScale();
    if (!EnterPrivateNetwork(true)) return std::string("no net");
    std::string notes = std::to_string(LibraryLoaded());
    sim_ipfilter_install(kNode);
    {
      REDEV_DTV::CFilterControl filter(kNode);
      filter.Init();
      filter.Start();
      char s[] = "239.1.2.3:5000";
      int added = filter.AddStream(s);
      bool held = sim_ipfilter_has_stream("239.1.2.3", 5000);
      int removed = filter.RemoveStream(s);
      notes += " " + std::to_string(added) + std::to_string(held) + std::to_string(removed);
      filter.Stop();
      // Five requests are expected: init, start, add, remove and stop. With started back at 0 this
      // gives "50".
      notes += " " + std::to_string(sim_ipfilter_request_count()) + std::to_string(sim_ipfilter_started());
    }
    sim_vod_reset();
    REDEV::CStreamSource object;
    REDEV::IDataSource* source = &object;
    REDEV::IDataSource::EDSResult res;
    void* h = source->Open(const_cast<char*>("udp://"), &res);
    notes += " " + std::to_string(h != nullptr) + std::to_string(res);
    // Sent after Open, since a UDP datagram to a port without a socket is lost.
    SendDatagram("127.0.0.1", 53500, "0123456789", 10);
    unsigned char buf[32];
    RMint32 n = source->Read(h, sizeof buf, buf, &res);
    notes += " " + std::to_string(n) + std::to_string(res);
    long long position = -1;
    object.GetPosition(&position, &res);
    object.Pause(&res);
    object.Resume(1, &res);
    // The position is 10, the bytes just read, followed by the result of Resume. The results of
    // GetPosition and Pause are overwritten in res and not checked.
    notes += " " + std::to_string(position) + std::to_string(res);
    source->Close(h);
    notes += " " + std::to_string(sim_vod_live_sessions()) + std::to_string(sim_vod_bad_handle_calls());
    return notes;
  });
  // The parent cleans up because the child wrote the node into a directory that the parent made.
  std::remove((root + "/dev/ipfilter").c_str());
  rmdir((root + "/dev").c_str());
  rmdir(root.c_str());
  EXPECT_EQ(r.notes, "1 111 50 10 100 100 00");
}

}  // namespace
}  // namespace streamsource_test
