// The picture model over a fake decoder: state 1's order, period, pause and
// single picture; state 2's steps, cache and bad pictures; stops at every
// step of a hand-over; lists that change or are empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/time_scale.h"
#include "picture_model_fakes.h"
#include "player_test_support.h"

namespace {

using namespace picturefake;
using std::chrono::milliseconds;

// Runs the real picture model on its own thread against the fake decoder and controller, then
// checks what was shown, in what order and when, and that all pictures were freed. Tests set the
// list, position and state before Start, wait for a number of shown pictures, and call Stop, which
// joins the thread, before reading the plain counters. A time scale of 0.01 shortens the model's
// waits, so a slide time of 1 second lasts 10 ms. Stepped tests send requests as the file player
// would and follow the positions on screen.
constexpr const char* kScale = "0.01";
// Nominal slide time of the tests: 100 ms at the scale above.
constexpr RMuint32 kSlideSeconds = 10;

// Gives "p0.jpg", "p1.jpg" and so on, without any prefix the fakes react to, so these pictures
// decode and show normally.
std::vector<std::string> Names(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("p" + std::to_string(i) + ".jpg");
  return out;
}

std::vector<RMuint32> Positions(const std::vector<Shown>& shown) {
  std::vector<RMuint32> out;
  for (const Shown& s : shown) out.push_back(s.position);
  return out;
}

class PictureModel : public testing::Test {
 protected:
  // The tree carries the scale, so it has to exist before the scale is read again.
  PictureModel() : tree_(kScale) { kv::ReloadTimeScale(); }
  ~PictureModel() override { kv::ReloadTimeScale(); }

  // After the stop: every picture freed once, nothing left open.
  void ExpectAllFreed() {
    // Meant for after Stop: while the show runs, the picture on screen and the waiting ones are
    // rightly alive.
    EXPECT_EQ(ops.Alive(), 0u);
    EXPECT_EQ(ops.double_frees, 0);
    EXPECT_EQ(ops.shown_freed, 0);
    EXPECT_EQ(ops.bitmaps_open, 0);
    // The model's own count of items made and freed has to agree as well; the handles alone would
    // miss an item that never got a picture.
    EXPECT_EQ(run.record.made.load(), run.record.freed.load());
    EXPECT_FALSE(ops.route_up);
  }

  playertest::DeviceTree tree_;
  FakeOps ops;
  FakeHost host{Names(5)};
  // Declared last and so destroyed first: the playback thread is joined while host and ops, which
  // it uses, still exist.
  ModelRun run{&host, &ops};
};

// The model's own wait: scaled, on the monotonic clock, ETIMEDOUT.
TEST_F(PictureModel, SemaphoreWaitIsScaledAndTimesOut) {
  sem_t s;
  sem_init(&s, 0, 0);
  // A time of 0 only polls: it answers EAGAIN at once where a real wait would give ETIMEDOUT.
  EXPECT_EQ(picture_wait::sem_timedwait(&s, 0), EAGAIN);
  const auto before = Clock::now();
  EXPECT_EQ(picture_wait::sem_timedwait(&s, 10), ETIMEDOUT);
  const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - before).count();
  // Ten seconds at 0.01 are 100 ms. The lower bound leaves 10 ms for rounding, the upper one only
  // has to prove that the wait was scaled.
  EXPECT_GE(waited, 90);
  EXPECT_LT(waited, 1000);
  sem_post(&s);
  EXPECT_EQ(picture_wait::sem_timedwait(&s, 10), 0);
  sem_destroy(&s);
}

// ---- state 1 -------------------------------------------------------------

TEST_F(PictureModel, AutomaticShowStartsAtThePositionAndWraps) {
  host.slideSeconds = 1;
  host.position = 3;
  run.Start();
  ASSERT_TRUE(ops.WaitShown(7));
  run.Stop();
  const std::vector<RMuint32> order = Positions(ops.ShownList());
  // Only the first seven are compared, because more may appear before Stop takes effect. From
  // position 3 in a list of five the order wraps after 4 to 0.
  EXPECT_EQ(std::vector<RMuint32>(order.begin(), order.begin() + 7), (std::vector<RMuint32>{3, 4, 0, 1, 2, 3, 4}));
  // At most the full queue plus the picture on screen may be decoded at one time.
  EXPECT_LE(ops.peak_alive, kPicturesWaiting + 1);
  ExpectAllFreed();
}

TEST_F(PictureModel, AutomaticShowPeriodIsTheSlideTime) {
  host.slideSeconds = kSlideSeconds;
  run.Start();
  ASSERT_TRUE(ops.WaitShown(6));
  run.Stop();
  const std::vector<Shown> shown = ops.ShownList();
  // Never sooner than the slide time; later only by what a loaded machine
  // adds to each wait.
  const double expected = kSlideSeconds * 1000 * kv::TimeScale();
  // Begins with the gap between the second and third picture, leaving out the start of the show.
  // Expected is 10 x 1000 x 0.01 = 100 ms, so each gap must reach 95 ms.
  for (size_t i = 2; i < 6; ++i) {
    const double gap = std::chrono::duration<double, std::milli>(shown[i].at - shown[i - 1].at).count();
    EXPECT_GE(gap, expected * 0.95) << "picture " << i;
  }
  const double total = std::chrono::duration<double, std::milli>(shown[5].at - shown[1].at).count();
  // The upper limit applies to the average of four gaps, 150 ms here, so one late wake-up does not
  // fail the test.
  EXPECT_LE(total / 4, expected * 1.5);
  ExpectAllFreed();
}

TEST_F(PictureModel, OnePictureIsDecodedAndShownAgainEachPeriod) {
  host.SetPaths({"only.jpg"});
  host.slideSeconds = 1;
  run.Start();
  // With a single entry the next position is always the same one, so four showings prove that the
  // show goes on rather than waiting for a different picture.
  ASSERT_TRUE(ops.WaitShown(4));
  run.Stop();
  for (const Shown& s : ops.ShownList()) EXPECT_EQ(s.path, "only.jpg");
  ExpectAllFreed();
}

TEST_F(PictureModel, PauseHoldsThePictureWithThreeDecodedWaiting) {
  host.slideSeconds = kSlideSeconds;
  run.Start();
  ASSERT_TRUE(ops.WaitShown(1));
  run.pause = 1;
  const size_t before = ops.ShownList().size();
  // Four slide times, long enough for an unpaused show to move on several times and for the queue
  // to fill.
  std::this_thread::sleep_for(milliseconds(3 * 100 + 100));
  EXPECT_LE(ops.ShownList().size(), before + 1);  // one may have been taken already
  EXPECT_EQ(run.Queued(), kPicturesWaiting);
  // The waiting pictures plus the one on screen: decoding stops once the queue is full, even
  // though the pause goes on.
  EXPECT_EQ(ops.Alive(), kPicturesWaiting + 1);
  run.pause = 0;
  EXPECT_TRUE(ops.WaitShown(before + 3));
  run.Stop();
  ExpectAllFreed();
}

TEST_F(PictureModel, RefusedAndConvertedPicturesInTheAutomaticShow) {
  host.SetPaths({"a.jpg", "bad-b.jpg", "big-c.jpg", "broken-d.jpg", "nomem-e.jpg", "odd-f.jpg", "g.jpg"});
  host.slideSeconds = 1;
  std::string out = playertest::Stdout([&] {
    run.Start();
    // Three of the seven can be shown, so six showings cover two full rounds and prove that the
    // bad ones are left out again the second time.
    ASSERT_TRUE(ops.WaitShown(6));
    run.Stop();
  });
  std::vector<std::string> names;
  for (const Shown& s : ops.ShownList()) names.push_back(s.path);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"a.jpg", "big-c.jpg", "g.jpg", "a.jpg", "big-c.jpg", "g.jpg"}));
  // The resolution check's refusal is never converted.
  for (const std::string& c : host.Converted()) EXPECT_NE(c, "bad-b.jpg");
  EXPECT_NE(out.find("\t\tcheckpicresolution failed"), std::string::npos);
  EXPECT_NE(out.find("\t\tt_PicSoftTranscode failed"), std::string::npos);
  EXPECT_NE(out.find("\t\tinit_picture failed"), std::string::npos);
  EXPECT_NE(out.find("\t\tcurrent: 1 is a bad picture (too large)"), std::string::npos);
  // "big-c.jpg" can only reach the screen through the converted file, so at least one such open
  // must have been counted.
  EXPECT_GT(ops.opens_converted.load(), 0);
  EXPECT_FALSE(tree_.Exists(kTranscodedPicture));
  // Each picture left out, and only those, is told to the controller (it
  // says so on screen); the producer runs ahead, so not in list order.
  const std::vector<std::string> told = host.NotShown();
  for (const char* left : {"bad-b.jpg", "broken-d.jpg", "nomem-e.jpg", "odd-f.jpg"}) {
    EXPECT_NE(std::find(told.begin(), told.end(), left), told.end()) << left;
  }
  // The reverse check: a picture that was reported as not shown must not appear among the shown
  // ones.
  for (const std::string& name : told) EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
  ExpectAllFreed();
}

// ---- state 2 -------------------------------------------------------------

class SteppedShow : public PictureModel {
 protected:
  // Set in the constructor, so state 2 is in force before any test calls Start.
  SteppedShow() { host.state = 2; }
  RMuint32 TakenRequest() {
    std::lock_guard<std::recursive_mutex> lock(run.requestMutex);
    // Becomes 0 once the model has taken the request.
    return run.request;
  }
  // Asks, then waits for the next picture on screen: its position.
  RMuint32 StepTo(RMuint32 bits) {
    // Counted before asking, since the model may show the picture before the wait begins.
    const size_t n = ops.ShownList().size();
    run.Ask(bits);
    EXPECT_TRUE(ops.WaitShown(n + 1));
    return ops.ShownList().back().position;
  }
};

TEST_F(SteppedShow, StartsOnThePositionWithBothNeighboursCached) {
  host.position = 2;
  std::string out = playertest::Stdout([&] {
    run.Start();
    ASSERT_TRUE(ops.WaitShown(1));
    // The neighbours are decoded after the first picture is shown, so this polls for up to a
    // second (200 x 5 ms) until all three are cached.
    for (int i = 0; i < 200 && run.Cached() < 3; ++i) std::this_thread::sleep_for(milliseconds(5));
  });
  EXPECT_EQ(ops.ShownList()[0].position, 2u);
  // Front to back the cache runs from the next picture to the previous one: 3, then 2 on screen,
  // then 1.
  EXPECT_EQ(run.CachedPositions(), (std::vector<RMuint32>{3, 2, 1}));
  for (const char* text : {"\t\t2 /mnt/p2.jpg\n", "\t\tGET_NEXT: 3\n", "\t\tpush_front", "\t\tGET_PREV: 1\n",
                           "\t\tpush_back"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text;
  }
  // The picture asked for comes first; its neighbours must not delay it.
  EXPECT_LT(out.find("\t\t2 /mnt/p2.jpg\n"), out.find("\t\tpush_front"));
  run.Stop();
  ExpectAllFreed();
}

TEST_F(SteppedShow, AListOfBadPicturesShowsNothingAndIsNotDecodedAgainAndAgain) {
  host.SetPaths({"bad-0.jpg", "broken-1.jpg", "nomem-2.jpg"});
  playertest::Stdout([&] {
    run.Start();
    // There is no showing to wait for, so the test gives the model time in which endless retries
    // would show.
    std::this_thread::sleep_for(milliseconds(300));
    run.Stop();
  });
  EXPECT_TRUE(ops.ShownList().empty());
  // Six checks for three pictures allow about two rounds; a model that kept trying would soon pass
  // that.
  EXPECT_LE(host.checked.load(), 3 * 2);
  ExpectAllFreed();
}

TEST_F(SteppedShow, NextAndPreviousStepWithWrapAndPreviousWins) {
  host.position = 0;
  std::string out = playertest::Stdout([&] {
    run.Start();
    ASSERT_TRUE(ops.WaitShown(1));
    EXPECT_EQ(StepTo(kSlideRequestNext), 1u);
    EXPECT_EQ(StepTo(kSlideRequestPrevious), 0u);
    EXPECT_EQ(StepTo(kSlideRequestPrevious), 4u);
    // Both bits together from position 4 give 3, the previous one. Had next won, it would have
    // wrapped to 0.
    EXPECT_EQ(StepTo(kSlideRequestNext | kSlideRequestPrevious), 3u);
    EXPECT_EQ(StepTo(kSlideRequestNext), 4u);
    EXPECT_EQ(StepTo(kSlideRequestNext), 0u);
    EXPECT_LE(run.Cached(), kPictureCache);
    // The show sets the position once the picture is on screen.
    for (int i = 0; i < 1000 && host.position.load() != 0u; ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(host.position.load(), 0u);
    run.Stop();
  });
  EXPECT_NE(out.find("\t\texist next\n"), std::string::npos);
  EXPECT_NE(out.find("\t\texist prev\n"), std::string::npos);
  // The cache may be exceeded by one, for the moment when a new picture is in before an old one is
  // dropped.
  EXPECT_LE(ops.peak_alive, kPictureCache + 1);
  ExpectAllFreed();
}

TEST_F(SteppedShow, BadPicturesAreSteppedOverBothWays) {
  host.SetPaths({"p0.jpg", "bad-1.jpg", "p2.jpg", "broken-3.jpg", "p4.jpg"});
  host.position = 0;
  std::string out = playertest::Stdout([&] {
    run.Start();
    ASSERT_TRUE(ops.WaitShown(1));
    // From 0, position 1 is refused by the resolution check and skipped. The next step skips 3,
    // which neither opens nor converts, and both are skipped again on the way back.
    EXPECT_EQ(StepTo(kSlideRequestNext), 2u);
    EXPECT_EQ(StepTo(kSlideRequestNext), 4u);
    EXPECT_EQ(StepTo(kSlideRequestPrevious), 2u);
    EXPECT_EQ(StepTo(kSlideRequestPrevious), 0u);
    run.Stop();
  });
  for (const char* text : {"\t\tno next\n", "\t\tERR_NEXT: 2\n", "\t\tno prev\n", "\t\tERR_PREV: 0\n",
                           "\t\tt_PicSoftTranscode failed"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << out;
  }
  ExpectAllFreed();
}

TEST_F(SteppedShow, ABadNeighbourBeforeACachedPictureHandsThatOneOver) {
  host.SetPaths({"p0.jpg", "bad-1.jpg", "p2.jpg"});
  std::string out = playertest::Stdout([&] {
    run.Start();
    ASSERT_TRUE(ops.WaitShown(1));
    // In a list of three, position 2 is also the previous neighbour of 0 and is already cached
    // when 1 turns out bad, so it is handed over instead of being decoded again.
    EXPECT_EQ(StepTo(kSlideRequestNext), 2u);
    run.Stop();
  });
  EXPECT_NE(out.find("\t\tERR_NEXT already exist"), std::string::npos) << out;
  ExpectAllFreed();
}

TEST_F(SteppedShow, APictureNoScalerTakesStaysCachedAndIsFreedOnce) {
  host.SetPaths({"p0.jpg", "odd-1.jpg", "p2.jpg"});
  run.Start();
  ASSERT_TRUE(ops.WaitShown(1));
  // StepTo cannot be used here: the odd picture decodes but no scaler takes it, so nothing new
  // would appear on screen.
  run.Ask(kSlideRequestNext);
  // Waits until the first request has been taken. Otherwise the second next would merge with it
  // and move only one step.
  for (int i = 0; i < 200 && TakenRequest() != 0; ++i) std::this_thread::sleep_for(milliseconds(5));
  // The step leads to 2, so the model counts on from the refused picture at 1, not from the one
  // still on screen.
  EXPECT_EQ(StepTo(kSlideRequestNext), 2u);
  run.Stop();
  ExpectAllFreed();
}

TEST_F(SteppedShow, ResetBetweenStatesKeepsOnePictureOnScreen) {
  run.Start();
  ASSERT_TRUE(ops.WaitShown(1));
  run.Reset(1);
  host.slideSeconds = 1;
  // The count runs from the start of the test, so this asks for two more pictures under state 1,
  // and the next wait for at least four in all.
  ASSERT_TRUE(ops.WaitShown(3));
  run.Reset(2);
  ASSERT_TRUE(ops.WaitShown(4));
  EXPECT_LE(ops.Alive(), kPictureCache + 1);
  run.Stop();
  ExpectAllFreed();
}

// Stops the show at each step of decoding and showing while a step is
// handed over: nothing is freed twice or left.
TEST_F(PictureModel, StopAtEveryStepOfAHandOver) {
  for (int stopAt = 1; stopAt <= 40; ++stopAt) {
    SCOPED_TRACE(stopAt);
    FakeOps stepOps;
    FakeHost stepHost(Names(4));
    // Odd numbers run the stepped show, even ones the automatic. The stop comes at step stopAt / 2
    // + 1, so 2 and 3 both stop at step 2, one in each state, and 40 stops at step 21.
    stepHost.state = stopAt % 2 ? 2 : 1;
    stepHost.slideSeconds = 0;
    ModelRun stepRun(&stepHost, &stepOps);
    std::atomic<bool> stopped{false};
    // Set before Start, as the model's thread reads the hook without a lock. It ends the show from
    // inside a step, the way Stop does but without joining.
    stepOps.onStep = [&](int n) {
      if (n == stopAt / 2 + 1 && !stopped.exchange(true)) {
        stepHost.state = 0;
        sem_post(&stepRun.playbackSem);
      }
    };
    playertest::Stdout([&] {
      stepRun.Start();
      stepRun.Ask(kSlideRequestNext);
      // Zero to four milliseconds, so that the second request meets the model at different points.
      std::this_thread::sleep_for(milliseconds(stopAt % 5));
      stepRun.Ask(kSlideRequestPrevious);
      // Also ends runs that never got as far as the chosen step.
      stepRun.Stop();
    });
    EXPECT_EQ(stepOps.Alive(), 0u);
    EXPECT_EQ(stepOps.double_frees, 0);
    EXPECT_EQ(stepOps.shown_freed, 0);
    EXPECT_EQ(stepOps.bitmaps_open, 0);
    EXPECT_EQ(stepRun.record.made.load(), stepRun.record.freed.load());
  }
}

// ---- lists -----------------------------------------------------------------

TEST_F(PictureModel, ListThatShrinksIsReadWithinItsCount) {
  host.slideSeconds = 1;
  host.position = 4;
  run.Start();
  ASSERT_TRUE(ops.WaitShown(2));
  host.SetPaths({"x.jpg", "y.jpg"});
  const size_t n = ops.ShownList().size();
  // Pictures decoded from the old list may still be waiting, so six more are awaited before the
  // last one has to come from the new list.
  ASSERT_TRUE(ops.WaitShown(n + 6));
  run.Stop();
  EXPECT_EQ(host.outside_reads.load(), 0);
  const std::vector<Shown> shown = ops.ShownList();
  EXPECT_TRUE(shown.back().path == "x.jpg" || shown.back().path == "y.jpg");
  ExpectAllFreed();
}

TEST_F(PictureModel, EmptyListDecodesNothingAndWaitsForTheStop) {
  host.SetPaths({});
  for (RMuint32 state : {1u, 2u}) {
    // Set on each round, because the Stop of the round before left the state at 0. The same
    // ModelRun is started twice.
    host.state = state;
    run.Start();
    std::this_thread::sleep_for(milliseconds(100));
    const auto before = Clock::now();
    run.Stop();
    // The model must be waiting where the stop can wake it, even with nothing to show.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - before).count(), 1000);
  }
  EXPECT_EQ(host.checked.load(), 0);
  EXPECT_TRUE(ops.ShownList().empty());
  ExpectAllFreed();
}

TEST_F(PictureModel, PhotoInformationOnlyWhileShownAndTheRowFollows) {
  host.slideSeconds = 1;
  run.Start();
  ASSERT_TRUE(ops.WaitShown(2));
  host.infoShown = 1;
  ASSERT_TRUE(ops.WaitShown(4));
  run.Stop();
  EXPECT_FALSE(host.infos.empty());
  // The first two pictures came before the information was switched on, so there must be fewer
  // information calls than showings.
  EXPECT_LT(host.infos.size(), ops.ShownList().size());
  // The row is followed by entry, not position: if position 3 was shown last, the entry is 103.
  EXPECT_EQ(host.followed.load(), FakeHost::kEntryBase + ops.ShownList().back().position);
}

}  // namespace
