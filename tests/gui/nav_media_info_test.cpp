// The media information popup on the shipped description: the time line's
// segments and texts, the state symbols and their timer, what each update
// redraws, transport streams whose clock does not start at 0, and the
// repeat mark.
#include <string>
#include <vector>

#include "nav_authored.h"

namespace {

using guitest::AuthoredNav;

// State codes as the tests pass them to the popup and set them in the host. 548 is written out
// where it is needed; it is the state held after a reset.
constexpr RMuint32 kPlay = 549, kPause = 551, kStep = 552, kFF = 553, kFR = 554, kSkipF = 557, kSkipR = 558;

class MediaInfo : public AuthoredNav {
 protected:
  void SetUp() override {
    AuthoredNav::SetUp();
    // 161 selects video and 162 music. Tests start in video and switch where the two behave
    // differently.
    host.mainSelectType = 161;
    host.fileName = "holiday.mkv";
    host.fileSize = "1.5 GB";
    popup = Fixed(FIXED_MEDIA_INFO_POPUP);
    ASSERT_NE(popup, nullptr);
    // Line() and the repeat mark address buttons by fixed position, so a description with another
    // button count has to stop the test here, before an index is used.
    ASSERT_EQ(popup->nbButtons, 28);
  }
  // Captures what this one call prints and leaves it in out, replacing the text of the call
  // before. gtest allows one capture of stdout at a time, so do not call Show inside another
  // capture.
  RMstatus Show(RMuint32 state, RMuint32 speed = 0, RMuint8 resume = 0) {
    testing::internal::CaptureStdout();
    const RMstatus s = nav->p_ShowMediaInfoPopup(state, speed, resume);
    out = testing::internal::GetCapturedStdout();
    return s;
  }
  // The segments' states as digits, segment 7 first.
  std::string Line() {
    std::string s;
    // Buttons 7 to 26 are the twenty segments. Each state has to be a single digit for the string
    // to stay aligned.
    for (int b = 7; b <= 26; ++b) s += char('0' + popup->buttons[b]->part.state);
    return s;
  }
  guiPopupType* popup = nullptr;
  std::string out;
};

// The number of reached segments is current * 20 / total, rounded down; the last one reached has
// state 2 and those before it state 1. 1800 of 3600 gives 10, so nine 1s and a 2. 179 gives 3580 /
// 3600 = 0 and 180 gives exactly 1. A time of 0 is shown as dashes, for the total as well as the
// current time.
TEST_F(MediaInfo, TheTimeLineAndTheTimesFollowTotalAndCurrent) {
  struct Case {
    RMuint32 total, current;
    const char* line;
    const char* end;
    const char* now;
  } cases[] = {
      {3600, 1800, "11111111120000000000", "01:00:00", "00:30:00"},
      {3600, 179, "00000000000000000000", "01:00:00", "00:02:59"},
      {3600, 180, "20000000000000000000", "01:00:00", "00:03:00"},
      {3600, 3600, "11111111111111111112", "01:00:00", "01:00:00"},
      {3600, 0, "00000000000000000000", "01:00:00", "--:--:--"},
      {0, 0, "00000000000000000000", "--:--:--", "--:--:--"},
      {360000, 359999, "11111111111111111120", "100:00:00", "99:59:59"},
      // The product of current and 20 needs more than 32 bits.
      {4000000000u, 3000000000u, "11111111111111200000", "1111111:06:40", "833333:20:00"},
  };
  for (const Case& c : cases) {
    // Forgets the previous row, so each row is shown as a new title and not as an update of the
    // last one.
    nav->MediaInfo_reset();
    host.totalTime = c.total;
    host.playTime = c.current;
    ASSERT_EQ(Show(kPlay), RM_OK);
    EXPECT_EQ(Line(), c.line) << c.total << " " << c.current;
    EXPECT_EQ(Text(popup, "end_time"), c.end) << c.total;
    EXPECT_EQ(Text(popup, "current_time"), c.now) << c.current;
    EXPECT_EQ(Text(popup, "file_name"), "holiday.mkv");
    EXPECT_EQ(Text(popup, "file_size"), "1.5 GB");
  }
}

// Hours do not wrap at 24 and may take more than two digits. "100:00:00" needs ten bytes with its
// terminator, so a size of 9 cuts it to "100:00:0".
TEST_F(MediaInfo, TimeTextsAreBoundedByTheirSize) {
  char text[16];
  struct Case {
    RMuint32 seconds;
    std::size_t size;
    const char* expected;
  } cases[] = {{0, 16, "00:00:00"}, {86399, 16, "23:59:59"}, {90000, 16, "25:00:00"},
               {360000, 16, "100:00:00"}, {360000, 9, "100:00:0"}, {3661, 3, "01"}};
  for (const Case& c : cases) {
    // Filling with 'x' first shows whether the function ends the text and clears the rest of the
    // given size.
    std::memset(text, 'x', sizeof text);
    p_Time2Str(text, c.size, c.seconds);
    EXPECT_EQ(std::string(text), c.expected) << c.seconds << " " << c.size;
    for (std::size_t i = std::strlen(text); i < c.size; ++i) EXPECT_EQ(text[i], '\0');
  }
}

TEST_F(MediaInfo, LongFileNamesAreCutToForty) {
  host.fileName = std::string(60, 'n') + ".mkv";
  host.totalTime = 100;
  host.playTime = 10;
  ASSERT_EQ(Show(kPlay), RM_OK);
  // 37 letters and two dots make 39 characters, 40 with the terminator. Only the displayed text is
  // cut; the stored name compared below keeps its full length.
  EXPECT_EQ(Text(popup, "file_name"), std::string(37, 'n') + "..");
  EXPECT_EQ(nav->MediaInfo().fileName, host.fileName);
}

TEST_F(MediaInfo, EachStateShowsItsSymbolAndArmsItsTimer) {
  struct Case {
    // Speed is passed as 8 in each row but appears only for the two fast states, padded to two
    // places. Plain play arms the popup timer in video and not in music, while the skips arm it in
    // both rows here.
    RMuint32 state, select;
    const char* symbol;  // null: none
    RMuint32 ticks;
    const char* speed;  // null: hidden
  } cases[] = {
      {kPlay, 161, "state_play", 30, nullptr},   {kPlay, 162, "state_play", 0, nullptr},
      {kPause, 161, "state_pause", 0, nullptr},  {kFF, 161, "state_ff", 0, " 8X"},
      {kFR, 162, "state_fr", 0, " 8X"},          {kSkipF, 161, "state_skip_f", 30, nullptr},
      {kSkipR, 162, "state_skip_r", 30, nullptr}, {kStep, 161, nullptr, 0, nullptr},
  };
  const char* symbols[] = {"state_play", "state_pause", "state_stop", "state_ff", "state_fr",
                           "state_skip_f", "state_skip_r"};
  host.totalTime = 100;
  host.playTime = 10;
  for (const Case& c : cases) {
    host.mainSelectType = c.select;
    // Clears what the previous row may have armed, so 30 ticks after the call can only come from
    // this call.
    host.KillTimer(0, 1);
    ASSERT_EQ(Show(c.state, 8), RM_OK);
    // All seven symbols are checked, not just the expected one, because the rows run without a
    // reset and the symbol of the previous row has to disappear.
    for (const char* s : symbols) {
      EXPECT_EQ(Btn(popup, s)->part.visible, c.symbol && std::string(s) == c.symbol ? 1 : 0)
          << c.state << " " << s;
    }
    EXPECT_EQ(host.timers[TIMER_POPUP], c.ticks) << c.state << " " << c.select;
    EXPECT_EQ(nav->m_currentObject, popup->id);
    if (c.ticks) {
      EXPECT_EQ(nav->TimedPopup(), popup->id);
    }
    EXPECT_EQ(Str(popup, "speed")->part.visible, c.speed ? 1 : 0) << c.state;
    if (c.speed) {
      EXPECT_EQ(Text(popup, "speed"), c.speed);
    }
  }
}

TEST_F(MediaInfo, OutsideVideoAndMusicOrInTheVideoSiteNothingIsShown) {
  host.totalTime = 100;
  host.playTime = 10;
  host.mainSelectType = 163;
  ASSERT_EQ(Show(kPlay), RM_OK);
  host.mainSelectType = 161;
  // The selection is back to video, so it is the player mode alone that suppresses the popup in
  // this second call.
  host.playerMode = 309;
  ASSERT_EQ(Show(kPlay), RM_OK);
  EXPECT_EQ(out, "p_ShowMediaInfoPopup() Youtube mode ");
  EXPECT_TRUE(host.popups.empty());
  // Neither call stored its state: 548 is still there although kPlay was passed twice.
  EXPECT_EQ(nav->MediaInfo().state, 548u);
}

TEST_F(MediaInfo, AnUnchangedUpdateDrawsNothingAndATimeUpdateOnlyTheTimeAndTheLine) {
  host.totalTime = 3600;
  host.playTime = 1800;
  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_transp"), 1);
  // The first display draws the texts as part of the popup, so no single string is replaced.
  EXPECT_EQ(Count(calls, "p_gfxReplacePopupString_transparent"), 0);

  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  // Same state, times, name and speed as before, so the call returns RM_OK without drawing, and
  // the popup is not listed a second time.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(host.popups.size(), 1u);

  // 1980 * 20 / 3600 = 11, one segment more than before, so the line has to be redrawn along with
  // the time text.
  host.playTime = 1980;
  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  calls = Calls();
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_transp"), 0);
  EXPECT_EQ(Count(calls, "p_gfxReplacePopupString_transparent"), 1);
  EXPECT_EQ(Count(calls, "p_gfxPopupCleanRegion"), 1);
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_UpdateButton_transparent"), 1);
  EXPECT_EQ(Text(popup, "current_time"), "00:33:00");
  EXPECT_EQ(Line(), "11111111112000000000");

  // A new state redraws the whole popup: hidden first, then shown.
  StartTrace();
  ASSERT_EQ(Show(kPause), RM_OK);
  calls = Calls();
  EXPECT_EQ(Count(calls, "gfxHidePopup"), 1);
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_transp"), 1);
}

TEST_F(MediaInfo, MusicClearsUnderThePopupAndRestoresThePageUnderTheLine) {
  host.mainSelectType = 162;
  host.totalTime = 200;
  host.playTime = 20;
  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "gfxDrawRect"), 2);
  host.playTime = 40;
  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  calls = Calls();
  // Video cleans under the line with p_gfxPopupCleanRegion; music has the page's own picture
  // behind the popup, so the page region is restored instead.
  EXPECT_EQ(Count(calls, "p_gfxPageCleanRegion"), 1);
  EXPECT_EQ(Count(calls, "p_gfxPopupCleanRegion_transparent"), 1);
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_UpdateButton_transparent"), 1);
}

TEST_F(MediaInfo, ATimeUpdateAfterThePopupWentDrawsNothing) {
  host.totalTime = 3600;
  host.playTime = 100;
  ASSERT_EQ(Show(kPlay), RM_OK);
  // Hiding keeps the stored media information, so the next Show counts as a time update and not as
  // a new display. It still refreshes the texts and segments in memory: 400 * 20 / 3600 = 2, hence
  // "12".
  ASSERT_EQ(nav->p_HindMediaInfoPopup(), RM_OK);
  host.playTime = 400;
  StartTrace();
  ASSERT_EQ(Show(kPlay), RM_OK);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Text(popup, "current_time"), "00:06:40");
  EXPECT_EQ(Line(), "12000000000000000000");
}

TEST_F(MediaInfo, FastPlayKillsThePopupTimerOnEveryTimeUpdate) {
  host.totalTime = 3600;
  host.playTime = 100;
  ASSERT_EQ(Show(kFF, 4), RM_OK);
  // Armed by hand, because fast play does not start this timer itself. The time update that
  // follows has to stop it.
  host.SetTimer(TIMER_POPUP, 30);
  host.playTime = 110;
  ASSERT_EQ(Show(kFF, 4), RM_OK);
  EXPECT_EQ(host.timers[TIMER_POPUP], 0);
}

TEST_F(MediaInfo, AStreamWhoseClockStartsLateIsCalibratedAgainstTheRecordedStart) {
  host.playingPath = "/mnt/usb/rec.ts";
  host.totalTime = 600;
  host.playTime = 1000;
  // A flag for one use: the next Show consumes it and asks the host to have the start time
  // recorded.
  nav->SetMediaInfoPrePlay(1);
  ASSERT_EQ(Show(kPlay), RM_OK);
  EXPECT_EQ(nav->MediaInfoPrePlay(), 0);
  EXPECT_EQ(host.tsRecordRequest, 1);
  // The clock reads 1000 in a stream of 600 seconds and no start is known yet, so no position can
  // be given.
  EXPECT_EQ(Text(popup, "current_time"), "--:--:--");
  EXPECT_EQ(Text(popup, "end_time"), "00:10:00");
  // The controller's first time update records the start.
  testing::internal::CaptureStdout();
  // Stores the path, the total of 600 and the start of 1000. Later calls are matched against this
  // path.
  EXPECT_EQ(nav->p_set_for_ts_file(), RMuint32(RM_OK));
  testing::internal::GetCapturedStdout();

  // 1300 - 1000 = 300 seconds into the stream, which is 00:05:00 and 300 * 20 / 600 = 10 segments.
  host.playTime = 1300;
  ASSERT_EQ(Show(kPlay), RM_OK);
  EXPECT_NE(out.find("p_Calibrate_ts_time3((/mnt/usb/rec.ts),t=600,p=1300,ts_start_time=1000)\nMatch\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Text(popup, "current_time"), "00:05:00");
  EXPECT_EQ(Line(), "11111111120000000000");

  // Another file with a late clock is not calibrated: no time, empty line.
  host.playingPath = "/mnt/usb/other.ts";
  host.playTime = 1400;
  ASSERT_EQ(Show(kPlay), RM_OK);
  EXPECT_NE(out.find("not Match\np_Calibrate_ts_time3((ts_filename=/mnt/usb/rec.ts),ts_total_time=600,"
                     "ts_start_time=1000)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Text(popup, "current_time"), "00:00:00");
  EXPECT_EQ(Line(), "00000000000000000000");
}

TEST_F(MediaInfo, ARecordedStreamWhoseClockStartsAtZeroKeepsNoName) {
  host.playingPath = "/mnt/usb/plain.ts";
  host.totalTime = 600;
  host.playTime = 5;
  testing::internal::CaptureStdout();
  // A clock of 5 lies within the total of 600, so there is no late start to record and the total
  // itself is returned.
  EXPECT_EQ(nav->p_set_for_ts_file(), 600u);
  host.playTime = 700;
  host.playingPath = "";
  EXPECT_EQ(nav->p_set_for_ts_file(), RMuint32(RM_ERROR));
  // 700 is beyond the total, but neither call above recorded a start, so calibration has nothing
  // to work with and answers -1.
  EXPECT_EQ(nav->p_Calibrate_ts_time3(600, 700), -1);
  testing::internal::GetCapturedStdout();
}

TEST_F(MediaInfo, TheResumeFlagTakesTheJumpTimeAndForgetsIt) {
  host.totalTime = 3600;
  host.playTime = 10;
  host.seekKind = 557;
  host.seekTarget = 1800;
  // The last argument makes the popup take the host's jump target, 1800, in place of the play
  // time, 10. The target is then cleared so that it is used once.
  ASSERT_EQ(Show(kSkipF, 0, 1), RM_OK);
  EXPECT_EQ(Text(popup, "current_time"), "00:30:00");
  EXPECT_EQ(host.seekKind, 548u);
  EXPECT_EQ(host.seekTarget, 0u);
}

TEST_F(MediaInfo, TheRepeatMarkFollowsTheRepeatMode) {
  guiButtonType* mark = popup->buttons[6];
  // Confirms that position 6 really is the repeat mark before the rows rely on it.
  ASSERT_STREQ(mark->name, "repeat_mark");
  // Mode 3 is unknown: it prints a message, and the mark reads 2, just as the mode 6 row before it
  // left it.
  struct Case {
    RMuint32 mode, state;
  } cases[] = {{1, 1}, {0, 0}, {6, 2}, {3, 2}};
  for (const Case& c : cases) {
    host.repeatMode = c.mode;
    testing::internal::CaptureStdout();
    nav->p_ShowMediaTimeLine_set_repeat();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mark->part.state, c.state) << c.mode;
    if (c.mode == 3) {
      EXPECT_EQ(printed, "p_ShowMediaTimeLine_set_repeat() unknown repeat mode=3\n");
    }
  }
}

TEST_F(MediaInfo, ResetAndTheControllerEntryPoints) {
  host.totalTime = 100;
  host.playTime = 10;
  ASSERT_EQ(Show(kPlay), RM_OK);
  // Set after Show so that the reset has a target to clear. The timer checked below was armed by
  // that Show.
  host.seekTarget = 5;
  nav->MediaInfo_reset();
  EXPECT_EQ(nav->MediaInfo().state, 548u);
  EXPECT_EQ(nav->MediaInfo().fileName[0], '\0');
  EXPECT_EQ(host.timers[TIMER_POPUP], 0);
  EXPECT_EQ(host.seekTarget, 0u);

  host.mainSelectType = 161;
  // A refusal names the value that was required: 162 when music is not selected, then 549 when the
  // player is not playing.
  EXPECT_EQ(nav->p_UpdateMusicStatus(), 162u);
  host.mainSelectType = 162;
  host.playerState = 551;
  EXPECT_EQ(nav->p_UpdateMusicStatus(), 549u);
  host.playerState = 549;
  EXPECT_EQ(nav->p_UpdateMusicStatus(), RMuint32(RM_OK));
  EXPECT_EQ(nav->MediaInfo().state, 549u);
  EXPECT_EQ(nav->m_currentObject, popup->id);

  host.playerState = 548;
  // Here the returned code is the state that prevented the update. Pause, 551, does not prevent
  // it.
  EXPECT_EQ(nav->p_ShowMediaTimeLine_update_repeat(), 548u);
  host.playerState = 551;
  host.repeatMode = 6;
  EXPECT_EQ(nav->p_ShowMediaTimeLine_update_repeat(), RMuint32(RM_OK));
  EXPECT_EQ(popup->buttons[6]->part.state, 2u);

  testing::internal::CaptureStdout();
  // An id that belongs to no button fails in GetObjectIndex() before the times are used.
  EXPECT_EQ(nav->p_ShowMediaTimeLine(0x10000 + 999, 10, 5), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p_ShowMediaTimeLine() GetObjectIndex() error");
}

// 20 means nothing changed, 21 that only the current time did, and 22 that the name, state, total
// or speed did. Each row is compared with what the row before it stored, so their order matters:
// the same values as the first row give 20 in the second.
TEST_F(MediaInfo, CheckAndSetAnswersWhatChanged) {
  struct Step {
    const char* name;
    RMuint32 state, total, current, speed, answer;
  } steps[] = {{"a", 549, 10, 1, 0, 22}, {"a", 549, 10, 1, 0, 20}, {"a", 549, 10, 2, 0, 21},
               {"a", 549, 10, 2, 0, 20}, {"b", 549, 10, 2, 0, 22}, {"b", 553, 10, 2, 2, 22},
               {"b", 553, 10, 2, 4, 22}, {"b", 553, 11, 2, 4, 22}, {"b", 553, 11, 3, 4, 21}};
  for (const Step& s : steps)
    EXPECT_EQ(nav->Check_and_Set_MediaInfo_struct(s.name, s.state, s.total, s.current, s.speed), s.answer)
        << s.name << " " << s.state << " " << s.current;
}

}  // namespace
