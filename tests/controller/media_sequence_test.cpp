// The description's media played as a sequence: the chain of "whenDone"
// links, pictures shown for their whole duration, chapters and title repeat,
// media that do not open, and the page the sequence ends on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "sim/sim_gfx.h"

namespace {

using controllertest::FirmwareControllerTest;
using controllertest::OpenPlayer;
using Names = std::vector<std::string>;

// A video with two chapters, two pictures of 10 and 30 s, a media linked to
// itself, one linked to a name that does not exist, a picture with a chapter.
const char* kMediaList =
    "<mediaList>"
    "<media name=\"Intro\" file=\"/mnt/intro.wmv\" canskip=\"TRUE\" whenDone=\"Still\"><chapterList>"
    "<chapter name=\"I1\" startTime=\"00:00:00.00\"/><chapter name=\"I2\" startTime=\"00:01:00.00\"/>"
    "</chapterList></media>"
    "<media name=\"Still\" file=\"/mnt/still.png\" duration=\"00:00:10.00\" whenDone=\"Long\"/>"
    "<media name=\"Long\" file=\"/mnt/long.png\" duration=\"00:00:30.00\" whenDone=\"Server_list_page\"/>"
    "<media name=\"Loop\" file=\"/mnt/loop.wmv\" whenDone=\"Loop\"/>"
    "<media name=\"Lost\" file=\"/mnt/lost.wmv\" whenDone=\"Nowhere\"/>"
    "<media name=\"Pic\" file=\"/mnt/pic.png\" duration=\"00:00:02.00\" whenDone=\"MainPage\"><chapterList>"
    "<chapter name=\"P1\" startTime=\"00:00:00.00\"/></chapterList></media>"
    "</mediaList>\n";
constexpr RMuint32 kMediaRecords = 6;
// Chapter ids in the order of the description.
constexpr RMuint32 kI1 = GUI_ID_CHAPTER, kI2 = GUI_ID_CHAPTER + 1, kP1 = GUI_ID_CHAPTER + 2;

class MediaSequence : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    const std::size_t end = xml.rfind("</RMPLAYER_GUI>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, kMediaList);
    std::ofstream(path, std::ios::trunc) << xml;
    std::filesystem::create_directories(tree_.Host("/mnt"));
    for (const char* name : {"/mnt/still.png", "/mnt/long.png", "/mnt/pic.png"}) {
      std::vector<RMuint32> px(64 * 48, 0xff808080u);
      ASSERT_EQ(sim_png_write(tree_.Host(name).c_str(), px.data(), 64, 48), RM_OK);
    }
  }
  void TearDown() override {
    Done();
    FirmwareControllerTest::TearDown();
  }
  // The main page in the disc-menu mode, where a sequence steps at CLOSE.
  RMkelvaroGui& Playing() {
    RMkelvaroGui& gui = Started();
    gui.Navigation()->m_wmvhdMode = 1;
    ctx_.player = &player_;
    return gui;
  }
  void Done() {
    if (gui_ && gui_->Navigation()) gui_->Navigation()->m_wmvhdMode = 0;
    gui_.reset();
  }
  RMuint32 Media(RMkelvaroGui& gui, const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(gui.Navigation()->GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
  RMuint32 PageId(RMkelvaroGui& gui, const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(gui.Navigation()->GetPageIdByName(name, &id), RM_OK) << name;
    return id;
  }
  RMstatus Quiet(const std::function<RMstatus()>& f) {
    testing::internal::CaptureStdout();
    const RMstatus r = f();
    testing::internal::GetCapturedStdout();
    return r;
  }
  // n timer ticks, then the pass that runs what expired.
  void Ticks(RMkelvaroGui& gui, unsigned n) {
    Tick(gui, n);
    Quiet([&] { return gui.Update(); });
  }
  std::vector<RMuint32> Ids(const RMkelvaroGui& gui) const {
    const auto& m = gui.mediaSequence;
    return std::vector<RMuint32>(m.mediaIds, m.mediaIds + m.count);
  }

  OpenPlayer player_{&ctx_};
};

TEST_F(MediaSequence, ChainFollowsTheLinksToItsPage) {
  struct Case {
    const char* start;
    Names chain;  // media names; "Loop" stands for the whole table's count
    const char* returnPage;
    const char* opened;  // the first file opened in the player
  } const cases[] = {
      {"Intro", {"Intro", "Still", "Long"}, "Server_list_page", "/mnt/intro.wmv"},
      // A media linked to itself: one entry per media record, then the end.
      {"Loop", Names(kMediaRecords, "Loop"), "MainPage", "/mnt/loop.wmv"},
      {"Lost", {"Lost"}, "MainPage", "/mnt/lost.wmv"},
      {"Pic", {"Pic"}, "MainPage", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    RMkelvaroGui& gui = Playing();
    player_.opened.clear();
    EXPECT_EQ(Quiet([&] { return gui.PlayMediaFiles(Media(gui, c.start), 0); }), RM_OK);
    std::vector<RMuint32> chain;
    for (const std::string& n : c.chain) chain.push_back(Media(gui, n.c_str()));
    EXPECT_EQ(Ids(gui), chain);
    EXPECT_EQ(gui.mediaSequence.returnPage, PageId(gui, c.returnPage));
    EXPECT_EQ(gui.mediaSequence.active, 1);
    EXPECT_EQ(gui.mediaSequence.position, 0u);
    EXPECT_EQ(gui.mediaSequence.current, Media(gui, c.start));
    EXPECT_EQ(player_.opened, c.opened ? Names{c.opened} : Names{});
    Done();
  }
}

// A picture stays for its whole duration in 100 ms ticks, 30 s too.
TEST_F(MediaSequence, PicturesShowForTheirWholeDuration) {
  RMkelvaroGui& gui = Playing();
  ASSERT_EQ(Quiet([&] { return gui.PlayMediaFiles(Media(gui, "Intro"), 0); }), RM_OK);
  State(gui, MEDIA_PLAYER_CLOSE);  // the video ends
  struct Step {
    const char* shown;
    RMuint32 ticks;
  } const steps[] = {{"Still", 100}, {"Long", 300}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shown);
    EXPECT_EQ(gui.mediaSequence.current, Media(gui, s.shown));
    EXPECT_EQ(gui.TimerTicks(TIMER_MEDIA), s.ticks);
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_PLAY));
    Ticks(gui, s.ticks - 1);
    EXPECT_EQ(gui.mediaSequence.current, Media(gui, s.shown)) << "still shown one tick before its end";
    Ticks(gui, 1);
  }
  // After the last media the sequence ends on the page its link names.
  EXPECT_EQ(gui.mediaSequence.active, 0);
  EXPECT_EQ(Page(gui), "Server_list_page");
  EXPECT_EQ(player_.opened, Names{"/mnt/intro.wmv"});
}

TEST_F(MediaSequence, StoppedSequenceDoesNotGoOnAtItsTimer) {
  RMkelvaroGui& gui = Playing();
  ASSERT_EQ(Quiet([&] { return gui.PlayMediaFiles(Media(gui, "Intro"), 0); }), RM_OK);
  State(gui, MEDIA_PLAYER_CLOSE);
  ASSERT_EQ(gui.mediaSequence.current, Media(gui, "Still"));
  Quiet([&] { return gui.StopFiles(0); });
  Ticks(gui, 100);
  EXPECT_EQ(gui.mediaSequence.current, Media(gui, "Still"));
  EXPECT_EQ(gui.mediaSequence.position, 1u);
  EXPECT_EQ(gui.TimerTicks(TIMER_MEDIA), 0u) << "the next picture was not armed";
}

TEST_F(MediaSequence, MediaThatDoNotOpenArePassedOver) {
  struct Case {
    const char* start;
    const char* refuse;
    Names opened;
    RMuint8 activeAfter;
    const char* page;  // where the sequence is left
  } const cases[] = {
      // The video fails: the picture after it is shown.
      {"Intro", "intro", {"/mnt/intro.wmv"}, 1, nullptr},
      // Every media fails: each is tried once, then the sequence ends.
      {"Loop", "loop", Names(kMediaRecords, "/mnt/loop.wmv"), 0, "MainPage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    RMkelvaroGui& gui = Playing();
    player_.opened.clear();
    player_.refuse = c.refuse;
    Quiet([&] { return gui.PlayMediaFiles(Media(gui, c.start), 0); });
    EXPECT_EQ(player_.opened, c.opened);
    EXPECT_EQ(gui.mediaSequence.active, c.activeAfter);
    if (c.activeAfter) {
      EXPECT_EQ(gui.mediaSequence.current, Media(gui, "Still"));
    }
    if (c.page) {
      EXPECT_EQ(Page(gui), c.page);
    }
    player_.refuse.clear();
    Done();
  }
}

TEST_F(MediaSequence, ChaptersPlayFromTheirVideo) {
  RMkelvaroGui& gui = Playing();
  const RMuint32 intro = Media(gui, "Intro");
  const std::pair<const char*, std::function<RMstatus()>> refused[] = {
      {"a picture's chapter", [&] { return gui.PlayMediaChapter(kP1); }},
      {"a media id as chapter", [&] { return gui.PlayMediaChapter(intro); }},
      {"no such chapter", [&] { return gui.PlayMediaChapter(GUI_ID_CHAPTER + 40); }},
      {"a chapter id as media", [&] { return gui.PlayMedia(kI1); }},
  };
  for (const auto& [name, call] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Quiet(call), RM_ERROR);
    EXPECT_EQ(gui.mediaSequence.active, 0);
    EXPECT_TRUE(player_.opened.empty());
  }
  // The second chapter: the video's sequence, that chapter kept.
  ASSERT_EQ(Quiet([&] { return gui.PlayMediaChapter(kI2); }), RM_OK);
  EXPECT_EQ(gui.mediaSequence.chapter, kI2);
  EXPECT_EQ(gui.mediaSequence.count, 3u);
  // Title repeat at the last chapter: the video again from its first one.
  gui.mediaSequence.repeat = RMkelvaroGui::kMediaRepeatTitle;
  State(gui, MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(player_.opened, (Names{"/mnt/intro.wmv", "/mnt/intro.wmv"}));
  EXPECT_EQ(gui.mediaSequence.chapter, kI1);
  EXPECT_EQ(gui.mediaSequence.repeat, 0u);
  EXPECT_EQ(gui.mediaSequence.position, 0u);
}

}  // namespace
