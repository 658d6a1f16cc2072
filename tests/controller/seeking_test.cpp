// Jumps of the track and digit keys as the players get them, the spin lock
// between two jumps, the information table's time and repeat texts, and the
// playing item's name and size from the play list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_fixture.h"
#include "info_table.h"
#include "player/file_player.h"

namespace {

using controllertest::ControllerTest;

// Drives the gui's jump, information-table and play-list methods directly, with a recording player
// in the context in place of a real one. A jump test sets the total in the player and the elapsed
// time in the gui, calls the jump, then compares the key and value that arrived with the target
// the gui remembers. The table tests put a table into the description before the gui starts, feed
// an info record to an update method and read the item texts back. The external-player flag and
// the seek lock are globals shared by all of these tests, so they have to be put back between
// jumps and after each test.
constexpr RMremoteKey kGoTo = 56, kForward = 57, kBack = 58, kPercent = 59;

// A player that records each key with its value word and knows its total.
class SeekPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  // Records the key before answering, so a key that is refused through answer still counts as
  // sent. A null parameter is stored as 0xFFFFFFFF, which keeps it apart from a real value of 0
  // such as a jump to the start.
  RMstatus InterpretCommand(RMremoteKey key, void* parameter) override {
    sent.push_back({key, parameter ? *static_cast<RMuint32*>(parameter) : 0xFFFFFFFFu});
    return answer;
  }
  // Answers the total time only. When totalStatus is a failure, data stays unwritten, so the
  // caller has nothing but the status to go by.
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override {
    if (query != KELVARO_MESSAGE_TOTAL_TIME) return RM_NOTIMPLEMENTED;
    if (totalStatus == RM_OK) *static_cast<RMuint32*>(data) = total;
    return totalStatus;
  }
  struct Sent {
    RMremoteKey key;
    RMuint32 value;
  };
  std::vector<Sent> sent;
  RMuint32 total = 0;
  // Separate from answer, so a test can fail the query for the total and the key itself
  // independently.
  RMstatus totalStatus = RM_OK;
  RMstatus answer = RM_OK;
};

class Seeking : public ControllerTest {
 protected:
  // The two globals outlive the fixture and would carry a set lock or flag into the next test. The
  // context's pointer is cleared before the base teardown because player_ belongs to this class
  // and is destroyed before the base's members.
  void TearDown() override {
    p_run_other_player = 0;
    video_seek_spin_lock = 0;
    ctx_.player = nullptr;
    ControllerTest::TearDown();
  }
  // Starts the gui, puts the recording player into the context and only then enters the file mode,
  // so the mode change already finds this player. What the mode change prints to stderr is
  // captured and dropped.
  RMkelvaroGui& Playing() {
    RMkelvaroGui& gui = Started();
    ctx_.player = &player_;
    testing::internal::CaptureStderr();
    gui.SetPlayerMode(KELVARO_MODE_FILES);
    testing::internal::GetCapturedStderr();
    return gui;
  }
  SeekPlayer player_{&ctx_};
};

// Calculated targets stay inside the file. With 35 s in total, 10 + 30 = 40 becomes 33, two
// seconds before the end; with 1 s in total the target is 0 instead of wrapping below zero. Digit
// keys take tenths, rounded down: 13 * 9 / 10 gives 11.
TEST_F(Seeking, JumpsBecomeTheKeyAndValueThePlayerNeeds) {
  constexpr RMuint32 kNoKey = 0;
  struct Case {
    const char* name;
    bool external;
    RMuint32 total, elapsed;
    RMuint8 special;  // 0: value is seconds, 1: value is a digit key
    RMint32 value;
    RMstatus status;
    RMremoteKey key;  // kNoKey: nothing sent
    // For the go-to key, word and seekTarget are the same second. In the rows, seekKind is 557
    // after a jump forward, 558 after one back, 549 after a digit key, and 548 wherever no target
    // is remembered, which includes each jump handed to the external player.
    RMuint32 word, seekKind, seekTarget;
  } cases[] = {
      {"forward past the end", false, 35, 10, 0, 30, RM_OK, kGoTo, 33, 557, 33},
      {"forward inside", false, 100, 10, 0, 30, RM_OK, kGoTo, 40, 557, 40},
      {"back before the start", false, 35, 10, 0, -30, RM_OK, kGoTo, 0, 558, 0},
      {"forward on a one-second file", false, 1, 0, 0, 30, RM_OK, kGoTo, 0, 557, 0},
      {"unknown total", false, 0, 10, 0, 30, RM_OK, kNoKey, 0, 548, 0},
      {"elapsed of 96 h and more", false, 400000, 345601, 0, 30, RM_ERROR, kNoKey, 0, 548, 0},
      {"elapsed of just 96 h", false, 400000, 345600, 0, -30, RM_OK, kGoTo, 345570, 558, 345570},
      {"digit 5 of 200 s", false, 200, 50, 1, RM_HW_KEY_5, RM_OK, kGoTo, 100, 549, 100},
      {"digit 0", false, 200, 50, 1, RM_HW_KEY_0, RM_OK, kGoTo, 0, 549, 0},
      {"digit 9 of 13 s", false, 13, 2, 1, RM_HW_KEY_9, RM_OK, kGoTo, 11, 549, 11},
      {"not a digit", false, 200, 50, 1, RM_HW_SELECT, RM_ERROR, kNoKey, 0, 548, 0},
      {"external forward", true, 0, 10, 0, 30, RM_OK, kForward, 30, 548, 0},
      {"external back", true, 0, 10, 0, -30, RM_OK, kBack, 30, 548, 0},
      {"external digit 5 is half way", true, 0, 10, 1, RM_HW_KEY_5, RM_OK, kPercent, 50, 548, 0},
      {"external digit 0", true, 0, 10, 1, RM_HW_KEY_0, RM_OK, kPercent, 0, 548, 0},
      {"external, not a digit", true, 0, 10, 1, RM_HW_SELECT, RM_OK, kNoKey, 0, 548, 0},
  };
  RMkelvaroGui& gui = Playing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_.sent.clear();
    player_.total = c.total;
    // The external player gets a relative jump: the key gives the direction and the value its
    // size, so -30 arrives as the back key with 30. Its digit keys become a percentage, 5 giving
    // 50. The total of 0 in those rows does not stop the jump.
    p_run_other_player = c.external ? 1 : 0;
    // A jump that was sent leaves the lock set, and the next row would then be refused whatever
    // its numbers are.
    video_seek_spin_lock = 0;
    // Puts the remembered seek back to 548 and 0, so the rows that send nothing are not compared
    // with the target of the row before.
    gui.ResetSeek();
    gui.fileInfo.playTime = c.elapsed;
    testing::internal::CaptureStdout();
    const RMstatus status = gui.p_File_jump(c.special, c.value);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    if (c.key == kNoKey) {
      EXPECT_TRUE(player_.sent.empty());
    } else {
      // Has to be an assertion that ends the test, since the next lines read the first element.
      ASSERT_EQ(player_.sent.size(), 1u);
      EXPECT_EQ(player_.sent[0].key, c.key);
      EXPECT_EQ(player_.sent[0].value, c.word);
    }
    EXPECT_EQ(gui.seekKind, c.seekKind);
    EXPECT_EQ(gui.seekTarget, c.seekTarget);
  }
}

// The lock is released by hand here, in place of the player's report. With the external flag set,
// two jumps in a row go through with no release between them, which brings the count from 2 to 4.
TEST_F(Seeking, ASecondJumpWaitsForPlayUnlessTheExternalPlayerRuns) {
  RMkelvaroGui& gui = Playing();
  player_.total = 200;
  gui.fileInfo.playTime = 20;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.p_File_jump(0, 30), RM_OK);
  EXPECT_EQ(gui.p_File_jump(0, 30), RM_ERROR);  // the lock is still set
  EXPECT_EQ(player_.sent.size(), 1u);
  video_seek_spin_lock = 0;  // the player reported PLAY
  EXPECT_EQ(gui.p_File_jump(1, RM_HW_KEY_1), RM_OK);
  EXPECT_EQ(player_.sent.size(), 2u);
  video_seek_spin_lock = 0;
  p_run_other_player = 1;
  EXPECT_EQ(gui.p_File_jump(0, 30), RM_OK);
  EXPECT_EQ(gui.p_File_jump(0, -30), RM_OK);
  EXPECT_EQ(player_.sent.size(), 4u);
  // Outside the file and disc modes nothing is sent.
  video_seek_spin_lock = 0;
  // The stdout capture begun earlier is still open at this point; the two streams are captured
  // independently, so they may overlap.
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_MAIN);
  testing::internal::GetCapturedStderr();
  // The external flag is still 1 and the lock is clear, so the mode alone makes this jump fail.
  EXPECT_EQ(gui.p_File_jump(0, 30), RM_ERROR);
  EXPECT_EQ(player_.sent.size(), 4u);
  testing::internal::GetCapturedStdout();
}

// Calls the two seek methods directly, without the jump method in front. A failed query for the
// total comes back as its own status, while a refused key comes back as the player's answer.
TEST_F(Seeking, FailedQueriesAndSeeksAreReported) {
  RMkelvaroGui& gui = Playing();
  player_.total = 200;
  gui.fileInfo.playTime = 20;
  testing::internal::CaptureStdout();
  player_.totalStatus = RM_NOTIMPLEMENTED;
  EXPECT_EQ(gui.p_Seek_special(RM_HW_KEY_3), RM_NOTIMPLEMENTED);
  EXPECT_EQ(gui.p_Seek(30), RM_NOTIMPLEMENTED);
  player_.totalStatus = RM_OK;
  player_.answer = RM_ERROR;
  EXPECT_EQ(gui.p_Seek(30), RM_ERROR);
  EXPECT_EQ(gui.p_Seek_special(RM_HW_KEY_3), RM_ERROR);
  EXPECT_EQ(gui.seekKind, 548u);  // a refused seek is not remembered
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("p_Seek() is failed"), std::string::npos) << out;
  EXPECT_NE(out.find("p_Seek_special() is failed"), std::string::npos) << out;
  // Both keys come from the refused seeks; the two failed queries ended before anything was sent.
  EXPECT_EQ(player_.sent.size(), 2u);
}

// ---- the information table -------------------------------------------------

class InfoTable : public Seeking {
 protected:
  // The description with an information table of `items` items.
  RMkelvaroGui& WithTable(int items) {
    // The table has to be in the description before Playing() starts the gui, because the lookup
    // by name below asks the running navigation for it.
    controllertest::AddInfoTable(tree_, items);
    RMkelvaroGui& gui = Playing();
    // Stores the object id in infoTable, the member through which the update methods and Item()
    // reach the table.
    EXPECT_EQ(gui.Navigation()->GetObjectIdByName(controllertest::kInfoTableName, &gui.infoTable), RM_OK);
    return gui;
  }
  // The same, shown, in disc mode.
  RMkelvaroGui& ShownDiscTable(int items) {
    RMkelvaroGui& gui = WithTable(items);
    gui.infoShown = 1;
    testing::internal::CaptureStderr();
    gui.SetPlayerMode(KELVARO_MODE_DISC);
    testing::internal::GetCapturedStderr();
    return gui;
  }
  // Indexes count from 0, so item 9 is the tenth. The result is a reference into the navigation's
  // own table, which lets a test clear a changed byte as well as read a text.
  tagRMTextItemRow& Item(RMkelvaroGui& gui, RMuint16 k) {
    return controllertest::TableItem(gui.Navigation(), gui.infoTable, k);
  }
};

// Six hours are 21600 s: 21599 still reads 05:59:59, and from 21600 on the text is N/A.
TEST_F(InfoTable, FileInfoShowsTheTimeUntilSixHoursAndTheRepeatText) {
  struct Case {
    RMuint32 seconds, repeat;
    const char* time;
    const char* repeatText;
  } cases[] = {
      {0, RMkelvaroGui::kRepeatOff, "00:00:00", "OFF"},
      {75, RMkelvaroGui::kRepeatTrack, "00:01:15", "TRACK"},
      {21599, RMkelvaroGui::kRepeatAll, "05:59:59", "ALL"},
      {21600, RMkelvaroGui::kRepeatOff, "N/A", "OFF"},
      {345600, RMkelvaroGui::kRepeatOff, "N/A", "OFF"},
  };
  RMkelvaroGui& gui = WithTable(12);
  gui.infoShown = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Cleared in every round so that a 1 afterwards can only come from this update. The last two
    // rows produce the same texts and still expect 1, unlike the audio CD table, where an equal
    // text leaves the byte alone.
    Item(gui, 5).changed = Item(gui, 9).changed = 0;
    gui.repeatMode = c.repeat;
    EXPECT_EQ(gui.UpdateFileInfo(typeKelvaroFileInfo{c.seconds, 0}), RM_OK);
    EXPECT_STREQ(Item(gui, 5).text, c.time);
    EXPECT_STREQ(Item(gui, 9).text, c.repeatText);
    EXPECT_EQ(Item(gui, 5).changed, 1);  // set at every update
    EXPECT_EQ(Item(gui, 9).changed, 1);
  }
}

// Goes through the conditions one by one: the table hidden, an audio CD in disc mode, then a data
// disc, where the update is accepted, and last an object id that is no text table.
TEST_F(InfoTable, FileInfoIsLeftAloneWhenItDoesNotApply) {
  RMkelvaroGui& gui = WithTable(12);
  const typeKelvaroFileInfo info{75, 0};
  EXPECT_EQ(gui.UpdateFileInfo(info), RM_ERROR);  // not shown
  gui.infoShown = 1;
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_DISC);
  testing::internal::GetCapturedStderr();
  gui.SetDiscType(DISC_TYPE_CDDA);
  EXPECT_EQ(gui.UpdateFileInfo(info), RM_ERROR);  // the disc's own table
  gui.SetDiscType(DISC_TYPE_ISO9660);
  EXPECT_EQ(gui.UpdateFileInfo(info), RM_OK);
  const RMuint32 table = gui.infoTable;
  gui.infoTable = 0x1000;  // outside the text-table band
  EXPECT_EQ(gui.UpdateFileInfo(typeKelvaroFileInfo{80, 0}), RM_ERROR);
  // Put back before the check because Item() looks the table up through this member. The text
  // still stands for 75 s, so the refused update with 80 s wrote nothing.
  gui.infoTable = table;
  EXPECT_STREQ(Item(gui, 5).text, "00:01:15");
}

TEST_F(InfoTable, FileInfoNeedsTenItems) {
  RMkelvaroGui& gui = WithTable(9);
  gui.infoShown = 1;
  EXPECT_EQ(gui.UpdateFileInfo(typeKelvaroFileInfo{75, 0}), RM_ERROR);
  // Item 5 exists even in a table of nine, yet it keeps its starting text: the size is checked
  // before the first item is written, not item by item.
  EXPECT_STREQ(Item(gui, 5).text, "-");
}

TEST_F(InfoTable, AudioCdTrackTextsAndChangedBytes) {
  RMkelvaroGui& gui = WithTable(12);
  gui.infoShown = 1;
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_DISC);
  testing::internal::GetCapturedStderr();
  gui.SetDiscType(DISC_TYPE_CDDA);
  struct Case {
    RMuint8 count, track;
    const char* text;
  } cases[] = {{12, 3, "03 (12)"}, {12, 0, "-- (12)"}, {12, 13, "-- (12)"}, {1, 1, "01 (01)"}};
  // A track of 0 or one above the count shows dashes, as with 13 of 12, while the count itself is
  // still printed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gui.UpdateCddaInfo(typeKelvaroCddaInfo{c.count, c.track, 0, 61}), RM_OK);
    EXPECT_STREQ(Item(gui, 1).text, c.text);
    EXPECT_STREQ(Item(gui, 3).text, "00:01:01");
  }
  // The same texts again: nothing changed.
  Item(gui, 1).changed = Item(gui, 3).changed = 0;
  // Repeats the last row exactly, so both texts are equal and the changed byte stays 0. The
  // following call moves only the time, from 61 to 62 s, and only the time item is marked.
  EXPECT_EQ(gui.UpdateCddaInfo(typeKelvaroCddaInfo{1, 1, 0, 61}), RM_OK);
  EXPECT_EQ(Item(gui, 1).changed, 0);
  EXPECT_EQ(gui.UpdateCddaInfo(typeKelvaroCddaInfo{1, 1, 0, 62}), RM_OK);
  EXPECT_EQ(Item(gui, 3).changed, 1);
  EXPECT_EQ(Item(gui, 1).changed, 0);
}

// A video CD's table: the track as given, the entry checked against its
// count, the time and the repeat text; only a VCD or SVCD disc writes it.
TEST_F(InfoTable, VideoCdTrackEntryTimeAndRepeatTexts) {
  RMkelvaroGui& gui = ShownDiscTable(14);
  struct Case {
    RMdiscType disc;
    typeKelvaroVcdInfo info;
    RMstatus status;
    const char *track, *entry, *time;
  } cases[] = {
      {DISC_TYPE_VCD, {4, 2, 9, 3, 3725}, RM_OK, "02 (04)", "03 (09)", "01:02:05"},
      {DISC_TYPE_SVCD, {4, 2, 9, 0, 61}, RM_OK, "02 (04)", "-- (09)", "00:01:01"},
      {DISC_TYPE_VCD, {4, 5, 9, 10, 0}, RM_OK, "05 (04)", "-- (09)", "00:00:00"},
      {DISC_TYPE_CDDA, {1, 1, 1, 1, 1}, RM_ERROR, "05 (04)", "-- (09)", "00:00:00"},  // left as it was
  };
  // The rows build on each other: the last one is refused and expects the texts of the third. That
  // third row also shows the difference between the numbers, as track 5 of 4 is printed as given
  // but entry 10 of 9 turns into dashes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    gui.SetDiscType(c.disc);
    EXPECT_EQ(gui.UpdateVcdInfo(c.info), c.status);
    EXPECT_STREQ(Item(gui, 1).text, c.track);
    EXPECT_STREQ(Item(gui, 3).text, c.entry);
    EXPECT_STREQ(Item(gui, 5).text, c.time);
    EXPECT_STREQ(Item(gui, 13).text, "OFF");
  }
}

TEST_F(InfoTable, VideoCdInfoNeedsFourteenItems) {
  // One item short: the repeat text goes to item 13, which needs a table of fourteen.
  RMkelvaroGui& gui = ShownDiscTable(13);
  gui.SetDiscType(DISC_TYPE_VCD);
  EXPECT_EQ(gui.UpdateVcdInfo(typeKelvaroVcdInfo{4, 2, 9, 3, 61}), RM_ERROR);
  EXPECT_STREQ(Item(gui, 1).text, "-");
}

TEST_F(InfoTable, DvdTitleChapterAudioSubtitleAndAngleTexts) {
  RMkelvaroGui& gui = WithTable(20);
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_DISC);
  testing::internal::GetCapturedStderr();
  gui.SetDiscType(DISC_TYPE_DVD_VIDEO);
  struct Case {
    typeKelvaroDvdInfo info;
    const char *title, *chapter, *audio, *subtitle;
  } cases[] = {
      {{3, 2, 12, 5, 3725, 2, "AC3 5.1", 1, 1, {'e', 'n'}, 1, 2, 1, 1}, "02 (03)", "005 (012)", "AC3 5.1 (02)",
       "EN, (02)"},
      {{3, 0, 12, 13, 0, 0, "", 1, 0, {0, 0}, 2, 3, 1, 1}, "-- (03)", "--- (012)", "(00)", "02 (03)"},
      {{0, 0, 0, 0, 0, 1, "PCM", 0, 0, {0, 0}, 0, 4, 1, 1}, "-- (--)", "--- (---)", "PCM (01)", "OFF (04)"},
  };
  // Titles are padded to two digits and chapters to three. A current number of 0 or above its
  // count becomes dashes, and so does a count of 0. The language letters e and n are shown as EN;
  // without letters the subtitle's number stands there, or OFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(gui.UpdateDvdInfo(c.info), RM_OK);
    EXPECT_STREQ(Item(gui, 1).text, c.title);
    EXPECT_STREQ(Item(gui, 3).text, c.chapter);
    EXPECT_STREQ(Item(gui, 15).text, c.audio);
    EXPECT_STREQ(Item(gui, 17).text, c.subtitle);
    EXPECT_STREQ(Item(gui, 19).text, "01 (01)");
  }
  // The time left by the last row, whose seconds are 0.
  EXPECT_STREQ(Item(gui, 5).text, "00:00:00");
  gui.SetDiscType(DISC_TYPE_CDDA);
  EXPECT_EQ(gui.UpdateDvdInfo(cases[0].info), RM_ERROR);
}

// ---- the playing item's name and size ----------------------------------------

TEST_F(Seeking, ThePlayingItemIsThePlayListsCurrentEntry) {
  // 1536 bytes are one and a half times 1024, which gives the 1.5 KB expected below.
  tree_.Write("/USB/a.mp4", std::string(1536, 'a'));
  tree_.Write("/USB/b.mp4", "b");
  RMkelvaroGui& gui = Started();
  // Filled beforehand, so the empty strings after the failed call prove that it clears both
  // buffers.
  char name[64] = "x", size[16] = "x";
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.p_GetVideoFileInfo(name, sizeof name, size, sizeof size), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p_GetVideoFileInfo() 1 numItems 0!!\n");
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(size, "");
  char path[64];
  EXPECT_EQ(gui.GetPlayingFilePath(path, sizeof path), RM_ERROR);
  // The folder listed and its first file playing.
  ctx_.player = &player_;
  ctx_.mediaChecked = 1;
  ctx_.discType = DISC_TYPE_ISO9660;
  typeCommandInfo videos{12, gui.Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE), 1, nullptr};
  testing::internal::CaptureStdout();
  // The command opens the page and Update() follows it; the two keys then move down and enter the
  // folder, so that the navigation's list holds the files.
  gui.CommandHandler(&videos);
  gui.Update();
  gui.SendKey(RM_HW_DOWN);
  gui.SendKey(RM_HW_SELECT);
  const typeIsoData& data = gui.Navigation()->m_isoData;
  // The index is looked up by name because PlayFiles() needs the position in this list, which
  // holds other entries too.
  RMuint32 a = 0;
  while (a < data.numItems && std::string(data.entries[a].name) != "a.mp4") ++a;
  ASSERT_LT(a, data.numItems);
  gui.PlayFiles("/USB/a.mp4", a);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui.p_GetVideoFileInfo(name, sizeof name, size, sizeof size), RM_OK);
  EXPECT_STREQ(name, "a.mp4");
  EXPECT_STREQ(size, "1.5 KB");
  EXPECT_EQ(gui.GetPlayingFilePath(path, sizeof path), RM_OK);
  EXPECT_STREQ(path, "/USB/a.mp4");
  // The path has ten characters and a terminator, so four bytes cannot hold it; the call fails
  // instead of handing back a cut path.
  char small[4];
  EXPECT_EQ(gui.GetPlayingFilePath(small, sizeof small), RM_ERROR);  // does not fit
  // One past the last entry: valid positions run from 0 to count - 1. The message then names the
  // real count, where the empty list printed 0.
  gui.playList.position = gui.playList.count;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.p_GetVideoFileInfo(name, sizeof name, size, sizeof size), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "p_GetVideoFileInfo() 1 numItems " + std::to_string(gui.playList.count) + "!!\n");
}

}  // namespace
