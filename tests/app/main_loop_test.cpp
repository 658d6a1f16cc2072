/*
 * Tests single passes of the main loop and the functions it is built from: choosing a player for a
 * disc type, sending keys, pacing the key wait and the periodic refreshes. A scripted player and
 * decoder record what the loop does and give prepared answers, a scripted key source replaces the
 * remote, and a recording GUI keeps the notifications. The fixture sets the refresh clocks an hour
 * ahead, so a refresh happens only in tests that set them back.
 */
#include <sys/time.h>

#include <deque>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "controller/gui_controller.h"
#include "player/decoder_iface.h"
#include "player/file_player.h"
#include "test_support.h"
#include "../player/decoder_double.h"

namespace {

// A player whose key answers are scripted.
class ScriptedPlayer : public RMmediaPlayerIface {
 public:
  // The kind can be chosen so that IsNewDiscMedia can be tested against players of several types.
  explicit ScriptedPlayer(typeKelvaroContext* ctx, typeMediaPlayer kind = MEDIA_PLAYER_FILE)
      : RMmediaPlayerIface(ctx, kind) {}
  RMstatus InterpretCommand(RMremoteKey key, void*) override {
    keys.push_back(key);
    // Once the script is used up each key is accepted, so a test lists only the answers it cares
    // about.
    if (answers.empty()) return RM_OK;
    RMstatus a = answers.front();
    answers.pop_front();
    return a;
  }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override {
    ++processed;
    return RM_OK;
  }
  RMstatus Open(char*) override { return RM_OK; }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
  typeMediaPlayerSate GetState() override { return state; }
  RMstatus UpdateMediaInfo() override {
    ++mediaInfo;
    return RM_OK;
  }

  std::deque<RMstatus> answers;
  std::vector<RMremoteKey> keys;
  int processed = 0;
  int mediaInfo = 0;
  typeMediaPlayerSate state = MEDIA_PLAYER_CLOSE;
};

class ScriptedDecoder : public DecoderDouble {
 public:
  using DecoderDouble::DecoderDouble;
  RMstatus Close() override { return RM_OK; }
  RMstatus UpdateOutputs(RMuint8 autoSwitch) override {
    lastAutoSwitch = autoSwitch;
    ++updates;
    // The answer is what makes the loop notify the GUI or stay silent; updates counts the calls,
    // to show whether a refresh was due.
    return answer;
  }
  RMstatus SetHDMIChip(RMuint8) override { return RM_OK; }
  RMstatus answer = RM_OK;
  int updates = 0;
  RMuint8 lastAutoSwitch = 0;
};

// Keys the pass reads, with the time-outs it asked for.
std::deque<RMremoteKey> g_keys;
std::vector<RMuint32> g_timeouts;
// Notes the time-out before looking for a key, so g_timeouts has one entry for each read. An empty
// script answers 0, meaning no key.
RMremoteKey ScriptedKeys(typeKelvaroContext*, RMuint32 timeoutUs) {
  g_timeouts.push_back(timeoutUs);
  if (g_keys.empty()) return 0;
  RMremoteKey k = g_keys.front();
  g_keys.pop_front();
  return k;
}

class MainLoop : public testing::Test {
 protected:
  void SetUp() override {
    ctx_ = new typeKelvaroContext();
    InitContext(ctx_);
    ctx_->frontPanel = -1;
    gui_ = new RecordingGui(ctx_);
    ctx_->gui = gui_;
    g_keys.clear();
    g_timeouts.clear();
    // Far in the future: no refresh unless a test asks for one.
    gettimeofday(&clocks_.media, nullptr);
    clocks_.media.tv_sec += 3600;
    clocks_.outputs = clocks_.media;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The fixture owns whichever player the context holds at the end. The decoder is not deleted
    // here, so a test that sets one must detach and delete it itself.
    delete ctx_->player;
    delete gui_;
    delete ctx_;
  }
  ScriptedPlayer* GivePlayer() {
    auto* p = new ScriptedPlayer(ctx_);
    ctx_->player = p;
    ctx_->mediaChecked = 1;  // the drive check does not replace it
    return p;
  }
  void Pass() { MainLoopPass(ctx_, &clocks_, ScriptedKeys); }

  typeKelvaroContext* ctx_ = nullptr;
  RecordingGui* gui_ = nullptr;
  MainLoopClocks clocks_{};
};

TEST_F(MainLoop, CreateMediaPlayerByDiscType) {
  struct Case {
    RMuint32 type;
    RMstatus status;
    bool player;
    RMuint32 typeAfter;
    RMuint32 message;  // 0: none
  };
  // Type 587 is turned into 592 and keeps its player although the status is an error. Types 588
  // and 596 are reported as not playable with message 597, and only 592 succeeds, with message
  // 619.
  const Case cases[] = {
      {586, RM_ERROR, false, 586, 0},
      {587, RM_ERROR, true, 592, 0},  // the file player cannot open the device yet
      {588, RM_DISC_NOT_PLAYABLE, false, 588, 597},
      {589, RM_ERROR, false, 589, 0},
      {590, RM_ERROR, false, 590, 0},
      {591, RM_ERROR, false, 591, 0},
      {592, RM_OK, true, 592, 619},
      {593, RM_ERROR, false, 593, 0},
      {594, RM_ERROR, false, 594, 0},
      {595, RM_ERROR, false, 595, 0},
      {596, RM_DISC_NOT_PLAYABLE, false, 596, 597},
      {597, RM_ERROR, false, 597, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    delete ctx_->player;
    // Starting with a player in place shows that the rows expecting none really lose the old one.
    ctx_->player = new ScriptedPlayer(ctx_);  // always replaced
    RMuint32 before = gui_->NotifyCount();
    RMdiscType type = static_cast<RMdiscType>(c.type);
    EXPECT_EQ(CreateMediaPlayer(&type, ctx_), c.status);
    EXPECT_EQ(ctx_->player != nullptr, c.player);
    if (ctx_->player) {
      EXPECT_EQ(ctx_->player->GetType(), MEDIA_PLAYER_FILE);
    }
    EXPECT_EQ(type, c.typeAfter);
    if (c.message) {
      EXPECT_EQ(gui_->NotifyCount(), before + 1);
      EXPECT_EQ(gui_->LastNotifyMessage(), c.message);
      // The notification carries the address of the caller's own variable, so that data is valid
      // only as long as the variable is.
      EXPECT_EQ(gui_->LastNotifyData(), &type);
    } else {
      EXPECT_EQ(gui_->NotifyCount(), before);
    }
  }
}

TEST_F(MainLoop, IsNewDiscMedia) {
  struct Case {
    int playerKind;  // 0: no player
    RMuint32 discType;
    RMuint32 expected;
  };
  // Without a player the answer is 1 for each type tried. With one it is 0 only when the kind fits
  // the disc: 555 with 592, 559 with 587, 558 with 588, 556 with 589 and 590, 557 with 591.
  const Case cases[] = {
      {0, 592, 1}, {0, 587, 1}, {0, 594, 1},
      {555, 592, 0}, {555, 587, 1}, {555, 593, 1}, {555, 596, 1},
      {559, 587, 0}, {558, 588, 0}, {556, 589, 0}, {556, 590, 0}, {557, 591, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playerKind << " " << c.discType);
    delete ctx_->player;
    ctx_->player = c.playerKind ? new ScriptedPlayer(ctx_, static_cast<typeMediaPlayer>(c.playerKind)) : nullptr;
    ctx_->discType = static_cast<RMdiscType>(c.discType);
    EXPECT_EQ(IsNewDiscMedia(ctx_), c.expected);
  }
}

TEST_F(MainLoop, CheckPlayerModeByModeAndFlag) {
  struct Case {
    RMuint32 mode;
    RMuint8 flag;
    bool playerBefore;
    RMuint32 discType;
    RMuint8 flagAfter;
    bool newPlayer;
  };
  // Modes 301 and 307 clear the flag when they make a player, and 300 clears it without making
  // one. In modes 308 and 309 the flag stays set and no player is made.
  const Case cases[] = {
      {301, 1, false, 592, 0, true},   // disc needs a player: made
      {301, 1, true, 592, 1, false},   // same kind fits: flag stays set
      {301, 0, false, 592, 0, false},
      {307, 1, true, 594, 0, true},    // a local player whatever the disc type
      {307, 0, false, 592, 0, false},
      {300, 1, false, 592, 0, false},  // main page shown
      {308, 1, false, 592, 1, false},
      {309, 1, false, 592, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " flag " << int(c.flag));
    delete ctx_->player;
    ScriptedPlayer* before = c.playerBefore ? new ScriptedPlayer(ctx_) : nullptr;
    ctx_->player = before;
    ctx_->playerMode = static_cast<typeKelvaroMode>(c.mode);
    ctx_->modeChanged = c.flag;
    ctx_->discType = static_cast<RMdiscType>(c.discType);
    CheckPlayerMode(ctx_);
    EXPECT_EQ(ctx_->modeChanged, c.flagAfter);
    EXPECT_EQ(ctx_->player != before && ctx_->player != nullptr, c.newPlayer);
    // The disc type must survive the call, also in the 307 row, where a file player is made
    // although the type is 594.
    EXPECT_EQ(ctx_->discType, c.discType);
  }
}

TEST_F(MainLoop, FirstPassMakesOneFilePlayerForTheFolder) {
  Pass();
  ASSERT_NE(ctx_->player, nullptr);
  EXPECT_EQ(ctx_->player->GetType(), MEDIA_PLAYER_FILE);
  EXPECT_EQ(ctx_->discType, DISC_TYPE_ISO9660);
  EXPECT_EQ(ctx_->mediaChecked, 1);
  EXPECT_EQ(gui_->LastNotifyMessage(), KELVARO_MESSAGE_PLAYER_CREATED);
  RMmediaPlayerIface* first = ctx_->player;
  Pass();
  // The same pointer shows that the second pass kept the player; a new one each pass would lose
  // the playback state.
  EXPECT_EQ(ctx_->player, first);
}

TEST_F(MainLoop, RefusedKeyIsResentBeforeANewOneIsRead) {
  ScriptedPlayer* p = GivePlayer();
  // Only the first delivery is refused. Pass one reads PLAY and keeps it as pending, pass two
  // sends it again without a read, and pass three reads STOP.
  p->answers = {RM_RETRY_LATER};
  g_keys = {RM_HW_PLAY, RM_HW_STOP};
  Pass();
  EXPECT_EQ(ctx_->pendingKey, RM_HW_PLAY);
  Pass();  // the pending key goes again; nothing is read
  EXPECT_EQ(g_timeouts.size(), 1u);
  EXPECT_EQ(ctx_->pendingKey, -1);
  Pass();
  EXPECT_EQ(p->keys, (std::vector<RMremoteKey>{RM_HW_PLAY, RM_HW_PLAY, RM_HW_STOP}));
  // Data is processed in each of the three passes, including the one whose key was refused.
  EXPECT_EQ(p->processed, 3);
}

TEST_F(MainLoop, StopRequestReplacesTheKey) {
  ScriptedPlayer* p = GivePlayer();
  g_keys = {RM_HW_PLAY};
  ctx_->stopRequest = 1;
  Pass();
  // The request is cleared by the pass that serves it, so one request gives one STOP.
  EXPECT_EQ(ctx_->stopRequest, 0);
  EXPECT_EQ(p->keys, std::vector<RMremoteKey>{RM_HW_STOP});
  ctx_->stopRequest = 1;
  Pass();  // also without a key
  EXPECT_EQ(p->keys, (std::vector<RMremoteKey>{RM_HW_STOP, RM_HW_STOP}));
}

TEST_F(MainLoop, WaitPacing) {
  // No player: the wait stays where it is.
  ctx_->mediaChecked = 1;
  Pass();
  Pass();
  EXPECT_EQ(g_timeouts, (std::vector<RMuint32>{200000, 200000}));
  GivePlayer();
  g_timeouts.clear();
  g_keys = {0, RM_HW_PLAY, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) Pass();
  // With a player, a pass without a key doubles the next wait up to 400000 and a key resets it to
  // 100000. The empty first read turns 200000 into 400000, PLAY brings it down to 100000, and the
  // empty reads after it give 200000, 400000 and 400000 again.
  EXPECT_EQ(g_timeouts, (std::vector<RMuint32>{200000, 400000, 100000, 200000, 400000, 400000}));
}

TEST(Refresh, DueRule) {
  struct Case {
    std::int64_t elapsedUs;
    bool due;
  };
  // A refresh is due only after more than 500000 microseconds. A negative time, as after the clock
  // was set back, is due at once; otherwise refreshes would stop until the clock caught up.
  const Case cases[] = {{0, false}, {499999, false}, {500000, false}, {500001, true},
                        {3600000000LL, true}, {-1, true}, {-5000000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsedUs);
    timeval last{1000000, 900000};
    // The start lies 900000 microseconds into a second, so the half-second limit crosses a second
    // boundary: 500001 later is 1000001 s and 400001 us. Comparing only the microsecond fields
    // would fail here.
    std::int64_t nowUs = 1000000LL * 1000000 + 900000 + c.elapsedUs;
    timeval now{static_cast<time_t>(nowUs / 1000000), static_cast<suseconds_t>(nowUs % 1000000)};
    EXPECT_EQ(RefreshDue(now, &last), c.due);
    if (c.due) {
      EXPECT_EQ(last.tv_sec, now.tv_sec);
      EXPECT_EQ(last.tv_usec, now.tv_usec);
    } else {
      // When nothing is due the old time must stay. Moving it forward on each check would keep the
      // interval from ever being reached.
      EXPECT_EQ(last.tv_sec, 1000000);
    }
  }
}

TEST_F(MainLoop, RefreshesWhenDue) {
  ScriptedPlayer* p = GivePlayer();
  auto* d = new ScriptedDecoder(ctx_);
  ctx_->decoder = d;
  // A clock at zero is long overdue, so both refreshes are due in the next pass.
  clocks_.media = timeval{0, 0};
  clocks_.outputs = timeval{0, 0};
  p->state = MEDIA_PLAYER_STOP;  // media information only while playing
  Pass();
  EXPECT_EQ(p->mediaInfo, 0);
  EXPECT_EQ(d->updates, 1);
  EXPECT_EQ(d->lastAutoSwitch, 1);
  // Only the media clock is set back. The outputs clock holds the time of the first pass, which is
  // why the update count stays at 1 below.
  clocks_.media = timeval{0, 0};
  p->state = MEDIA_PLAYER_FAST_REWIND;
  Pass();
  EXPECT_EQ(p->mediaInfo, 1);
  EXPECT_EQ(d->updates, 1);  // not due again yet
  // The decoder is detached before it is deleted, so the context is not left with a dangling
  // pointer during TearDown.
  ctx_->decoder = nullptr;
  delete d;
}

TEST_F(MainLoop, OutputChangesAreNotified) {
  auto* d = new ScriptedDecoder(ctx_);
  ctx_->decoder = d;
  // Keeps the passes from creating a player, whose own notification would upset the counts below.
  ctx_->mediaChecked = 1;
  struct Case {
    RMstatus answer;
    bool message;
    int byte;  // -1: no data
  };
  // RM_PENDING and RM_OUTPUTS_CHANGED send the same message and differ only in the data: none for
  // the first, a pointer to a byte of 1 for the second.
  const Case cases[] = {{RM_OK, false, -1}, {RM_PENDING, true, -1}, {RM_OUTPUTS_CHANGED, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    d->answer = c.answer;
    // Each pass moves the clock to the current time, so it is set back to make the next case due.
    clocks_.outputs = timeval{0, 0};
    RMuint32 before = gui_->NotifyCount();
    Pass();
    EXPECT_EQ(gui_->NotifyCount(), before + (c.message ? 1 : 0));
    // Without a new notification the recorder still holds an older message, so there is nothing to
    // compare.
    if (!c.message) continue;
    EXPECT_EQ(gui_->LastNotifyMessage(), KELVARO_MESSAGE_OUTPUTS_CHANGED);
    void* data = gui_->LastNotifyData();
    if (c.byte < 0) {
      EXPECT_EQ(data, nullptr);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(*static_cast<RMuint8*>(data), c.byte);
    }
  }
  ctx_->decoder = nullptr;
  delete d;
}

}  // namespace
