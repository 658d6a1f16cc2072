// The play list over a listed USB folder: which file each step opens under
// the repeat, single-file and shuffle rules, failing files passed over, a
// longer second list, the resume offer and the random values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "player/file_player.h"
#include "rmremote.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

namespace {

using controllertest::kPhotosCommand;
using controllertest::UsbFolderTest;

constexpr RMuint32 kReplayCommand = 936;

class PlayList : public UsbFolderTest {
 protected:
  RMstatus Activate(RMkelvaroGui& gui, const std::string& name) {
    RMstatus r = RM_ERROR;
    const std::string path = "/USB/" + name;
    Quiet([&] { r = gui.PlayFiles(path.c_str(), Entry(gui, name)); });
    return r;
  }
  // The file ends: the player reports CLOSE.
  void Ends(RMkelvaroGui& gui) { State(gui, MEDIA_PLAYER_CLOSE); }
  // The names opened so far, without their folder.
  std::vector<std::string> Opened() const {
    std::vector<std::string> names;
    for (const std::string& p : player_.opened) names.push_back(p.substr(p.rfind('/') + 1));
    return names;
  }
};

using Names = std::vector<std::string>;
const Names kClips = {"a.mp4", "b.mp4", "c.mp4", "notes.txt", "song.mp3"};

TEST_F(PlayList, StepsFollowTheRepeatMode) {
  struct Case {
    RMuint32 repeat;
    const char* activated;  // null: PLAY without a chosen row
    int ends;
    Names opened;
  } cases[] = {
      // Only the chosen file plays by itself.
      {RMkelvaroGui::kRepeatOff, "b.mp4", 2, {"b.mp4"}},
      {RMkelvaroGui::kRepeatTrack, "b.mp4", 2, {"b.mp4", "b.mp4", "b.mp4"}},
      {RMkelvaroGui::kRepeatAll, "b.mp4", 3, {"b.mp4", "c.mp4", "a.mp4", "b.mp4"}},
      // PLAY runs the folder from its first file to its end.
      {RMkelvaroGui::kRepeatOff, nullptr, 3, {"a.mp4", "b.mp4", "c.mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.repeat) + (c.activated ? c.activated : " PLAY"));
    RMkelvaroGui& gui = ListUsb(kClips);
    player_.opened.clear();
    gui.repeatMode = c.repeat;
    if (c.activated)
      EXPECT_EQ(Activate(gui, c.activated), RM_OK);
    else
      Quiet([&] { EXPECT_EQ(gui.PlayFiles(nullptr, 0), RM_OK); });
    EXPECT_EQ(gui.playList.count, 3u) << "videos of the folder only";
    for (int i = 0; i < c.ends; ++i) Ends(gui);
    EXPECT_EQ(Opened(), c.opened);
    gui_.reset();
  }
}

TEST_F(PlayList, ManualStepsMoveOnAndStopAtTheEnds) {
  RMkelvaroGui& gui = ListUsb(kClips);
  ASSERT_EQ(Activate(gui, "b.mp4"), RM_OK);
  // NEXT moves on although only the chosen file plays by itself.
  gui.manualStep = 1;
  Ends(gui);
  EXPECT_EQ(Opened(), (Names{"b.mp4", "c.mp4"}));
  EXPECT_EQ(gui.playList.position, 2u);
  // Past the last file the list stops and the OSD comes back.
  gui.manualStep = 1;
  Ends(gui);
  EXPECT_EQ(gui.playList.active, 0);
  EXPECT_EQ(Opened().size(), 2u);
  // PREVIOUS at the first file: stop, or the last file under ALL.
  for (RMuint32 repeat : {RMkelvaroGui::kRepeatOff, RMkelvaroGui::kRepeatAll}) {
    player_.opened.clear();
    gui.repeatMode = repeat;
    ASSERT_EQ(Activate(gui, "a.mp4"), RM_OK);
    gui.playList.stepBack = 1;
    gui.manualStep = 1;
    Ends(gui);
    EXPECT_EQ(Opened(), repeat == RMkelvaroGui::kRepeatAll ? (Names{"a.mp4", "c.mp4"}) : (Names{"a.mp4"}));
  }
}

TEST_F(PlayList, FilesThatDoNotOpenArePassedOver) {
  struct Case {
    RMuint32 repeat;
    const char* refuse;
    const char* activated;  // null: PLAY
    int ends;
    Names opened;
    RMuint8 activeAfter;
  } cases[] = {
      {RMkelvaroGui::kRepeatAll, "b.mp4", "a.mp4", 1, {"a.mp4", "b.mp4", "c.mp4"}, 1},
      // TRACK does not replay a file that failed: the next one plays.
      {RMkelvaroGui::kRepeatTrack, "a.mp4", nullptr, 0, {"a.mp4", "b.mp4"}, 1},
      // Only the chosen file was to play, and it failed.
      {RMkelvaroGui::kRepeatTrack, "b.mp4", "b.mp4", 0, {"b.mp4"}, 0},
      // Nothing opens: every file is tried once, then the list stops.
      {RMkelvaroGui::kRepeatAll, ".mp4", "b.mp4", 0, {"b.mp4", "c.mp4", "a.mp4"}, 0},
      {RMkelvaroGui::kRepeatTrack, ".mp4", nullptr, 0, {"a.mp4", "b.mp4", "c.mp4"}, 0},
      {RMkelvaroGui::kRepeatOff, ".mp4", nullptr, 0, {"a.mp4", "b.mp4", "c.mp4"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.repeat) + " refusing " + c.refuse);
    RMkelvaroGui& gui = ListUsb(kClips);
    player_.opened.clear();
    player_.refuse = c.refuse;
    gui.repeatMode = c.repeat;
    if (c.activated)
      Activate(gui, c.activated);
    else
      Quiet([&] { gui.PlayFiles(nullptr, 0); });
    for (int i = 0; i < c.ends; ++i) Ends(gui);
    EXPECT_EQ(Opened(), c.opened);
    EXPECT_EQ(gui.playList.active, c.activeAfter);
    player_.refuse.clear();
    gui_.reset();
  }
}

TEST_F(PlayList, LongerListInTheSameModeGetsRoomForAllItsFiles) {
  RMkelvaroGui& gui = ListUsb({"a.mp4", "b.mp4"});
  ASSERT_EQ(Activate(gui, "a.mp4"), RM_OK);
  ASSERT_EQ(gui.playList.capacity, 2u);
  // More files in the same folder, read again: the arrays are too small.
  for (char c = 'c'; c <= 'j'; ++c) tree_.Write(std::string("/USB/") + c + ".mp4", "x");
  Quiet([&] {
    gui.t_UpdateList();
    gui.Navigation()->DisplayFileList(0, 1, 1);
  });
  ASSERT_EQ(gui.GetPlayerMode(), KELVARO_MODE_DISC) << "the arrays are kept in this mode";
  gui.repeatMode = RMkelvaroGui::kRepeatAll;
  ASSERT_EQ(Activate(gui, "j.mp4"), RM_OK);
  EXPECT_EQ(gui.playList.count, 10u);
  EXPECT_GE(gui.playList.capacity, 10u);
  Ends(gui);
  EXPECT_EQ(Opened(), (Names{"a.mp4", "j.mp4", "a.mp4"}));
}

TEST_F(PlayList, ShufflePlaysTheChosenFileFirstThenItsOrder) {
  RMkelvaroGui& gui = ListUsb({"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"});
  gui.shuffle = 1;
  gui.repeatMode = RMkelvaroGui::kRepeatAll;
  std::srand(7);
  ASSERT_EQ(Activate(gui, "d.mp4"), RM_OK);
  const RMkelvaroGui::PlayListState& l = gui.playList;
  std::vector<RMuint32> order(l.order, l.order + l.count);
  std::vector<RMuint32> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<RMuint32>{0, 1, 2, 3, 4, 5})) << "a permutation";
  EXPECT_EQ(order[0], 3u) << "the chosen file first";
  for (int i = 0; i < 5; ++i) Ends(gui);
  gui.playList.stepBack = 1;
  gui.manualStep = 1;
  Ends(gui);
  Names expected;
  const char* names[] = {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"};
  for (RMuint32 p = 0; p < 6; ++p) expected.push_back(names[order[p]]);
  expected.push_back(names[order[4]]);  // PREVIOUS follows the same order
  EXPECT_EQ(Opened(), expected);
  // The entry the navigation asks for is the one playing.
  EXPECT_EQ(gui.PlayListCurrentIndex(), Entry(gui, names[order[4]]));
}

TEST_F(PlayList, SelectedFileOfTheListPlaysAtOnce) {
  RMkelvaroGui& gui = ListUsb(kClips);
  ASSERT_EQ(Activate(gui, "a.mp4"), RM_OK);
  gui.repeatMode = RMkelvaroGui::kRepeatTrack;
  Quiet([&] { EXPECT_EQ(gui.PlaySelectedFile(Entry(gui, "c.mp4")), RM_OK); });
  EXPECT_EQ(Opened(), (Names{"a.mp4", "c.mp4"}));
  EXPECT_EQ(gui.repeatMode, RMkelvaroGui::kRepeatOff) << "TRACK is switched off first";
  EXPECT_GE(player_.closes, 1);
  Quiet([&] { EXPECT_EQ(gui.PlaySelectedFile(Entry(gui, "song.mp3")), RM_ERROR); });
  Quiet([&] { gui.ClearIsoPlayList(); });
  EXPECT_EQ(gui.playList.entries, nullptr);
  EXPECT_EQ(gui.playList.count, 0u);
  Quiet([&] { EXPECT_EQ(gui.PlaySelectedFile(Entry(gui, "c.mp4")), RM_ERROR); });
}

TEST_F(PlayList, StoredPositionIsOfferedOnceBeforeTheVideoOpens) {
  RMkelvaroGui& gui = ListUsb(kClips);
  ASSERT_EQ(gui.p_save_video_record("/USB/b.mp4", 42), RM_OK);
  // TRACK starts from the beginning without asking.
  gui.repeatMode = RMkelvaroGui::kRepeatTrack;
  ASSERT_EQ(Activate(gui, "b.mp4"), RM_OK);
  EXPECT_EQ(gui.wait_for_user_resume, 0);
  gui.repeatMode = RMkelvaroGui::kRepeatOff;
  player_.opened.clear();
  // The first call asks and opens nothing.
  EXPECT_EQ(Activate(gui, "b.mp4"), RM_ERROR);
  EXPECT_TRUE(player_.opened.empty());
  EXPECT_EQ(gui.wait_for_user_resume, 1);
  EXPECT_EQ(gui.resumeTime, 42u);
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  EXPECT_EQ(nav->m_currentObject, nav->FixedPopup(FIXED_REPLAY_POPUP));
  // "Resume": the asked file opens, the jump waits for PLAY.
  typeCommandInfo resume{kReplayCommand, 0, 0, const_cast<char*>("0")};
  Quiet([&] { gui.CommandHandler(&resume); });
  EXPECT_EQ(Opened(), (Names{"b.mp4"}));
  EXPECT_EQ(gui.wait_for_user_resume, 1);
  // The offer was made once.
  gui.wait_for_user_resume = 0;
  player_.opened.clear();
  EXPECT_EQ(Activate(gui, "b.mp4"), RM_OK);
  EXPECT_EQ(Opened(), (Names{"b.mp4"}));
}

// The replay popup's two answers by remote keys (the filter passes only UP,
// DOWN and SELECT while it is open): each names itself, consumes the offer
// and plays the file asked about; the file chosen next is the one played.
TEST_F(PlayList, ReplayPopupAnswersResumeOrRestartByKeys) {
  const struct {
    const char* name;
    std::vector<RMremoteKey> keys;
    const char* printed;
    RMuint32 resumeTime;
  } answers[] = {
      {"resume", {RM_HW_SELECT}, "REPLAY_VIDEO_COMMAND Resume(0)\n", 42},
      {"restart", {RM_HW_DOWN, RM_HW_SELECT}, "REPLAY_VIDEO_COMMAND Restart(1)\n", 0},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    RMkelvaroGui& gui = ListUsb(kClips);
    ASSERT_EQ(gui.p_save_video_record("/USB/b.mp4", 42), RM_OK);
    player_.opened.clear();
    ASSERT_EQ(Activate(gui, "b.mp4"), RM_ERROR);
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    ASSERT_EQ(nav->m_currentObject, nav->FixedPopup(FIXED_REPLAY_POPUP));
    const std::string out = Quiet([&] {
      for (RMremoteKey k : a.keys) gui.SendKey(k);
    });
    EXPECT_NE(out.find(a.printed), std::string::npos) << out;
    EXPECT_EQ(Opened(), (Names{"b.mp4"}));
    EXPECT_EQ(gui.resumeTime, a.resumeTime);
    EXPECT_NE(nav->m_currentObject, nav->FixedPopup(FIXED_REPLAY_POPUP)) << "the popup is closed";
    // The player runs: a kept position is jumped to, and the offer is over.
    State(gui, MEDIA_PLAYER_PLAY);
    RMuint8 times[8] = {};
    Quiet([&] { gui.Notify(KELVARO_MESSAGE_MEDIA_INFO, times); });
    EXPECT_EQ(gui.wait_for_user_resume, 0);
    State(gui, MEDIA_PLAYER_CLOSE);
    player_.opened.clear();
    EXPECT_EQ(Activate(gui, "c.mp4"), RM_OK);
    EXPECT_EQ(Opened(), (Names{"c.mp4"}));
    State(gui, MEDIA_PLAYER_CLOSE);
  }
}

// A PNG of one colour at a device path.
void WritePng(const std::string& host, RMuint32 w, RMuint32 h) {
  std::vector<RMuint32> px(std::size_t(w) * h, 0xff306090u);
  ASSERT_EQ(sim_png_write(host.c_str(), px.data(), w, h), RM_OK);
}

TEST_F(PlayList, PhotoListOpensItsPicturesInThePictureShow) {
  std::filesystem::create_directories(tree_.Host("/USB"));
  for (const char* name : {"a.png", "b.png"}) WritePng(tree_.Host(std::string("/USB/") + name), 64, 48);
  RMkelvaroGui& gui = ListUsb({"a.png", "b.png", "clip.mp4"}, kPhotosCommand);
  ASSERT_EQ(Activate(gui, "b.png"), RM_OK);
  EXPECT_EQ(gui.playList.count, 2u) << "pictures of the folder only";
  EXPECT_EQ(player_.shows, (Names{"/USB/b.png"}));
  EXPECT_TRUE(player_.opened.empty()) << "pictures go to the picture show, not Open";
  EXPECT_EQ(player_.showList, static_cast<void*>(&gui.playList)) << "the show reads the play list";
  EXPECT_EQ(p_media_type.load(), 3);
  EXPECT_EQ(gui.GetSlideShowState(), 2u) << "the show the user steps";
  EXPECT_EQ(gui.playList.active, 1);
  // Without a player no picture is shown.
  ctx_.player = nullptr;
  Quiet([&] { EXPECT_EQ(gui.PlayPicture("/USB/a.png"), RM_ERROR); });
  ctx_.player = &player_;
  EXPECT_EQ(player_.shows.size(), 1u);
}

TEST_F(PlayList, PictureTooLargeStopsTheListWithAMessage) {
  // The size check asks the viewer's stand-in.
  InstallFirmwareAndFastTime();
  StopFastTime();
  std::filesystem::create_directories(tree_.Host("/USB"));
  WritePng(tree_.Host("/USB/big.png"), 5617, 8);
  WritePng(tree_.Host("/USB/small.png"), 64, 48);
  RMkelvaroGui& gui = ListUsb({"big.png", "small.png"}, kPhotosCommand);
  const std::string trace = tree_.Host("/tmp/trace.json");
  sim_trace_open(trace.c_str());
  EXPECT_EQ(Activate(gui, "big.png"), RM_ERROR);
  sim_trace_open(nullptr);
  EXPECT_TRUE(player_.shows.empty() && player_.opened.empty());
  EXPECT_EQ(gui.playList.active, 0) << "the list stopped";
  EXPECT_EQ(Page(gui), "LocalFileListPage");
  // Message box 1000/3 was drawn.
  std::string text = gui.Navigation()->p_LocaleMessage(3);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(guitest::ReadFile(trace).find("\"" + text + "\""), std::string::npos) << text;
  // The small picture of the same list plays.
  EXPECT_EQ(Activate(gui, "small.png"), RM_OK);
  EXPECT_EQ(player_.shows, (Names{"/USB/small.png"}));
}

TEST_F(PlayList, ResumeStoreTakesSixPathsInTurn) {
  RMkelvaroGui& gui = Gui(false);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(gui.p_save_video_record(("/USB/" + std::to_string(i)).c_str(), 10 + i), RM_OK);
  EXPECT_EQ(gui.p_hit_video_record("/USB/0"), 9999u) << "the seventh path took the first slot";
  EXPECT_EQ(gui.p_hit_video_record("/USB/6"), 0u);
  EXPECT_EQ(gui.p_hit_video_record("/USB/5"), 5u);
  const std::string tooLong(1024, 'x');
  EXPECT_EQ(gui.p_save_video_record(tooLong.c_str(), 5), RM_ERROR) << "a cut path would name another file";
}

TEST_F(PlayList, RandomValuesStayInTheirRange) {
  RMkelvaroGui& gui = Gui(false);
  EXPECT_EQ(gui.GetRandomValue(0), 0u);
  EXPECT_EQ(gui.GetRandomValue(-3), 0u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(gui.GetRandomValue(1), 0u);
    EXPECT_LT(gui.GetRandomValue(7), 7u);
  }
}

// The file-loading message names the list's current file and is kept as
// the table to take down when the file plays.
TEST_F(PlayList, FileLoadingMessageNamesTheCurrentFile) {
  RMkelvaroGui& gui = ListUsb(kClips);
  ASSERT_EQ(Activate(gui, "b.mp4"), RM_OK);
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 table = nav->FixedTextTable(FIXED_PHOTO_INFO_TABLE);
  gui.loadingTable = 0;
  EXPECT_EQ(gui.ShowFileLoadingMessage(table), RM_OK);
  EXPECT_EQ(gui.loadingTable, table);
  guiTextTableType t{};
  ASSERT_EQ(nav->GetTextTable(table, &t), RM_OK);
  EXPECT_STREQ(t.items[1]->row.text, "b.mp4");
  gui.playList.position = gui.playList.count;
  EXPECT_EQ(gui.ShowFileLoadingMessage(table), RM_ERROR);
}

}  // namespace
