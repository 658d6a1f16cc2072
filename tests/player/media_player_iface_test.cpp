// The media player interface: state changes as the controller sees them,
// and numeric input from the remote.
#include "player_test_support.h"
#include "player/media_player_iface.h"
#include "player_test_support.h"

namespace {

using playertest::Notices;

// The overrides do nothing and answer RM_OK, so whatever the tests observe comes from the
// interface class itself.
class BarePlayer : public RMmediaPlayerIface {
 public:
  BarePlayer(typeKelvaroContext* ctx, typeMediaPlayer kind) : RMmediaPlayerIface(ctx, kind) {}
  RMstatus InterpretCommand(RMremoteKey, void*) override { return RM_OK; }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override { return RM_OK; }
  RMstatus Open(char*) override { return RM_OK; }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
};

class PlayerInterface : public testing::Test {
 protected:
  // The notices are read through free functions and not through the fixture, so those of an
  // earlier test are cleared here.
  void SetUp() override {
    InitContext(&ctx_);
    ctx_.playerHost = &gui_;
    playertest::ClearNotices();
  }
  typeKelvaroContext ctx_{};
  playertest::HostDouble gui_;
};

TEST_F(PlayerInterface, NewPlayerIsClosedAtSpeedOne) {
  BarePlayer p(&ctx_, MEDIA_PLAYER_FILE);
  EXPECT_EQ(p.GetState(), MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(p.GetSpeed(), 1);
  EXPECT_EQ(p.GetType(), MEDIA_PLAYER_FILE);
  EXPECT_EQ(p.IsRepeatNone(), 1);
  EXPECT_EQ(p.IsRepeatDisc(), 0);
  EXPECT_EQ(p.GetInfo(static_cast<typeKelvaroMessage>(613), nullptr), RM_NOTIMPLEMENTED);
  EXPECT_EQ(p.UpdateMediaInfo(), RM_ERROR);
}

// One call of SetState and what must follow. The marker -1000 lies outside the range of RMint8, so
// it can't be mistaken for a real speed.
struct Step {
  RMuint32 state;
  RMint32 speed;  // -1000: null parameter
  bool message;   // a 589 goes out
  RMuint32 stateAfter;
};

struct StateCase {
  const char* name;
  typeMediaPlayer kind;
  std::vector<Step> steps;
  // 123456 is what the test puts in before the steps, so that value here means the wait was left
  // alone.
  RMuint32 waitAfter;
};

// A message goes out when the state changes, or when the speed changes in 553. There, 4 followed
// by 4 gives one message and a following 8 gives another, while a null speed adds none. In 549 a
// new speed alone is ignored. The wait depends on the player kind too: a DVD player sets it to 0
// on play, a file player leaves it.
TEST_F(PlayerInterface, SetStateTable) {
  const StateCase cases[] = {
      {"PlayTwiceOneMessage", MEDIA_PLAYER_FILE, {{549, -1000, true, 549}, {549, -1000, false, 549}}, 123456},
      {"SameSpeedTwiceThenNewSpeed",
       MEDIA_PLAYER_FILE,
       {{553, 4, true, 553}, {553, 4, false, 553}, {553, 8, true, 553}, {553, -1000, false, 553}},
       123456},
      {"RewindAfterForward", MEDIA_PLAYER_FILE, {{553, 2, true, 553}, {554, 2, true, 554}}, 123456},
      {"InvalidStateChangesNothing", MEDIA_PLAYER_FILE, {{549, -1000, true, 549}, {600, -1000, false, 549}}, 123456},
      {"StopSetsTheWait", MEDIA_PLAYER_FILE, {{550, -1000, true, 550}}, 200000},
      {"OtherKindPlaysWithoutWait", MEDIA_PLAYER_DVD_VIDEO, {{549, -1000, true, 549}}, 0},
      {"OtherKindPausesWithWait", MEDIA_PLAYER_DVD_VIDEO, {{549, -1000, true, 549}, {551, -1000, true, 551}}, 200000},
      {"SpeedIgnoredOutsideWinding", MEDIA_PLAYER_FILE, {{549, 4, true, 549}, {549, 8, false, 549}}, 123456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playertest::ClearNotices();
    ctx_.waitTimeout = 123456;
    BarePlayer p(&ctx_, c.kind);
    for (const Step& s : c.steps) {
      size_t before = Notices().size();
      // For -1000 the cast gives a meaningless 24, which isn't used because a null pointer is
      // passed instead.
      RMint8 speed = static_cast<RMint8>(s.speed);
      std::string out = playertest::Stdout(
          [&] { p.SetState(static_cast<typeMediaPlayerSate>(s.state), s.speed == -1000 ? nullptr : &speed); });
      EXPECT_EQ(Notices().size(), before + (s.message ? 1 : 0)) << out;
      EXPECT_EQ(p.GetState(), s.stateAfter);
      if (s.message) {
        const auto n = Notices().back();
        EXPECT_EQ(n.message, 589u);
        EXPECT_EQ(n.state, s.state);
        // For a null parameter the host double is expected to have recorded -1000.
        EXPECT_EQ(n.speed, s.speed);
        EXPECT_NE(out.find("... done with state"), std::string::npos);
      }
      // The one case with 600 is in PLAY beforehand, hence the fixed text; a null speed is printed
      // as 0.
      if (s.state == 600) {
        EXPECT_NE(out.find("Change state : PLAY -> INVALID_STATE (speed=0)..."), std::string::npos) << out;
        EXPECT_NE(out.find("Unknown state : INVALID_STATE"), std::string::npos);
      }
    }
    EXPECT_EQ(ctx_.waitTimeout.load(), c.waitAfter);
  }
}

// Without a host the message fails, yet SetState still changes the state.
TEST_F(PlayerInterface, SendMessageWithoutControllerAnswers9) {
  BarePlayer p(&ctx_, MEDIA_PLAYER_FILE);
  // Cleared after the player is built, so the host has to be looked up when sending.
  ctx_.playerHost = nullptr;
  EXPECT_EQ(p.SendMessage(KELVARO_MESSAGE_PLAYER_STATE, nullptr), RM_ERROR);
  std::string out = playertest::Stdout([&] { p.SetState(MEDIA_PLAYER_PLAY, nullptr); });
  EXPECT_EQ(p.GetState(), MEDIA_PLAYER_PLAY);
  EXPECT_TRUE(Notices().empty());
}

// The keys are fed in order. An answer of -1 means the input was aborted, which sets it apart from
// a plain 0.
struct InputCase {
  const char* name;
  std::vector<RMint32> keys;
  RMuint8 singleDigit;
  RMint32 answer;
  size_t wrongInputs;
};

// Digits build a decimal number until Select, so 1, 2, Select gives 12. With singleDigit set, the
// first digit answers at once. Empty reads are skipped without a word, and a wrong key is reported
// but keeps the input going.
TEST_F(PlayerInterface, NumericInputFromTheRemote) {
  using playertest::kNothing;
  // Twelve nines would not fit in 32 bits. The answer stays at nine nines, which is below the
  // limit of 2147483647.
  const std::vector<RMint32> twelveNines(12, RM_HW_KEY_9);
  std::vector<RMint32> overflow = twelveNines;
  overflow.push_back(RM_HW_SELECT);
  const InputCase cases[] = {
      {"OneTwoSelect", {RM_HW_KEY_1, RM_HW_KEY_2, RM_HW_SELECT}, 0, 12, 0},
      {"SingleDigit", {RM_HW_KEY_7}, 1, 7, 0},
      {"PowerAborts", {RM_HW_KEY_3, RM_HW_POWER}, 0, -1, 0},
      {"TimeOutsAreSilent", {kNothing, RM_HW_KEY_4, kNothing, kNothing, 0, RM_HW_KEY_0, RM_HW_SELECT}, 0, 40, 0},
      {"WrongKeySaysSo", {RM_HW_UP, RM_HW_KEY_5, RM_HW_SELECT}, 0, 5, 1},
      {"TwelveDigitsDoNotOverflow", overflow, 0, 999999999, 0},
      {"SelectAloneIsZero", {RM_HW_SELECT}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new remote for each case, so that keys left unread can't reach the next one.
    playertest::ScriptedRemote remote;
    remote.Push(c.keys);
    BarePlayer p(&ctx_, MEDIA_PLAYER_FILE);
    RMint32 answer = 0;
    std::string out = playertest::Stdout([&] { answer = p.GetUserInputFromRemote(remote.Handle(), c.singleDigit); });
    EXPECT_EQ(answer, c.answer) << out;
    EXPECT_EQ(playertest::CountOf(out, "wrong input : type 0 to 9 and enter"), c.wrongInputs) << out;
  }
}

}  // namespace
