// kelvaro browsing the local source with remote keys: VIDEOS shows the
// device list, its "USB" row lists the USB folder, a folder of more entries
// than a page pages through, and going up comes back to the folder's row.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/process_runner.h"
#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kSelect = 22, kReturn = 24, kPageUp = 27, kPageDown = 28;
constexpr int kClips = 40;
// Screen regions (ImageMagick geometry): the file list's rows below the
// fifth, empty in a short folder, and the room right of the list under the
// focused entry's name, size and date.
constexpr const char* kLowerRows = "740x200+90+400";
constexpr const char* kBesideList = "360x300+870+295";

class KelvaroBrowse : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kClips; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/USB/Videos/Many Clips/Clip %02d.mp4", i);
      tree_.WriteFile(name, "x");
    }
    tree_.WriteFile("/USB/Videos/Trailer.mp4", "x");
    tree_.WriteFile("/USB/Music/tone.mp3", "x");
  }
  // The rows and focused row of the last list drawn, once a list is drawn
  // after `before` earlier draws.
  struct Drawn {
    int rows = -1, focus = -1;
  };
  Drawn ListDrawnAfter(size_t before) {
    std::vector<std::string> lines;
    EXPECT_TRUE(Eventually([&] {
      lines = TraceLines("gfxDrawList");
      return lines.size() > before;
    })) << run_->Output().substr(at_);
    Drawn d;
    if (lines.size() <= before) return d;
    WaitIdle();  // the pass that draws may draw more than once
    lines = TraceLines("gfxDrawList");
    d.rows = Field(lines.back(), "rows");
    d.focus = Field(lines.back(), "focus");
    return d;
  }
  static int Field(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 3);
  }
  // The USB status icon drawn last: "usb_logo.png" (no storage) or
  // "usb_logo_f2.png" (storage present).
  std::string UsbIconDrawn() {
    std::string icon;
    for (const std::string& line : TraceLines("gfxDrawBitmap")) {
      for (const char* file : {"/usb_logo.png\"", "/usb_logo_f2.png\""})
        if (line.find(file) != std::string::npos) icon = std::string(file + 1, std::strlen(file) - 2);
    }
    return icon;
  }
  // A copy of the screen as it is now.
  std::string ScreenCopy(const std::string& name) {
    Snapshot();
    const std::string copy = tree_.Path("/tmp/" + name + ".png");
    EXPECT_TRUE(kv::Run({"cp", tree_.Path("/tmp/screen.png"), copy}).status.Ok());
    return copy;
  }
  // Pixels of a region that differ between two screens.
  static double Differing(const std::string& a, const std::string& b, const std::string& region) {
    const std::string ca = a + ".crop.png", cb = b + ".crop.png";
    if (!kv::Run({"convert", a, "-crop", region, "+repage", ca}).status.Ok()) return -1;
    if (!kv::Run({"convert", b, "-crop", region, "+repage", cb}).status.Ok()) return -1;
    return Number({"compare", "-metric", "AE", ca, cb, "null:"});
  }
  static double Number(const std::vector<std::string>& argv) {
    kv::RunOptions o;
    o.captureFirstLine = true;
    o.stderrToStdout = true;
    const kv::RunResult r = kv::Run(argv, o);
    return r.firstLine.empty() ? -1 : std::atof(r.firstLine.c_str());
  }
  // Presses a key and answers the list drawn for it.
  Drawn Press(unsigned key, const std::string& text) {
    WaitIdle();
    const size_t before = TraceLines("gfxDrawList").size();
    Expect(key, text);
    return ListDrawnAfter(before);
  }
};

TEST_F(KelvaroBrowse, UsbRowListsTheFolderWhoseBigFolderPagesThroughAndGoUpComesBack) {
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
  // The device list: the home row, "USB" and the Samba row (no servers here).
  Drawn d = Press(kDown, "InterpretCommand(19)->(19)");
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.focus, 1);
  // The stick's folder is there: the status icon says storage is present.
  EXPECT_EQ(UsbIconDrawn(), "usb_logo_f2.png");
  Expect(kSelect, "GetSelectedListItemData() ID=8193,text=(USB)\n");
  Expect(0, "LIST_ACTIVATE_MAIN_COMMAND list type=4\n");
  Expect(0, "PLAY_DISC_COMMAND\nPlayDisc() MainSelectType=161\n");
  Expect(0, "DisplayPage() pageId=28\n");  // LocalFileListPage
  // "/USB/": the go-up row, Music, Videos.
  d = ListDrawnAfter(0);
  EXPECT_EQ(d.rows, 3);
  Press(kDown, "InterpretCommand(19)->(19)");
  d = Press(kDown, "InterpretCommand(19)->(19)");
  EXPECT_EQ(d.focus, 2);
  // Videos: the go-up row, Many Clips, Trailer.mp4.
  d = Press(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.focus, 0);
  Press(kDown, "InterpretCommand(19)->(19)");
  // Many Clips: the go-up row and 40 clips, more than one page.
  const Drawn first = Press(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  const int rows = kClips + 1;
  ASSERT_GT(first.rows, 1);
  ASSERT_LT(first.rows, rows);
  EXPECT_EQ(first.focus, 0);
  const std::string page1 = Snapshot();
  d = Press(kPageDown, "InterpretCommand(28)->(28)");
  EXPECT_EQ(d.rows, std::min(first.rows, rows - first.rows));
  EXPECT_EQ(d.focus, 0);
  const std::string page2 = Snapshot();
  EXPECT_FALSE(page1.empty());
  EXPECT_FALSE(page2.empty());
  EXPECT_NE(page1, page2);
  // On to the last page, which holds what is left.
  const int pages = (rows + first.rows - 1) / first.rows;
  for (int p = 2; p < pages; ++p) d = Press(kPageDown, "InterpretCommand(28)->(28)");
  EXPECT_EQ(d.rows, rows - (pages - 1) * first.rows);
  // The page keys wrap: past the last page comes the first, before the
  // first the last (as on a media server's list).
  d = Press(kPageDown, "InterpretCommand(28)->(28)");
  EXPECT_EQ(d.rows, first.rows);
  d = Press(kPageUp, "InterpretCommand(27)->(27)");
  EXPECT_EQ(d.rows, rows - (pages - 1) * first.rows);
  // RETURN goes up: Videos again, focused on Many Clips.
  d = Press(kReturn, "p_Handle_GOUP()\n");
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.focus, 1);
}

// The focused clip's preview sits beside the list, never over its rows,
// and a folder focused after going up clears it to the page underneath.
TEST_F(KelvaroBrowse, PreviewBesideTheListAndClearedOnLeaving) {
  const kv::RunResult made =
      kv::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=1:s=320x240", "-f",
               "mp4", tree_.Path("/USB/Videos/Bars.mp4")});
  ASSERT_TRUE(made.status.Ok()) << made.status.Describe();
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");
  Press(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "LIST_ACTIVATE_MAIN_COMMAND list type=4\n");
  Expect(0, "DisplayPage() pageId=28\n");
  Drawn d = ListDrawnAfter(0);
  ASSERT_EQ(d.rows, 3);  // "/USB/": the go-up row, Music, Videos
  const std::string before = ScreenCopy("before");
  Press(kDown, "InterpretCommand(19)->(19)");
  Press(kDown, "InterpretCommand(19)->(19)");
  // Videos: the go-up row, Bars.mp4, Many Clips, Trailer.mp4.
  d = Press(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  ASSERT_EQ(d.rows, 4);
  d = Press(kDown, "InterpretCommand(19)->(19)");
  ASSERT_EQ(d.focus, 1);
  const std::string shown = ScreenCopy("shown");
  EXPECT_EQ(Differing(before, shown, kLowerRows), 0) << "the preview covers rows of the list";
  EXPECT_GT(Differing(before, shown, kBesideList), 10000) << "no preview beside the list";
  // RETURN: "/USB/" again, focused on the Videos folder.
  d = Press(kReturn, "p_Handle_GOUP()\n");
  EXPECT_EQ(d.focus, 2);
  const std::string left = ScreenCopy("left");
  EXPECT_EQ(Differing(before, left, kLowerRows), 0) << "a box stays over the list";
  EXPECT_EQ(Differing(before, left, kBesideList), 0) << "the preview's place is not the page again";
}

// At the top of "/USB/" the go-up row and RETURN alike go back to the
// device list; neither plays anything (a clip lies at the top).
TEST_F(KelvaroBrowse, GoUpRowAndReturnAtTheTopLeaveForTheDeviceList) {
  tree_.WriteFile("/USB/Top.mp4", "x");
  Start();
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
  for (const unsigned key : {kSelect, kReturn}) {
    SCOPED_TRACE(key == kSelect ? "go-up row" : "RETURN");
    Press(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "LIST_ACTIVATE_MAIN_COMMAND list type=4\n");
    Expect(0, "DisplayPage() pageId=28\n");  // LocalFileListPage, focused on the go-up row
    ASSERT_EQ(ListDrawnAfter(0).focus, 0);
    const size_t from = at_;
    Expect(key, "p_Handle_GOUP()\n");
    Expect(0, "DisplayPage() pageId=3\n");
    WaitIdle();
    EXPECT_EQ(run_->Output().find("PlayFiles(", from), std::string::npos) << run_->Output().substr(from);
  }
  EXPECT_TRUE(tree_.Calls("test_rmfp").empty());
}

}  // namespace
