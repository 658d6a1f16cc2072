// The remote library over scripted callbacks and over a pipe read the way
// kelvaro reads its remote device.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/time_scale.h"
#include "rmremote.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"

namespace {

std::vector<RMuint8> Word(RMuint32 w) {
  return {static_cast<RMuint8>(w), static_cast<RMuint8>(w >> 8), static_cast<RMuint8>(w >> 16),
          static_cast<RMuint8>(w >> 24)};
}

// ---- scripted callbacks ----------------------------------------------------

struct Step {
  // ScriptRead copies the bytes for Data, answers 0 for Nothing and -1 for Error. The bytes matter
  // only for Data.
  enum Kind { Data, Nothing, Error } kind;
  std::vector<RMuint8> bytes;
};
Step W(RMuint32 w) { return {Step::Data, Word(w)}; }
// Unlike W, this can build steps shorter than a word or in another byte order.
Step Bytes(std::vector<RMuint8> b) { return {Step::Data, std::move(b)}; }
const Step kNothing{Step::Nothing, {}};
const Step kError{Step::Error, {}};

// Answers one step per read, then nothing at once (as at end of file). The
// sleep callback only adds up what it was asked to sleep.
struct Script {
  std::deque<Step> steps;
  std::vector<RMint64> timeouts;  // what each read was given
  RMuint64 slept = 0;
  int sleeps = 0;
  int flushes = 0;
  bool available = false;
};

// The sleep callback receives no file pointer, so it finds its script through this global. One
// scripted fixture at a time may use it.
Script* g_script = nullptr;

RMint32 ScriptRead(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs) {
  Script* s = static_cast<Script*>(file);
  // Recorded before the script is looked at, so the number of time-outs equals the number of
  // reads, including those on an empty script.
  s->timeouts.push_back(timeoutUs);
  if (s->steps.empty()) return 0;
  Step step = s->steps.front();
  s->steps.pop_front();
  if (step.kind == Step::Nothing) return 0;
  if (step.kind == Step::Error) return -1;
  // Bytes of a step beyond the buffer size are dropped and not kept for the next read.
  RMuint32 n = static_cast<RMuint32>(step.bytes.size()) < size ? static_cast<RMuint32>(step.bytes.size()) : size;
  std::memcpy(buffer, step.bytes.data(), n);
  return static_cast<RMint32>(n);
}
RMint32 ScriptFlush(void* file) {
  ++static_cast<Script*>(file)->flushes;
  return 0;
}
void ScriptSleep(RMuint64 us) {
  g_script->slept += us;
  ++g_script->sleeps;
}
RMbool ScriptAvailable(void* file) { return static_cast<Script*>(file)->available ? TRUE : FALSE; }

class ScriptedRemote : public testing::Test {
 protected:
  void Open(std::deque<Step> steps) {
    script_.steps = std::move(steps);
    // Set before the library is opened, so the sleep callback has its script from the first moment
    // it can be called.
    g_script = &script_;
    remote_ = RMFremoteOpenEx(&script_, ScriptRead, ScriptFlush, ScriptSleep, ScriptAvailable);
    ASSERT_NE(remote_, nullptr);
  }
  void TearDown() override {
    // The remote is released while g_script still points at the script its callbacks use.
    RMFremoteRelease(remote_);
    g_script = nullptr;
  }

  sdktest::SimReset reset_;
  // Null leaves the variable unset, so the tests see their time-outs in full unless they set a
  // scale themselves.
  sdktest::ScopedEnv scale_{"SIM_TIME_SCALE", nullptr};
  Script script_;
  RMremote* remote_ = nullptr;
};

struct WordCase {
  const char* name;
  std::deque<Step> steps;
  std::vector<RMint32> answers;  // one per wait of 100 ms
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class RemoteWords : public ScriptedRemote, public testing::WithParamInterface<WordCase> {};

TEST_P(RemoteWords, AnswerKeysOnlyForWholeKnownWords) {
  Open(GetParam().steps);
  std::vector<RMint32> answers;
  // The number of expected answers decides how many waits are made.
  for (std::size_t i = 0; i < GetParam().answers.size(); ++i) answers.push_back(RMFremoteWaitSymbol(remote_, 100000));
  EXPECT_EQ(answers, GetParam().answers);
  // An empty script shows that unknown words were really read and dropped, and not left waiting
  // behind the answers.
  EXPECT_TRUE(script_.steps.empty());
  // One wait may read several times, and no read may be given a negative time or more than the
  // whole wait.
  for (RMint64 t : script_.timeouts) {
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 100000);
  }
}

// A release or an unknown word does not end a wait, so 0 followed by 35 gives 35 in one call. A
// read of 0 or -1 does end it, so the key behind it needs a second wait. Bytes 35, 0 and then 0, 0
// would make the word 35 if joined, yet the answer is 0. Bytes 0, 0, 0, 35 read low byte first as
// 0x23000000, far above the highest code 255.
INSTANTIATE_TEST_SUITE_P(
    Streams, RemoteWords,
    testing::Values(
        WordCase{"RawWordIsTheKeyCode", {W(35)}, {35}},
        WordCase{"LowestAndHighestCodes", {W(1), W(255)}, {1, 255}},
        WordCase{"ReleaseIsNoKey", {W(0)}, {0}},
        WordCase{"ReleaseThenKeyInOneWait", {W(0), W(35)}, {35}},
        WordCase{"UnknownWordsAreDropped", {W(256), W(0x12345678), W(0xffffffff), W(20)}, {20}},
        WordCase{"BigEndianWordIsUnknown", {Bytes({0, 0, 0, 35}), W(36)}, {36}},
        WordCase{"PartsOfWordsAreNeverJoined", {Bytes({35, 0}), Bytes({0, 0})}, {0}},
        WordCase{"PartThenWholeWord", {Bytes({35}), W(36)}, {36}},
        WordCase{"NothingEndsTheWait", {kNothing, W(35)}, {0, 35}},
        WordCase{"ReadErrorIsNothing", {kError, W(35)}, {0, 35}},
        WordCase{"TheSameWordTwiceIsTwoKeys", {W(18), W(18)}, {18, 18}}),
    [](const testing::TestParamInfo<WordCase>& tp) { return std::string(tp.param.name); });

TEST_F(ScriptedRemote, OpenFlushesOnceAndAvailableAsksTheCallback) {
  Open({});
  EXPECT_EQ(script_.flushes, 1);
  EXPECT_FALSE(RMFremoteSymbolAvailable(remote_));
  script_.available = true;
  EXPECT_TRUE(RMFremoteSymbolAvailable(remote_));
}

TEST_F(ScriptedRemote, NothingArrivingEarlyIsSleptOutNotAskedAgain) {
  Open({});  // every read answers 0 at once
  // The single read returns at once, and the rest of the 400 ms is passed to the sleep callback.
  // The sleep may be a little under 400000 because time already spent is taken off.
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 400000), 0);
  EXPECT_EQ(script_.timeouts.size(), 1u);
  EXPECT_EQ(script_.sleeps, 1);
  EXPECT_GT(script_.slept, 350000u);
  EXPECT_LE(script_.slept, 400000u);
}

TEST_F(ScriptedRemote, EndlessJunkIsBoundedPerWait) {
  std::deque<Step> junk;
  // These are the words 1000 to 1499, all above the highest key code. There are more of them than
  // one wait will read.
  for (int i = 0; i < 500; ++i) junk.push_back(W(1000 + static_cast<RMuint32>(i)));
  Open(junk);
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 400000), 0);
  // The wait stops reading after 64 words and sleeps out its remaining time once, leaving 436
  // steps in the script.
  EXPECT_EQ(script_.timeouts.size(), 64u);
  EXPECT_EQ(script_.sleeps, 1);
}

TEST_F(ScriptedRemote, PollAndUnlimitedWaitsPassTheirTimeOuts) {
  Open({W(7), kNothing, kNothing, W(8)});
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 0), 7);
  ASSERT_EQ(script_.timeouts.size(), 1u);
  // A wait of 0 polls: the read gets 0, and the key that is ready is still returned.
  EXPECT_EQ(script_.timeouts[0], 0);
  // Without limit: nothing answered is followed by a short pause, then
  // another read.
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, -1), 8);
  // One read from the poll and three from the unlimited wait, which met two empty steps before the
  // word 8.
  ASSERT_EQ(script_.timeouts.size(), 4u);
  EXPECT_EQ(script_.timeouts[1], -1);
  EXPECT_EQ(script_.timeouts[3], -1);
  EXPECT_EQ(script_.sleeps, 2);
  // Two empty reads cause two pauses of 20000 microseconds each.
  EXPECT_EQ(script_.slept, 40000u);
}

TEST_F(ScriptedRemote, TimeOutsReachTheCallbackScaled) {
  // Overrides the unset value of the fixture for this test. At 0.5 a wait of 400000 becomes
  // 200000, and the lower bound below allows for time spent before the read.
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.5");
  Open({kNothing});
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 400000), 0);
  ASSERT_EQ(script_.timeouts.size(), 1u);
  EXPECT_LE(script_.timeouts[0], 200000);
  EXPECT_GT(script_.timeouts[0], 150000);
  EXPECT_LE(script_.slept, 200000u);
}

TEST(Remote, OpenFailsWithoutReadCallbackOrWhenInjected) {
  sdktest::SimReset reset;
  Script s;
  EXPECT_EQ(RMFremoteOpenEx(&s, nullptr, ScriptFlush, ScriptSleep, ScriptAvailable), nullptr);
  sim_fail_set("RMFremoteOpenEx");
  EXPECT_EQ(RMFremoteOpenEx(&s, ScriptRead, ScriptFlush, ScriptSleep, ScriptAvailable), nullptr);
  sim_fail_set(nullptr);
  // Only the read callback is required. Flush, sleep and availability may be null, and
  // availability is then answered as false.
  RMremote* r = RMFremoteOpenEx(&s, ScriptRead, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(RMFremoteSymbolAvailable(r));
  RMFremoteRelease(r);
  // A null remote is accepted by all three calls: no key, nothing available, and a release that
  // does nothing harmful to the test.
  EXPECT_EQ(RMFremoteWaitSymbol(nullptr, 0), 0);
  EXPECT_FALSE(RMFremoteSymbolAvailable(nullptr));
  RMFremoteRelease(nullptr);
}

TEST(Remote, WithoutSleepCallbackTheLibraryWaitsOnItsOwnClock) {
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", nullptr);
  Script s;  // answers 0 at once on every read
  RMremote* r = RMFremoteOpenEx(&s, ScriptRead, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(RMFremoteWaitSymbol(r, 100000), 0);
  std::uint64_t spent = kv::MonotonicMicros() - start;
  // The lower bound sits slightly under the 100 ms asked for, and the upper one is wide so that a
  // busy machine does not fail the test.
  EXPECT_GE(spent, 95000u);
  EXPECT_LT(spent, 1000000u);
  EXPECT_EQ(s.timeouts.size(), 1u);
  RMFremoteRelease(r);
}

// ---- over a pipe, read as kelvaro reads its remote device ------------------

struct PipeDevice {
  int fd = -1;
  // Starts at 0, the release word, so a release sent before any key counts as a repeat and is
  // dropped.
  RMuint32 previousKey = 0;
  int reads = 0;
  // Set by PipeRead when a read returns no bytes, and watched by Drain to know when to stop.
  bool endOfFile = false;
};

// Splits microseconds into seconds and nanoseconds: 1500000 becomes 1 s and 500000000 ns. The
// result is valid only for values of 0 or more, so PipeRead does not hand it to ppoll for an
// unlimited wait.
timespec Timespec(RMint64 us) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(us / 1000000);
  ts.tv_nsec = static_cast<long>((us % 1000000) * 1000);
  return ts;
}

// Waits for the descriptor, reads, and drops a repeat of the last word. At
// end of file it answers 0 at once.
RMint32 PipeRead(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs) {
  PipeDevice* d = static_cast<PipeDevice*>(file);
  ++d->reads;
  pollfd p{d->fd, POLLIN, 0};
  timespec ts = Timespec(timeoutUs);
  // A null time makes ppoll wait without limit. A time-out and an error both answer 0, so the
  // library cannot tell them apart.
  if (ppoll(&p, 1, timeoutUs < 0 ? nullptr : &ts, nullptr) <= 0) return 0;
  ssize_t n = read(d->fd, buffer, size);
  // A closed writer also wakes ppoll, so the read runs and returns 0 bytes.
  if (n == 0) d->endOfFile = true;
  // The bytes of a short read have already left the pipe, so a part of a word is lost and not
  // completed later.
  if (n < 4) return 0;
  RMuint32 word = 0;
  std::memcpy(&word, buffer, 4);  // the test host and the device are little-endian
  if (word == d->previousKey) return 0;
  // A release is stored here too, and that is what lets the same key pass again afterwards.
  d->previousKey = word;
  return static_cast<RMint32>(n);
}

RMbool PipeAvailable(void* file) {
  pollfd p{static_cast<PipeDevice*>(file)->fd, POLLIN, 0};
  // Waits up to 1 ms for input and takes nothing from the pipe, so the word is still there for the
  // next read.
  timespec ts = Timespec(1000);
  return ppoll(&p, 1, &ts, nullptr) > 0 ? TRUE : FALSE;
}

void RealSleep(RMuint64 us) {
  timespec ts = Timespec(static_cast<RMint64>(us));
  // When a signal interrupts it, nanosleep stores the remaining time back into ts, and the loop
  // sleeps on for just that long.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

class PipeRemote : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    device_.fd = fds[0];
    writer_ = fds[1];
    remote_ = RMFremoteOpenEx(&device_, PipeRead, nullptr, RealSleep, PipeAvailable);
    ASSERT_NE(remote_, nullptr);
  }
  void TearDown() override {
    RMFremoteRelease(remote_);
    close(device_.fd);
    // Does nothing if the test has closed the writer already.
    CloseWriter();
  }
  void Send(const std::vector<RMuint8>& bytes) {
    ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (writer_ >= 0) close(writer_);
    // Marks the writer as closed, so a second call cannot close a descriptor number that may since
    // have been reused.
    writer_ = -1;
  }
  // Keys until the device reads as ended (the writer is closed first).
  std::vector<RMint32> Drain() {
    std::vector<RMint32> keys;
    // The limit of 100 keeps a device that never ends from hanging the test. At the scale of 0.05
    // a wait of 100 ms lasts about 5 ms, so the limit is about half a second.
    for (int waits = 0; waits < 100 && !device_.endOfFile; ++waits) {
      RMint32 k = RMFremoteWaitSymbol(remote_, 100000);
      // A dropped repeat answers 0 and ends its wait, so waits without a key are normal and are
      // skipped.
      if (k > 0) keys.push_back(k);
    }
    EXPECT_TRUE(device_.endOfFile);
    return keys;
  }

  sdktest::ScopedEnv scale_{"SIM_TIME_SCALE", "0.05"};
  PipeDevice device_;
  int writer_ = -1;
  RMremote* remote_ = nullptr;
};

struct PipeCase {
  const char* name;
  std::vector<RMuint32> words;
  std::vector<RMint32> keys;
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class PipeStreams : public PipeRemote, public testing::WithParamInterface<PipeCase> {};

TEST_P(PipeStreams, RepeatsAreDroppedAndAReleaseLetsAKeyRepeat) {
  // The pipe holds the few words until they are read, so everything can be sent and the writer
  // closed before the first wait.
  for (RMuint32 w : GetParam().words) Send(Word(w));
  CloseWriter();
  EXPECT_EQ(Drain(), GetParam().keys);
}

constexpr RMuint32 A = 35, B = 36;
// In A, 0, A the release replaces the stored word, so the second A is a new key. In A, 300, B the
// device passes 300 on, and the library drops it as unknown.
INSTANTIATE_TEST_SUITE_P(Words, PipeStreams,
                         testing::Values(PipeCase{"AA", {A, A}, {A}},
                                         PipeCase{"ABA", {A, B, A}, {A, B, A}},
                                         PipeCase{"AReleaseA", {A, 0, A}, {A, A}},
                                         PipeCase{"HeldKeyThenRelease", {A, A, A, A, 0, A, A}, {A, A}},
                                         PipeCase{"UnknownDropped", {A, 300, B}, {A, B}}),
                         [](const testing::TestParamInfo<PipeCase>& tp) { return std::string(tp.param.name); });

TEST_F(PipeRemote, HalfAWordIsNoKey) {
  Send(Word(A));
  // The two bytes left behind the whole word come back as a short read, which PipeRead turns into
  // no key.
  std::vector<RMuint8> half{B, 0};
  Send(half);
  CloseWriter();
  EXPECT_EQ(Drain(), std::vector<RMint32>{A});
}

TEST_F(PipeRemote, EndOfFileWaitsOutTheTimeOut) {
  // The fixture runs at 0.05, where 150 ms would shrink to 7.5 ms. Full scale makes the measured
  // time comparable with the time asked for.
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", "1");
  CloseWriter();
  std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 150000), 0);
  std::uint64_t spent = kv::MonotonicMicros() - start;
  EXPECT_GE(spent, 140000u);
  // End of file answers at once, yet the library reads once and sleeps out the rest.
  EXPECT_EQ(device_.reads, 1);
}

TEST_F(PipeRemote, UnlimitedWaitGetsALateKey) {
  // The key is sent after about 50 ms, so the wait normally begins on an empty pipe.
  std::thread late([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Send(Word(B));
  });
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, -1), static_cast<RMint32>(B));
  // The thread uses the writer of the fixture and must be finished before TearDown closes it.
  // Destroying a thread that was not joined would end the program.
  late.join();
}

TEST_F(PipeRemote, AvailableFollowsTheDevice) {
  EXPECT_FALSE(RMFremoteSymbolAvailable(remote_));
  Send(Word(A));
  EXPECT_TRUE(RMFremoteSymbolAvailable(remote_));
  // Taking the word with a poll empties the pipe, which is why the next availability check is
  // false.
  EXPECT_EQ(RMFremoteWaitSymbol(remote_, 0), static_cast<RMint32>(A));
  EXPECT_FALSE(RMFremoteSymbolAvailable(remote_));
}

}  // namespace
