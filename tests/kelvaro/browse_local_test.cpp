// kelvaro browsing the local source with remote keys: VIDEOS shows the
// device list, its "USB" row lists the USB folder, a folder of more entries
// than a page pages through, and going up comes back to the folder's row.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kSelect = 22, kReturn = 24, kPageUp = 27, kPageDown = 28;
constexpr int kClips = 40;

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

}  // namespace
