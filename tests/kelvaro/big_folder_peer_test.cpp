// Media-server folders at the browse-entry pool's size: minidlna serving
// 9,848 clips in one folder pages to its last row; 10,050 clips are refused
// with the "too many" message before any Browse of the folder, and the list
// stays on its parent.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "server_browse_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;
using kelvarotest::KelvaroServerBrowse;
using kelvarotest::kDown;
using kelvarotest::kSelect;

constexpr int kTooManyClips = 10050;
constexpr int kPoolClips = 9848;
constexpr unsigned kPageUp = 27, kPageDown = 28;
constexpr const char* kPageAnswered = "RMupnpGetCurrentContainerContents() ok";

// A served folder "Big" of `count` links of one short clip (made in a
// moment), under the folder answered.
std::string ServedBigFolder(DeviceTree& tree, int count) {
  const std::string media = tree.Path("/tmp/served");
  EXPECT_TRUE(kelvarotest::RunQuiet({"mkdir", "-p", media + "/Big"}));
  const std::string clip = media + "/clip.mp4";
  EXPECT_TRUE(kelvarotest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p", clip}));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Big/c%05d.mp4", i);
    EXPECT_EQ(link(clip.c_str(), (media + name).c_str()), 0) << name;
  }
  return media;
}

// minidlna serving a "Big" folder of `clips`, scanned whole; kelvaro on the
// server's "Browse Folders" listing with the focus on "Big".
class KelvaroBigFolder : public KelvaroServerBrowse {
 protected:
  void ServeAndReachBig(const char* server, int clips) {
    const std::string media = ServedBigFolder(tree_, clips);
    ASSERT_FALSE(HasFailure());
    peer_.reset(new kelvarotest::MiniDlnaPeer(tree_, server, media));
    ASSERT_TRUE(peer_->ok());
    ASSERT_TRUE(Eventually([&] { return tree_.ReadFile("/tmp/minidlna.out").find("finished") != std::string::npos; },
                           240s))
        << tree_.ReadFile("/tmp/minidlna.out");
    Start({{"KV_TEST_NETNS", peer_->KelvaroNamespace()}});
    ASSERT_NE(run_->WaitFor(std::string("server: ") + server + " was ADDED", 60s), std::string::npos)
        << run_->Output();
    EXPECT_EQ(DeviceListRows(), kFixedDeviceRows + 1);
    EnterServer(server);
    Expect(kDown, "InterpretCommand(19)->(19)");  // "Browse Folders"
    const size_t pages = run_->Count("DisplayPage() pageId=30\n");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
    ASSERT_TRUE(Eventually([&] { return run_->Count("DisplayPage() pageId=30\n") > pages; }, 60s))
        << run_->Output().substr(at_);
    Expect(kDown, "InterpretCommand(19)->(19)");  // "Big"
    WaitIdle();
  }
  void TearDown() override {
    KelvaroServerBrowse::TearDown();
    peer_.reset();
  }
  std::unique_ptr<kelvarotest::MiniDlnaPeer> peer_;
};

TEST_F(KelvaroBigFolder, FolderOfTooManyChildrenIsRefusedOnItsParent) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  ServeAndReachBig("kvbig", kTooManyClips);
  if (HasFatalFailure()) return;
  // "Big" is announced with all its children.
  EXPECT_NE(tree_.ReadFile("/tmp/minidlna.out").find("childCount=\"" + std::to_string(kTooManyClips) + "\""),
            std::string::npos);
  const size_t pages = run_->Count("DisplayPage() pageId=30\n");
  const size_t served = tree_.ReadFile("/tmp/minidlna.out").size();
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  WaitIdle();
  // minidlna logs each Browse with the object asked for: "Big" is 64$0.
  EXPECT_EQ(tree_.ReadFile("/tmp/minidlna.out").find(" * ObjectID: 64$0\n", served), std::string::npos)
      << "no Browse of the folder";
  EXPECT_EQ(run_->Count("DisplayPage() pageId=30\n"), pages) << "the list stays on the parent";
}

TEST_F(KelvaroBigFolder, FolderThatFillsThePoolPagesToItsLastRow) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  ServeAndReachBig("kvpool", kPoolClips);
  if (HasFatalFailure()) return;
  size_t lists = TraceLines("gfxDrawList").size();
  const size_t answers = run_->Count(kPageAnswered);
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  const int perPage = RowsDrawnAfter(lists);
  ASSERT_GT(perPage, 1);
  // The folder comes in pages of 256 items while the first is shown: wait
  // for all of them.
  const size_t serverPages = (kPoolClips + 255) / 256;
  ASSERT_TRUE(Eventually([&] { return run_->Count(kPageAnswered) >= answers + serverPages; }, 120s))
      << run_->Output().substr(at_);
  WaitIdle();
  // The go-up row and every clip: the last page holds what is left.
  const int rows = kPoolClips + 1;
  const int lastPage = rows - (rows - 1) / perPage * perPage;
  lists = TraceLines("gfxDrawList").size();
  Expect(kPageUp, "InterpretCommand(27)->(27)");  // from the first page to the last
  EXPECT_EQ(RowsDrawnAfter(lists), lastPage) << run_->Output().substr(at_);
  lists = TraceLines("gfxDrawList").size();
  Expect(kPageDown, "InterpretCommand(28)->(28)");  // and on round to the first
  EXPECT_EQ(RowsDrawnAfter(lists), perPage);
}

}  // namespace
