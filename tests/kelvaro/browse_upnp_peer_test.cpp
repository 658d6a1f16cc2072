// kelvaro browsing a real media server with remote keys: minidlna in a
// namespace of its own appears on the device list, SELECT lists its root
// on the media-server file list, a folder of it is entered and listed, and
// a clip of it plays from the server's URL; a server that starts or stops
// while kelvaro runs joins or leaves the device list.
#include <regex>
#include <string>

#include "server_browse_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

using kelvarotest::KelvaroServerBrowse;
using kelvarotest::kDown;
using kelvarotest::kSelect;
using kelvarotest::kUp;
using kelvarotest::kVideos;

TEST_F(KelvaroServerBrowse, ServerRowListsItsRootAndAFolderOfIt) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string media = tree_.Path("/tmp/served");
  ASSERT_TRUE(kelvarotest::RunQuiet({"mkdir", "-p", media + "/Trips"}));
  ASSERT_TRUE(kelvarotest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p",
                                     media + "/Trips/trip.mp4"}));
  ASSERT_TRUE(kelvarotest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=1", media + "/tone.mp3"}));
  kelvarotest::MiniDlnaPeer peer(tree_, "kvpeer", media);
  ASSERT_TRUE(peer.ok());
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
  // Found before or after the main page.
  ASSERT_NE(run_->WaitFor("server: kvpeer was ADDED", 60s), std::string::npos) << run_->Output();
  WaitIdle();
  size_t before = TraceLines("gfxDrawList").size();
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
  // The home row, "USB", the Samba row, then the server.
  EXPECT_EQ(RowsDrawnAfter(before), 4);
  for (int i = 0; i < 3; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
  WaitIdle();
  before = TraceLines("gfxDrawList").size();
  Expect(kSelect, "GetSelectedListItemData() ID=8193,text=(kvpeer)\n");
  Expect(0, "ACTIVATE_MEDIA_SERVER_COMMAND\n");
  Expect(0, "ActivateMediaServer() kvpeer\n");
  Expect(0, "BrowseMediaServer() set server=(kvpeer)\n");
  Expect(0, "DisplayPage() pageId=30\n", 60s);  // DLNAServerFileList
  // The go-up row and the server's root containers.
  EXPECT_GT(RowsDrawnAfter(before), 1);
  // The first folder of the root: its own listing replaces the root's.
  Expect(kDown, "InterpretCommand(19)->(19)");
  WaitIdle();
  before = TraceLines("gfxDrawList").size();
  const size_t pages = run_->Count("DisplayPage() pageId=30\n");
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  ASSERT_TRUE(Eventually([&] { return run_->Count("DisplayPage() pageId=30\n") > pages; }, 60s))
      << run_->Output().substr(at_);
  // The go-up row and what the folder holds (here at least "Trips").
  EXPECT_GE(RowsDrawnAfter(before), 2);
}

// SELECT on a clip of the server: the external player gets the server's URL
// of that clip as one argument.
TEST_F(KelvaroServerBrowse, ServerClipPlaysFromItsUrl) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  kelvarotest::MiniDlnaPeer peer(tree_, "kvpeer", ServedClips());
  ASSERT_TRUE(peer.ok());
  tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=600000\n");  // plays on through the test
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
  ASSERT_NE(run_->WaitFor("server: kvpeer was ADDED", 60s), std::string::npos) << run_->Output();
  EXPECT_EQ(DeviceListRows(), kFixedDeviceRows + 1);
  EnterServer("kvpeer");
  EnterServedFolder();
  if (HasFatalFailure()) return;
  // The go-up row, "Trips", then the clip.
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kDown, "InterpretCommand(19)->(19)");
  // The row activates by its URL.
  Expect(kSelect, "PlayFiles(" + std::string(kServerMedia));
  Expect(0, "------------notify() STATE_PLAY\n", 60s);
  ASSERT_TRUE(Eventually([&] { return ServerUrlPlays() == 1; }, 30s))
      << tree_.ReadFile("/tmp/firmware-calls.log") << run_->Output().substr(at_);
  // One argument: the clip's URL, quoted whole.
  const std::regex oneArgument(" 'http://198\\.18\\.5\\.1:8200/MediaItems/[0-9]+\\.mp4'( |$)");
  size_t whole = 0;
  for (const std::string& line : tree_.Calls("test_rmfp.mkv")) whole += std::regex_search(line, oneArgument) ? 1 : 0;
  EXPECT_EQ(whole, 1u) << tree_.ReadFile("/tmp/firmware-calls.log");
}

// A server started after kelvaro joins the device list; stopped, it leaves.
TEST_F(KelvaroServerBrowse, ServerStartedLaterJoinsTheListAndLeavesWhenStopped) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  kelvarotest::MiniDlnaPeer peer(tree_, "kvlate", ServedClips(), false);
  ASSERT_TRUE(peer.ok());
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
  EXPECT_EQ(DeviceListRows(), kFixedDeviceRows);
  WaitIdle();
  size_t before = TraceLines("gfxDrawList").size();
  ASSERT_TRUE(peer.StartServer());
  ASSERT_NE(run_->WaitFor("server: kvlate was ADDED", 60s, at_), std::string::npos) << run_->Output().substr(at_);
  EXPECT_TRUE(Eventually([&] { return RowsDrawnAfter(before) == kFixedDeviceRows + 1; }, 30s));
  WaitIdle();
  before = TraceLines("gfxDrawList").size();
  peer.StopServer();
  ASSERT_NE(run_->WaitFor("server: kvlate was REMOVED", 60s, at_), std::string::npos) << run_->Output().substr(at_);
  EXPECT_TRUE(Eventually([&] { return RowsDrawnAfter(before) == kFixedDeviceRows; }, 30s));
}

// The server being listed stops: kelvaro reports it and goes to the main
// page; the device list is built again without it.
TEST_F(KelvaroServerBrowse, ServerStoppedWhileListedRebuildsTheDeviceList) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  kelvarotest::MiniDlnaPeer peer(tree_, "kvpeer", ServedClips());
  ASSERT_TRUE(peer.ok());
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
  ASSERT_NE(run_->WaitFor("server: kvpeer was ADDED", 60s), std::string::npos) << run_->Output();
  EXPECT_EQ(DeviceListRows(), kFixedDeviceRows + 1);
  EnterServer("kvpeer");
  WaitIdle();
  peer.StopServer();
  Expect(0, "server: kvpeer was REMOVED", 60s);
  Expect(0, "UPNP_SERVER_DOWN\n", 60s);
  Expect(0, "DisplayPage() pageId=0\n");
  // The report's box holds the focus unless the main loop drew over it
  // meanwhile: UP confirms it, or moves the main page's focus.
  Expect(kUp, "InterpretCommand(");
  EXPECT_EQ(DeviceListRows(), kFixedDeviceRows);
}

}  // namespace
