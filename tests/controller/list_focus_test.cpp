// Where the file list's focus is after the shown folder is read again and
// after a file that played ends by itself: on the same entry (its
// neighbour when it is gone) and on the entry that played.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "rmremote.h"

namespace controllertest {
namespace {

namespace fs = std::filesystem;

constexpr RMuint32 kMusicCommand = 11;

class ListFocus : public UsbFolderTest {
 protected:
  // The name of the lit row ("..": the go-up row), or "(none)" when the
  // list is not drawn focused.
  std::string Lit(RMkelvaroGui& gui) {
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    guiListType list;
    if (nav->GetList(nav->m_currentPage, &list) != RM_OK) return "(no list)";
    if (!list.part.focused || nav->m_currentObject != list.id) return "(none)";
    const typeIsoListData& s = nav->m_isoList;
    const RMuint32 row = RMuint32(s.currentPage) * s.rowsPerPage + list.part.focusRow;
    if (row >= s.numRows) return "(past the rows)";
    if (row == 0 && s.hasGoUpRow) return "..";
    return nav->m_isoData.entries[s.isDataIndex[row]].name;
  }
  // DOWN until the lit row is `name`.
  void Focus(RMkelvaroGui& gui, const std::string& name) {
    for (int i = 0; i < 40 && Lit(gui) != name; ++i) Quiet([&] { gui.SendKey(RM_HW_DOWN); });
    ASSERT_EQ(Lit(gui), name);
  }
  // The shown folder read again, as a change of its contents is shown.
  void ReadAgain(RMkelvaroGui& gui) {
    Quiet([&] {
      gui.t_UpdateList();
      gui.ShowPage(gui.Navigation()->m_currentPage);
    });
  }
};

TEST_F(ListFocus, ReadAgainKeepsTheFocusedEntry) {
  RMkelvaroGui& gui = ListUsb({"a.mp4", "b.mp4", "c.mp4"});
  Focus(gui, "b.mp4");
  tree_.Write("/USB/0.mp4", "x");
  ReadAgain(gui);
  EXPECT_EQ(Lit(gui), "b.mp4") << "a file added before it";
  fs::remove(tree_.Host("/USB/b.mp4"));
  ReadAgain(gui);
  EXPECT_EQ(Lit(gui), "c.mp4") << "the focused file gone";
  fs::remove(tree_.Host("/USB/c.mp4"));
  ReadAgain(gui);
  EXPECT_EQ(Lit(gui), "a.mp4") << "the last file gone";
}

TEST_F(ListFocus, ReadAgainKeepsTheFocusOnALaterPage) {
  std::vector<std::string> clips;
  for (int i = 10; i < 40; ++i) clips.push_back("clip" + std::to_string(i) + ".mp4");
  RMkelvaroGui& gui = ListUsb(clips);
  Focus(gui, "clip31.mp4");
  ASSERT_GT(gui.Navigation()->m_isoList.currentPage, 0) << "past the first page";
  tree_.Write("/USB/clip00.mp4", "x");
  ReadAgain(gui);
  EXPECT_EQ(Lit(gui), "clip31.mp4");
}

TEST_F(ListFocus, TrackThatEndsLeavesTheFocusOnIt) {
  RMkelvaroGui& gui = ListUsb({"a.mp3", "b.mp3", "c.mp3"}, kMusicCommand);
  Focus(gui, "b.mp3");
  Quiet([&] { gui.SendKey(RM_HW_SELECT); });
  // Music plays on to the folder's end; each track ends by itself.
  for (int i = 0; i < 3 && gui.playList.active; ++i) {
    State(gui, MEDIA_PLAYER_PLAY);
    State(gui, MEDIA_PLAYER_CLOSE);
  }
  ASSERT_EQ(player_.opened.size(), 2u);
  EXPECT_EQ(gui.playList.active, 0);
  EXPECT_EQ(Lit(gui), "c.mp3");
}

TEST_F(ListFocus, VideoThatEndsLeavesTheFocusOnIt) {
  RMkelvaroGui& gui = ListUsb({"a.mp4", "b.mp4", "c.mp4"});
  Focus(gui, "b.mp4");
  Quiet([&] { gui.SendKey(RM_HW_SELECT); });
  ASSERT_EQ(player_.opened.size(), 1u);
  State(gui, MEDIA_PLAYER_PLAY);
  State(gui, MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(Lit(gui), "b.mp4");
}

TEST_F(ListFocus, VideoSiteClipThatEndsLeavesTheFocusOnIt) {
  const std::string folder = "/YouTube/most_viewed/All/today/";
  for (const char* clip : {"A clip", "B clip", "C clip"}) {
    tree_.Write(folder + clip, std::string(clip) + "\nuser\n2\n10\n4.0\nFilm\nhttp://127.0.0.1:9/watch\n\n\n");
    // Downloaded before: the cached file plays, no site is asked.
    tree_.Write(std::string("/USB/disk1/Youtube/sd/") + clip + ".mp4", "x");
  }
  RMkelvaroGui& gui = Started();
  ctx_.player = &player_;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  Quiet([&] {
    gui.PlayYoutube("/YouTube/");
    for (const char* step : {"most_viewed", "All", "today"}) nav->p_ytInitIsoReading(step, 0, GUI_FILE_ANY);
    gui.ShowPage(nav->FixedPage(FIXED_YOUTUBE_PAGE));
  });
  Focus(gui, "B clip");
  Quiet([&] { gui.SendKey(RM_HW_SELECT); });
  ASSERT_EQ(player_.opened.size(), 1u);
  EXPECT_NE(player_.opened[0].find("/sd/B clip.mp4"), std::string::npos) << player_.opened[0];
  State(gui, MEDIA_PLAYER_PLAY);
  State(gui, MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(Lit(gui), "B clip");
}

}  // namespace
}  // namespace controllertest
