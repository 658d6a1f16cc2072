// The file player's key table on the sample-player path, and the hooks the
// SDK reads keys through.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "player_test_support.h"
#include "player/file_player.h"
#include "player_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Everything the hooks hand out, in order: letters, then numbers.
struct Drained {
  // The two queues are read one after the other, so how letters and numbers were interleaved is
  // lost. A test that cares about that order has to read the hooks itself.
  std::string letters;
  std::vector<RMint32> numbers;
};

Drained Drain() {
  Drained d;
  // RMGetKey answers 10 when no letter is waiting, which ends the loop. Numbers live in a queue of
  // their own and end with the first answer that is not RM_OK.
  for (RMint32 k = RMGetKey(); k != 10; k = RMGetKey()) d.letters.push_back(static_cast<char>(k));
  RMint32 n = 0;
  while (RMTermGetInt32(&n) == RM_OK) d.numbers.push_back(n);
  return d;
}

// No file is opened here, so no playback loop consumes the queues and what a key put there stays
// until the test reads it.
class FilePlayerKeys : public testing::Test {
 protected:
  void SetUp() override {
    tree_.reset(new playertest::DeviceTree("0.2"));
    InitContext(&ctx_);
    ctx_.playerHost = &gui_;
    playertest::Stdout([&] { player_.reset(new RMfilePlayer(&ctx_)); });
    ctx_.player = player_.get();
    p_media_type = 0;
    playertest::ClearNotices();
  }
  void TearDown() override {
    // The context must drop the player first, since the hooks look up the current player through
    // it.
    ctx_.player = nullptr;
    playertest::Stdout([&] { player_.reset(); });
    tree_.reset();
  }
  RMstatus Key(RMremoteKey key, RMint32* value = nullptr) {
    RMstatus r = RM_OK;
    playertest::Stdout([&] { r = player_->InterpretCommand(key, value); });
    return r;
  }
  // This sets the state directly, without a run behind it. The speed handed over is 2, which is
  // why a second rewind in the table doubles to 4.
  void Enter(typeMediaPlayerSate state) {
    RMint8 speed = 2;
    playertest::Stdout([&] { player_->SetState(state, &speed); });
  }
  // Stream information of kind 1 whose byte 17 says there are tracks.
  void WithTracks(RMuint8 flag) {
    RMFileStreamInfo info{};
    // Byte 16 is set as well so that no 617 notice is sent, leaving the track flag as the only
    // thing that varies.
    info.kind = 1;
    info.body[17] = flag;
    info.body[16] = 1;
    player_->SetStreamInfo(&info);
  }

  std::unique_ptr<playertest::DeviceTree> tree_;
  typeKelvaroContext ctx_{};
  playertest::HostDouble gui_;
  std::unique_ptr<RMfilePlayer> player_;
};

// `from` is the state before the key, `to` the state after it, and `letters` and `numbers` are
// what the key must leave in the two queues.
struct KeyCase {
  const char* name;
  typeMediaPlayerSate from;
  RMremoteKey key;
  RMint32 value;
  RMstatus answer;
  const char* letters;
  std::vector<RMint32> numbers;
  typeMediaPlayerSate to;
};

TEST_F(FilePlayerKeys, SampleplayerKeyTable) {
  // Speeds are queued as 256 times the factor, negative for rewind: factor 2 gives 512 and factor
  // 4 gives -1024. Starting from PAUSE or STEP puts a 'p' in front to resume first, and a repeated
  // rewind sends only '=' because the direction is already set.
  const KeyCase cases[] = {
      {"PlayPauses", MEDIA_PLAYER_PLAY, RM_HW_PLAY, 0, RM_OK, " ", {}, MEDIA_PLAYER_PAUSE},
      {"PlayResumes", MEDIA_PLAYER_PAUSE, RM_HW_PLAY, 0, RM_OK, "p", {}, MEDIA_PLAYER_PLAY},
      {"PauseWhilePaused", MEDIA_PLAYER_PAUSE, RM_HW_PAUSE_STEP, 0, RM_OK, "", {}, MEDIA_PLAYER_PAUSE},
      {"Pause", MEDIA_PLAYER_PLAY, RM_HW_PAUSE_STEP, 0, RM_OK, " ", {}, MEDIA_PLAYER_PAUSE},
      {"ForwardFromPlay", MEDIA_PLAYER_PLAY, RM_HW_FAST_FORWARD, 0, RM_OK, "]=", {512}, MEDIA_PLAYER_FAST_FORWARD},
      {"ForwardFromPause", MEDIA_PLAYER_PAUSE, RM_HW_FAST_FORWARD, 0, RM_OK, "p]=", {512}, MEDIA_PLAYER_FAST_FORWARD},
      {"RewindFromStep", MEDIA_PLAYER_STEP, RM_HW_FAST_REWIND, 0, RM_OK, "p[=", {-512}, MEDIA_PLAYER_FAST_REWIND},
      {"RewindAgain", MEDIA_PLAYER_FAST_REWIND, RM_HW_FAST_REWIND, 0, RM_OK, "=", {-1024}, MEDIA_PLAYER_FAST_REWIND},
      {"GoToTime", MEDIA_PLAYER_PAUSE, 56, 4321, RM_OK, "f", {4321}, MEDIA_PLAYER_PLAY},
      {"JumpsDoNothing", MEDIA_PLAYER_PLAY, 57, 10, RM_OK, "", {}, MEDIA_PLAYER_PLAY},
      {"Stop", MEDIA_PLAYER_PLAY, RM_HW_STOP, 0, RM_OK, "q", {}, MEDIA_PLAYER_STOP},
      {"StopWhenStopped", MEDIA_PLAYER_STOP, RM_HW_STOP, 0, RM_ERROR, "", {}, MEDIA_PLAYER_STOP},
      {"OtherKey", MEDIA_PLAYER_PLAY, RM_HW_UP, 0, RM_ERROR, "", {}, MEDIA_PLAYER_PLAY},
      {"TracksWithoutInfo", MEDIA_PLAYER_PLAY, RM_HW_NEXT_TRACK, 0, RM_OK, "", {}, MEDIA_PLAYER_PLAY},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The drain comes after the state change, so neither that change nor leftovers of the previous
    // case count as output of this key.
    Enter(c.from);
    Drain();
    // The cases are const while the key handler takes a writable pointer, so each gets a copy.
    RMint32 value = c.value;
    EXPECT_EQ(Key(c.key, &value), c.answer);
    Drained d = Drain();
    EXPECT_EQ(d.letters, c.letters);
    EXPECT_EQ(d.numbers, c.numbers);
    EXPECT_EQ(player_->GetState(), c.to);
  }
}

// Enter is not called, so the player is still in the CLOSE state it was built in. Key 56 also gets
// no value here and must be refused before one is needed.
TEST_F(FilePlayerKeys, KeysInCloseAreRefusedAndQueueNothing) {
  for (RMremoteKey key : {RMremoteKey{RM_HW_PLAY}, RMremoteKey{RM_HW_STOP}, RMremoteKey{RM_HW_FAST_FORWARD}, RMremoteKey{56}}) {
    EXPECT_EQ(Key(key), RM_ERROR) << key;
  }
  EXPECT_EQ(Drain().letters, "");
}

TEST_F(FilePlayerKeys, SpeedsWrapFrom32To2) {
  Enter(MEDIA_PLAYER_PLAY);
  std::vector<RMint32> numbers;
  std::vector<RMint32> speeds;
  // Seven presses cover the five speeds and the wrap: 32 queues 32 * 256 = 8192, then the sixth
  // press starts again at 2 with 512. Draining after each press keeps the queues from filling up.
  for (int i = 0; i < 7; ++i) {
    playertest::ClearNotices();
    ASSERT_EQ(Key(RM_HW_FAST_FORWARD), RM_OK);
    for (RMint32 n : Drain().numbers) numbers.push_back(n);
    speeds.push_back(player_->GetSpeed());
  }
  EXPECT_EQ(numbers, (std::vector<RMint32>{512, 1024, 2048, 4096, 8192, 512, 1024}));
  EXPECT_EQ(speeds, (std::vector<RMint32>{2, 4, 8, 16, 32, 2, 4}));
}

TEST_F(FilePlayerKeys, GoToTimeEmptiesTheQueuesAndQueuesItsNumberFirst) {
  Enter(MEDIA_PLAYER_PLAY);
  // These entries are the bait: if the jump did not empty the number queue, the first number read
  // below would be 512 and not 90000.
  ASSERT_EQ(Key(RM_HW_FAST_FORWARD), RM_OK);  // ']' '=' 512 left unread
  RMint32 ms = 90000;
  ASSERT_EQ(Key(56, &ms), RM_OK);
  // The number is there before its letter.
  RMint32 n = 0;
  EXPECT_EQ(RMTermGetInt32(&n), RM_OK);
  EXPECT_EQ(n, 90000);
  // One 'f' followed by the empty answer shows that the earlier ']' and '=' are gone too.
  EXPECT_EQ(RMGetKey(), 'f');
  EXPECT_EQ(RMGetKey(), 10);
}

TEST_F(FilePlayerKeys, TrackKeysNeedTheStreamsFlag) {
  Enter(MEDIA_PLAYER_PLAY);
  playertest::ClearNotices();
  WithTracks(1);
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{628}));  // logo, no 617 with byte 16 set
  EXPECT_EQ(Key(RM_HW_PREV_TRACK), RM_OK);
  EXPECT_EQ(Key(RM_HW_NEXT_TRACK), RM_OK);
  EXPECT_EQ(Drain().letters, "DS");
  // With the flag at 0 the key is still answered with RM_OK, but no letter is queued. The return
  // value alone cannot tell the two cases apart.
  WithTracks(0);
  EXPECT_EQ(Key(RM_HW_NEXT_TRACK), RM_OK);
  EXPECT_EQ(Drain().letters, "");
}

TEST_F(FilePlayerKeys, AFullQueueDropsTheLetterAndStopAnswersItsStatus) {
  Enter(MEDIA_PLAYER_PLAY);
  // Letters are stored in the pointer-sized queue entries themselves, not as addresses. Filling
  // every entry leaves no room for the 'q' of Stop.
  for (RMuint32 i = 0; i < kRemoteQueueEntries; ++i) {
    ASSERT_EQ(RMInsertLastCoreQueue(remote_cmd_queue.load(), reinterpret_cast<void*>(static_cast<uintptr_t>('x'))), RM_OK);
  }
  // Stop depends on its letter being queued, so the state must stay PLAY when that fails. Moving
  // to STOP would claim a stop the loop was never told about.
  EXPECT_EQ(Key(RM_HW_STOP), RM_ERROR);
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_PLAY);
  EXPECT_EQ(Drain().letters, std::string(kRemoteQueueEntries, 'x'));
}

TEST_F(FilePlayerKeys, StreamInformationAndTotalTime) {
  RMuint32 seconds = 0;
  // Two different refusals: a message that is no query answers RM_NOTIMPLEMENTED, while the total
  // time without stream information answers RM_ERROR.
  EXPECT_EQ(player_->GetInfo(KELVARO_MESSAGE_EOS, &seconds), RM_NOTIMPLEMENTED);
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_ERROR);
  RMFileStreamInfo info{};
  info.kind = 1;
  // The low byte comes first: 0x34 then 0x12 reads as 0x1234, the answer to query 627. For kind 1
  // the total time comes from offset 536, here 100.
  info.body[12] = 0x34;
  info.body[13] = 0x12;
  info.body[536] = 100;
  playertest::ClearNotices();
  player_->SetStreamInfo(&info);
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{617}));
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_OK);
  EXPECT_EQ(seconds, 100u);
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(627), &seconds), RM_OK);
  EXPECT_EQ(seconds, 0x1234u);
  // The detected duration wins.
  play_opt.duration_ms = 7999;
  // Milliseconds are cut down to whole seconds, not rounded, so 7999 gives 7.
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_OK);
  EXPECT_EQ(seconds, 7u);
  // The option block is global. Putting 0 back lets the stream information answer again here and
  // keeps the value out of later tests.
  play_opt.duration_ms = 0;
  // For kind 2 the total time sits at offset 12, the place kind 1 uses for query 627, and 627 then
  // answers 0.
  info = RMFileStreamInfo{};
  info.kind = 2;
  info.body[12] = 42;
  player_->SetStreamInfo(&info);
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_OK);
  EXPECT_EQ(seconds, 42u);
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(627), &seconds), RM_OK);
  EXPECT_EQ(seconds, 0u);
  // A null pointer discards the stored information, so the query is refused as it was at the
  // start.
  player_->SetStreamInfo(nullptr);
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_ERROR);
}

// Before any player exists, and with no current player, the hooks answer
// at once and touch nothing.
TEST(FilePlayerHooks, WithoutAPlayerTheyAnswerAtOnce) {
  // The queue exists only while a player does, so this also checks that players of earlier tests
  // were deleted.
  ASSERT_EQ(remote_cmd_queue.load(), nullptr);
  // One limit of 100 ms covers all the calls below, which exposes a hook that waits for a key.
  const auto start = Clock::now();
  EXPECT_EQ(RMGetKey(), 10);
  // The values 'z', 77 and 88 are markers: an empty answer must leave the caller's variable as it
  // was.
  RMascii letter = 'z';
  EXPECT_EQ(RMGetKeyNoWait(&letter), 0);
  EXPECT_EQ(letter, 'z');
  EXPECT_EQ(RMKeyAvailable(), 0);
  RMint32 i = 77;
  RMuint32 u = 88;
  EXPECT_EQ(RMTermGetInt32(&i), 0);
  EXPECT_EQ(RMTermGetUint32(&u), 0);
  EXPECT_EQ(i, 77);
  EXPECT_EQ(u, 88u);
  RMFileStreamInfo info{};
  RMFileStreamInfoCallback(&info);
  RMDCCInfo(&info);
  RMDCCInfo(nullptr);
  playertest::Stdout([] { RMEOSCallback(); });
  EXPECT_EQ(RMPlayNonInterleavedAVI(), 1);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));

  // A player's context with no current player: queues exist, still no wait.
  playertest::DeviceTree tree("0.2");
  // The player is built on this context but not entered in it as the current one. That is the
  // state being tested: the queues exist, yet the hooks find no player.
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  playertest::HostDouble gui;
  ctx.playerHost = &gui;
  std::unique_ptr<RMfilePlayer> player;
  playertest::Stdout([&] { player.reset(new RMfilePlayer(&ctx)); });
  playertest::ClearNotices();
  EXPECT_EQ(RMGetKey(), 10);
  EXPECT_EQ(RMKeyAvailable(), 0);
  RMFileStreamInfoCallback(&info);
  RMDCCInfo(&info);  // no player to move to PLAY; the controller still hears 623
  std::string out = playertest::Stdout([] { RMEOSCallback(); });
  EXPECT_NE(out.find("received EOS"), std::string::npos);
  // Exactly two notices, in call order: 623 from RMDCCInfo and 584 from RMEOSCallback. The stream
  // information callback sends nothing without a player.
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{623, 584}));
  EXPECT_EQ(player->GetState(), MEDIA_PLAYER_CLOSE);
  // The same call as before now has a player to act on and moves it from CLOSE to PLAY.
  ctx.player = player.get();
  RMDCCInfo(&info);
  EXPECT_EQ(player->GetState(), MEDIA_PLAYER_PLAY);
  // The order matters again: out of the context first, then deleted. The queue pointer must be
  // null afterwards, so that late hooks take the early answer.
  ctx.player = nullptr;
  playertest::Stdout([&] { player.reset(); });
  EXPECT_EQ(remote_cmd_queue.load(), nullptr);
  EXPECT_EQ(RMGetKey(), 10);
}

}  // namespace
