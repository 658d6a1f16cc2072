// A media-server folder of more children than the browse-entry pool holds:
// minidlna serving 10,050 clips in one folder; SELECT on it is refused with
// the "too many" message before any Browse of it, and the list stays on its
// parent.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "server_browse_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;
using kelvarotest::KelvaroServerBrowse;
using kelvarotest::kDown;
using kelvarotest::kSelect;

constexpr int kTooManyClips = 10050;

TEST_F(KelvaroServerBrowse, FolderOfTooManyChildrenIsRefusedOnItsParent) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string media = tree_.Path("/tmp/served");
  ASSERT_TRUE(kelvarotest::RunQuiet({"mkdir", "-p", media + "/Big"}));
  const std::string clip = media + "/clip.mp4";
  ASSERT_TRUE(kelvarotest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p", clip}));
  // Links of one clip: the folder is made in a moment.
  for (int i = 0; i < kTooManyClips; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Big/c%05d.mp4", i);
    ASSERT_EQ(link(clip.c_str(), (media + name).c_str()), 0) << name;
  }
  kelvarotest::MiniDlnaPeer peer(tree_, "kvbig", media);
  ASSERT_TRUE(peer.ok());
  // The folder is listed whole once the server's scan is done.
  ASSERT_TRUE(Eventually([&] { return tree_.ReadFile("/tmp/minidlna.out").find("finished") != std::string::npos; },
                         240s))
      << tree_.ReadFile("/tmp/minidlna.out");
  Start({{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
  ASSERT_NE(run_->WaitFor("server: kvbig was ADDED", 60s), std::string::npos) << run_->Output();
  EXPECT_EQ(DeviceListRows(), kFixedDeviceRows + 1);
  EnterServer("kvbig");
  Expect(kDown, "InterpretCommand(19)->(19)");  // "Browse Folders"
  size_t pages = run_->Count("DisplayPage() pageId=30\n");
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  ASSERT_TRUE(Eventually([&] { return run_->Count("DisplayPage() pageId=30\n") > pages; }, 60s))
      << run_->Output().substr(at_);
  // The go-up row, then "Big", announced with all its children.
  EXPECT_NE(tree_.ReadFile("/tmp/minidlna.out").find("childCount=\"" + std::to_string(kTooManyClips) + "\""),
            std::string::npos);
  Expect(kDown, "InterpretCommand(19)->(19)");
  WaitIdle();
  pages = run_->Count("DisplayPage() pageId=30\n");
  const size_t served = tree_.ReadFile("/tmp/minidlna.out").size();
  Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  WaitIdle();
  // minidlna logs each Browse with the object asked for: "Big" is 64$0.
  EXPECT_EQ(tree_.ReadFile("/tmp/minidlna.out").find(" * ObjectID: 64$0\n", served), std::string::npos)
      << "no Browse of the folder";
  EXPECT_EQ(run_->Count("DisplayPage() pageId=30\n"), pages) << "the list stays on the parent";
}

}  // namespace
