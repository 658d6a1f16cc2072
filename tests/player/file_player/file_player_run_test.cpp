// Open, Close and the "PlaybackThread": pictures through detection and the
// picture stand-in, videos through the external player's stand-in
// (firmware/usr/bin/test_rmfp.mkv).
#include "file_player_fixture.h"

namespace {

using namespace fileplayertest;
using namespace std::chrono_literals;

TEST_F(FilePlayerRun, PicturePlaysThenStopsAndCloses) {
  std::string out;
  // Open returns once the thread is created. Detection and playback happen on that thread, so the
  // test has to wait for PLAY.
  ASSERT_EQ(Open("/m/pic.jpg", 3, &out), RM_OK);
  EXPECT_NE(out.find("RMfilePlayer::Open(/m/pic.jpg)\n"), std::string::npos);
  ASSERT_TRUE(Playing());
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 1), 1);
  EXPECT_EQ(Do([&] { return player_->Stop(); }), RM_OK);
  EXPECT_EQ(p_media_type.load(), 0);
  // Stop only tells the run to end; joining the thread and reaching CLOSE is left to the passes.
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  EXPECT_EQ(States(), (std::vector<RMuint32>{MEDIA_PLAYER_PLAY, MEDIA_PLAYER_STOP, MEDIA_PLAYER_CLOSE}));
  std::vector<RMuint32> ids = playertest::NoticeIds();
  EXPECT_TRUE(Has(ids, KELVARO_MESSAGE_DECODER_INITIALIZED));
  EXPECT_FALSE(Has(ids, KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerRun, CloseRightAfterOpenStopsOnceThePlayStarted) {
  tree_->SetScale("2");  // the run starts 200 ms after Open
  ASSERT_EQ(Open("/m/pic.jpg", 3), RM_OK);
  // The run has not reported PLAY yet, so it cannot be stopped now. Close reports CLOSE at once
  // and leaves m_stopPending set for the passes to act on, while the thread goes on starting.
  EXPECT_EQ(Do([&] { return player_->Close(); }), RM_OK);
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(player_->m_stopPending, 1);
  EXPECT_EQ(player_->m_opened, 0);
  // The passes send STOP until the run is stopped, then close it.
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_STOP));
  EXPECT_EQ(player_->m_stopPending, 0);
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  // The PLAY comes from the run that started after Close had returned. The CLOSE state seen above
  // therefore did not mean that the thread was gone.
  EXPECT_EQ(States(), (std::vector<RMuint32>{MEDIA_PLAYER_PLAY, MEDIA_PLAYER_STOP, MEDIA_PLAYER_CLOSE}));
}

TEST_F(FilePlayerRun, AFileThatDoesNotDetectSendsTheDriveError) {
  // Detection runs on the playback thread, so a missing file cannot fail Open itself. The error
  // arrives as a notice, followed by the end-of-stream flag that lets the passes close the run.
  ASSERT_EQ(Open("/m/missing.jpg", 3), RM_OK);
  ASSERT_TRUE(WaitFor([&] { return player_->m_endOfStream.load() != 0; }));
  EXPECT_TRUE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
}

TEST_F(FilePlayerRun, AVideoGoesToTheExternalPlayerAndItsKeysFollow) {
  // Ten minutes is far longer than the test, so the external player cannot end by itself and hide
  // a stop that failed.
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  ASSERT_EQ(Open("/m/film.avi", 1), RM_OK);  // not an mkv: external all the same
  // The flag and the PLAY state are set separately, so both are waited for before keys are sent.
  ASSERT_TRUE(WaitFor([] { return p_run_other_player.load() != 0; }));
  ASSERT_TRUE(Playing());
  EXPECT_EQ(tree_->Calls("test_rmfp.mkv").back(), "test_rmfp.mkv '-prebuf' '1024' '-nosubs' '/m/film.avi'");
  std::vector<RMint32> speeds;
  std::vector<RMuint32> states;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Do([&] { return player_->InterpretCommand(RM_HW_FAST_FORWARD, nullptr); }), RM_OK);
    speeds.push_back(player_->GetSpeed());
    states.push_back(player_->GetState());
  }
  // The external player has its own speed cycle: 2, 4, 8, then back to normal play with speed 0.
  // It does not climb to 32 as the sample-player path does.
  EXPECT_EQ(speeds, (std::vector<RMint32>{2, 4, 8, 0}));
  EXPECT_EQ(states, (std::vector<RMuint32>{MEDIA_PLAYER_FAST_FORWARD, MEDIA_PLAYER_FAST_FORWARD,
                                           MEDIA_PLAYER_FAST_FORWARD, MEDIA_PLAYER_PLAY}));
  // Speed commands alternate with "p 0", and the log ends on "p 0", which matches the return to
  // PLAY on the fourth press.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"+ 2", "p 0", "] 4", "p 0", "] 8", "p 0"}));
  // The letter queue stays out of it.
  EXPECT_EQ(RMGetKey(), 10);

  // STOP ends the external run through its FIFO.
  std::string out = playertest::Stdout([&] { EXPECT_EQ(player_->InterpretCommand(RM_HW_STOP, nullptr), RM_OK); });
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_FALSE(p_run_other_player.load());
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerRun, AnMkvStopsThroughTheQuitFifo) {
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  ASSERT_EQ(Open("/m/film.mkv", 1), RM_OK);
  ASSERT_TRUE(WaitFor([] { return p_run_other_player.load() != 0; }));
  // Opened as kind 1, the file is now kind 5. An mkv is told apart here, and Stop takes a
  // different way for it than for the avi.
  ASSERT_EQ(p_media_type.load(), 5);
  // Stop reaches the external process directly, so the last command logged is the quit through the
  // FIFO and not a letter left in the queue.
  std::string out = playertest::Stdout([&] { EXPECT_EQ(player_->Stop(), RM_OK); });
  EXPECT_NE(out.find("---TEVO:fileplayer:p_StopFile_rmfp:2161\n"), std::string::npos) << out;
  EXPECT_EQ(p_media_type.load(), 0);
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(Commands().back(), "fifo q");
}

TEST_F(FilePlayerRun, CloseAfterStopEndsAnExternalPlayThatIsNoMkv) {
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  ASSERT_EQ(Open("/m/film.avi", 1), RM_OK);
  ASSERT_TRUE(WaitFor([] { return p_run_other_player.load() != 0; }));
  ASSERT_TRUE(Playing());
  ASSERT_EQ(Do([&] { return player_->Stop(); }), RM_OK);  // only queues 'q'
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_STOP);
  const auto start = Clock::now();
  // Nobody reads the queued 'q' while the external player runs, so Close has to end the process
  // itself. Joining within 5 seconds, against a film of ten minutes, shows that it did not just
  // wait for the end.
  EXPECT_EQ(Do([&] { return player_->Close(); }), RM_OK);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
}

TEST_F(FilePlayerRun, AnExternalPlayerThatNeverStartsSendsTheDriveError) {
  // The smaller scale shortens the player's waits, so the failed connection is noticed quickly.
  tree_->SetScale("0.1");
  tree_->Write("/tmp/test_rmfp.conf", "exit_before_connect=1\n");
  ASSERT_EQ(Open("/m/film.mkv", 1), RM_OK);
  ASSERT_TRUE(WaitFor([&] { return player_->m_endOfStream.load() != 0; }));
  std::vector<RMuint32> ids = playertest::NoticeIds();
  EXPECT_TRUE(Has(ids, KELVARO_MESSAGE_DRIVE_ERROR));
  // The decoder notice belongs to a run that really started, so a failed start must send the error
  // without it.
  EXPECT_FALSE(Has(ids, KELVARO_MESSAGE_DECODER_INITIALIZED));
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
}

TEST_F(FilePlayerRun, OpenDuringARunStopsItFirst) {
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  ASSERT_EQ(Open("/m/one.mkv", 1), RM_OK);
  ASSERT_TRUE(WaitFor([] { return p_run_other_player.load() != 0; }));
  ASSERT_TRUE(Playing());
  // 'q' left by nobody reading it must not end the next picture run.
  ASSERT_EQ(Open("/m/pic.jpg", 3), RM_OK);
  // The old run has just ended, but its end-of-stream flag must not carry over, or the next pass
  // would close the new run.
  EXPECT_EQ(player_->m_endOfStream.load(), 0);
  EXPECT_EQ(p_media_type.load(), 3);  // the old run's Stop does not reset the new kind
  // PLAY alone could still be the state of the old run. Requiring the external flag to be clear at
  // the same moment ties it to the picture.
  ASSERT_TRUE(WaitFor([&] { return player_->GetState() == MEDIA_PLAYER_PLAY && !p_run_other_player; }));
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 1), 1);
  // The old run's end does not stop the new one.
  for (int i = 0; i < 10; ++i) {
    // A late effect of the old run would show up in a pass, so ten of them are run over about 100
    // ms before the state is checked.
    playertest::Stdout([&] { player_->ProcessData(); });
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_PLAY);
  ASSERT_EQ(Open("/m/two.mkv", 1), RM_OK);
  // The call count of 2 proves that the second external player was launched; the PLAY state by
  // itself could belong to the picture run before it.
  ASSERT_TRUE(WaitFor([&] {
    return tree_->Calls("test_rmfp.mkv").size() == 2 && p_run_other_player && player_->GetState() == MEDIA_PLAYER_PLAY;
  }));
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 1), 1);
  // Deleting the player while it plays stops and joins the run first.
  const auto start = Clock::now();
  Delete();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  EXPECT_FALSE(p_run_other_player.load());
  // The closed notice must come last: anything after it would reach the controller from a player
  // that no longer exists.
  EXPECT_EQ(playertest::NoticeIds().back(), static_cast<RMuint32>(KELVARO_MESSAGE_PLAYER_CLOSED));
}

TEST_F(FilePlayerRun, DeletingAPlayingPictureRunJoinsIt) {
  ASSERT_EQ(Open("/m/pic.jpg", 3), RM_OK);
  ASSERT_TRUE(Playing());
  Delete();
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
}

TEST_F(FilePlayerRun, DeletingRightAfterOpenJoinsTheStartingRun) {
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  ASSERT_EQ(Open("/m/film.mkv", 1), RM_OK);
  const auto start = Clock::now();
  // There is no wait in between, so the thread may be anywhere in its start. The destructor has to
  // cope with a run that has not reported PLAY and still join it within 5 seconds.
  Delete();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
}

TEST_F(FilePlayerRun, ManyOpenCloseCyclesLeaveNothingBehind) {
  tree_->SetScale("0.05");
  // Odd rounds stop a playing run and even rounds close one that is starting, so both ways down
  // alternate on the same player and anything left by one meets the other.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Open("/m/pic.jpg", 3), RM_OK) << i;
    if (i % 2) {
      ASSERT_TRUE(Playing()) << i;
      ASSERT_EQ(Do([&] { return player_->Stop(); }), RM_OK) << i;
    } else {
      // Usually before the run reported PLAY: the stop is left pending and
      // the passes send it. On a slow machine the run may have reported PLAY
      // already, and Close stops it at once.
      ASSERT_EQ(Do([&] { return player_->Close(); }), RM_OK) << i;
      if (player_->m_stopPending) {
        // The state is already CLOSE while a stop is pending, so waiting for CLOSE straight away
        // would succeed after one pass with the run still alive. Waiting for STOP first avoids
        // that.
        ASSERT_TRUE(PassUntil(MEDIA_PLAYER_STOP)) << i;
      }
    }
    ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE)) << i;
  }
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  // Notices pile up over all 200 rounds, so one check covers every run.
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerRun, APathTooLongIsRefused) {
  std::string out;
  // The 3 characters of "/m/" plus 1021 make 1024, and with the terminating zero that is one more
  // than a buffer of 1024 holds. The 1020 used below gives 1023 plus the zero, an exact fit.
  EXPECT_EQ(Open("/m/" + std::string(1021, 'a'), 3, &out), RM_ERROR);
  EXPECT_NE(out.find("RMfilePlayer::Open: path too long (1024)\n"), std::string::npos) << out;
  // The refusal comes before the usual trace line, before any thread exists and before m_opened is
  // set, so there is nothing to undo.
  EXPECT_EQ(out.find("RMfilePlayer::Open(/m/"), std::string::npos);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  EXPECT_EQ(player_->m_opened, 0);
  // 1023 characters still fit.
  EXPECT_EQ(Open("/m/" + std::string(1020, 'a'), 3), RM_OK);
  // No such file exists, so the run ends by itself. Waiting for that keeps the thread from working
  // on play_opt while the path is compared.
  ASSERT_TRUE(WaitFor([&] { return player_->m_endOfStream.load() != 0; }));
  EXPECT_STREQ(play_opt.path, ("/m/" + std::string(1020, 'a')).c_str());
}

TEST_F(FilePlayerRun, AFailedThreadAnswers9AndStaysInClose) {
  // The failure is set globally by name, so it is cleared straight after the call to keep it from
  // affecting later thread starts.
  sim_fail_set("RMCreateThread:PlaybackThread");
  EXPECT_EQ(Open("/m/pic.jpg", 3), RM_ERROR);
  sim_fail_set("");
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(player_->m_opened, 1);
}

}  // namespace
