// kelvaro browsing a real media server with remote keys: minidlna in a
// namespace of its own appears on the device list, SELECT lists its root
// on the media-server file list, and a folder of it is entered and listed.
#include <string>

#include "key_session.h"
#include "minidlna_peer.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kSelect = 22;

class KelvaroServerBrowse : public kelvarotest::KeySession {
 protected:
  // The last list drawn once more than `before` lists were drawn: its rows.
  int RowsDrawnAfter(size_t before) {
    std::vector<std::string> lines;
    if (!Eventually([&] {
          lines = TraceLines("gfxDrawList");
          return lines.size() > before;
        }))
      return -1;
    WaitIdle();
    lines = TraceLines("gfxDrawList");
    const size_t at = lines.back().find("\"rows\":");
    return at == std::string::npos ? -1 : std::atoi(lines.back().c_str() + at + 7);
  }
};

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

}  // namespace
