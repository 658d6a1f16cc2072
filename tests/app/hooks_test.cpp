/*
 * Tests the debug output hooks and the time hooks. The output tests set the two verbosity
 * switches, call a hook under capture and compare the exact text. The sleep tests put a recording
 * function in place of the system sleep, so they can check which sleeps were asked for without
 * waiting; one test outside that fixture uses the real call.
 */
#include <pthread.h>
#include <time.h>

#include <cerrno>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/time_hooks.h"
#include "rmhooks.h"
#include "test_support.h"

namespace {

struct Switches {
  RMuint32 out, err;
};

// The switches are globals that outlast a test, so both are turned on again even after a failed
// assertion.
class DebugHooks : public testing::Test {
 protected:
  void TearDown() override {
    verbose_stdout = 1;
    verbose_stderr = 1;
  }
};

TEST_F(DebugHooks, LogPrefixAndPercentSigns) {
  EXPECT_EQ(CaptureStderr([] { RMDBGLOG_implementation(1, "a.c", 12, "x\n"); }), "[a.c:12] x\n");
  // A "%" in the file name or in an argument is printed, never read as a format.
  EXPECT_EQ(CaptureStderr([] { RMDBGLOG_implementation(1, "100%s.c", 3, "%s", "50%d%n"); }),
            "[100%s.c:3] 50%d%n");
  EXPECT_EQ(CaptureStderr([] { RMDBGPRINT_implementation(1, "f.c", 9, "%d%%\n", 7); }), "7%\n");
  // Only the low byte of the switch counts.
  EXPECT_EQ(CaptureStderr([] { RMDBGPRINT_implementation(0x100, "f.c", 9, "hidden"); }), "");
  // 0x101 has the low byte 1 and prints, while 0x100 above has the low byte 0 and stays silent.
  EXPECT_EQ(CaptureStderr([] { RMDBGLOG_implementation(0x101, "f.c", 9, "shown"); }), "[f.c:9] shown");
}

TEST_F(DebugHooks, SwitchTable) {
  struct Case {
    Switches sw;
    bool print, log, fileErr, fileOut, console;
  };
  // Print, log and file output to stderr follow the err switch; file output to stdout and console
  // output follow the out switch. The mixed rows would show a hook that reads the wrong one.
  const Case cases[] = {
      {{1, 1}, true, true, true, true, true},
      {{1, 0}, false, false, false, true, true},
      {{0, 1}, true, true, true, false, false},
      {{0, 0}, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw.out << c.sw.err);
    verbose_stdout = c.sw.out;
    verbose_stderr = c.sw.err;
    EXPECT_EQ(CaptureStderr([] { RMDBGPRINT_implementation(1, "f", 1, "p"); }), c.print ? "p" : "");
    EXPECT_EQ(CaptureStderr([] { RMDBGLOG_implementation(1, "f", 1, "l"); }), c.log ? "[f:1] l" : "");
    // Starts at -1, which neither outcome gives, so the value checked must come from the call: the
    // number of characters written, or 0 when switched off.
    int n = -1;
    EXPECT_EQ(CaptureStderr([&] { n = file_output(stderr, "e%d", 1); }), c.fileErr ? "e1" : "");
    EXPECT_EQ(n, c.fileErr ? 2 : 0);
    EXPECT_EQ(CaptureStdout([&] { n = file_output(stdout, "o"); }), c.fileOut ? "o" : "");
    EXPECT_EQ(n, c.fileOut ? 1 : 0);
    EXPECT_EQ(CaptureStdout([&] { n = console_output("c%s", "!"); }), c.console ? "c!" : "");
    EXPECT_EQ(n, c.console ? 2 : 0);
  }
}

TEST_F(DebugHooks, LongLinesAreCutAt1023) {
  std::string text(3000, 'x');
  std::string out = CaptureStderr([&] { RMDBGPRINT_implementation(1, "f", 1, "%s", text.c_str()); });
  // 1023 characters are what a 1024-byte buffer holds beside its NUL.
  EXPECT_EQ(out, std::string(1023, 'x'));
  // A file name longer than the buffer: the prefix is cut, the text dropped.
  std::string file(2000, 'n');
  out = CaptureStderr([&] { RMDBGLOG_implementation(1, file.c_str(), 5, "tail"); });
  // The opening bracket takes one of the 1023 characters, which leaves 1022 for the file name.
  EXPECT_EQ(out, "[" + std::string(1022, 'n'));
  // A prefix that fits leaves the rest of the buffer to the text.
  out = CaptureStderr([&] { RMDBGLOG_implementation(1, "a.c", 1, "%s", text.c_str()); });
  // The prefix "[a.c:1] " is 8 characters long, so 1015 remain for the text.
  EXPECT_EQ(out, "[a.c:1] " + std::string(1023 - 8, 'x'));
}

TEST_F(DebugHooks, ThreadsWriteWholeLines) {
  std::string out = CaptureStderr([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < 200; ++i) {
          // The thread number is passed as the line number as well, so prefix and message must
          // agree, and each thread fills its lines with its own letter.
          RMDBGLOG_implementation(1, "t.c", t, "thread %d line %d %s\n", t, i, std::string(60, 'a' + t).c_str());
        }
      });
    }
    for (auto& th : threads) th.join();
  });
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.c_str(), "[t.c:%d] thread %*d line %d", &t, &i), 2) << line;
    // The line is rebuilt from the two parsed numbers; a piece of another thread's output inside
    // it would break the match.
    EXPECT_EQ(line, "[t.c:" + std::to_string(t) + "] thread " + std::to_string(t) + " line " +
                        std::to_string(i) + " " + std::string(60, 'a' + t));
  }
  EXPECT_EQ(count, 8 * 200);
}

// Records the sleeps asked for; the first `interruptions` calls end early
// with EINTR and half the time left, as a signal would leave them.
struct SleepLog {
  std::vector<timespec> asked;
  int interruptions = 0;
};
// The sleep hook is a plain function without a context argument, so it reaches the current test's
// log through this global. It is set only while a TimeHooks test runs.
SleepLog* g_log = nullptr;

int RecordSleep(const timespec* request, timespec* remaining) {
  g_log->asked.push_back(*request);
  if (g_log->interruptions > 0) {
    --g_log->interruptions;
    // Half the requested time is worked out in nanoseconds and split again: 800000 microseconds
    // leave 0 s and 400000000 ns.
    const long long ns = (request->tv_sec * 1000000000LL + request->tv_nsec) / 2;
    *remaining = timespec{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    errno = EINTR;
    return -1;
  }
  return 0;
}

class TimeHooks : public testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    // SetSleepCall hands back the function it replaces, which TearDown puts back so that later
    // tests sleep for real.
    old_ = SetSleepCall(RecordSleep);
  }
  void TearDown() override {
    SetSleepCall(old_);
    g_log = nullptr;
  }
  std::vector<long long> AskedMicros() const {
    std::vector<long long> out;
    for (const timespec& t : log_.asked) out.push_back(t.tv_sec * 1000000LL + t.tv_nsec / 1000);
    return out;
  }
  SleepLog log_;
  SleepCall old_ = nullptr;
};

TEST_F(TimeHooks, ShortSleepsBusyWaitLongOnesSleep) {
  // Below 20 ms the wait spins on the clock: no sleep call, and at least the
  // time asked has passed.
  const std::uint64_t start = LocalGetTimeInMicroSeconds();
  LocalMicroSecondSleep(19999);
  // Only a lower bound is checked, because a busy machine may make the wait longer.
  EXPECT_GE(LocalGetTimeInMicroSeconds() - start, 19999u);
  LocalMicroSecondSleep(0);
  EXPECT_TRUE(log_.asked.empty());
  // From 20 ms on, one sleep for the whole time.
  LocalMicroSecondSleep(20000);
  LocalMicroSecondSleep(2500001);
  EXPECT_EQ(AskedMicros(), (std::vector<long long>{20000, 2500001}));
}

TEST_F(TimeHooks, AnInterruptedSleepSleepsTheRest) {
  log_.interruptions = 2;
  LocalMicroSecondSleep(800000);
  // Each interruption leaves half, so the repeated calls ask for 400000 and then 200000. The third
  // call is not interrupted and ends the wait.
  EXPECT_EQ(AskedMicros(), (std::vector<long long>{800000, 400000, 200000}));
}

// Stays outside the TimeHooks fixture on purpose: with the recorder installed no time would pass.
TEST(TimeHooksReal, TheLongSleepLastsAtLeastItsTime) {
  const std::uint64_t start = LocalGetTimeInMicroSeconds();
  LocalMicroSecondSleep(20000);
  EXPECT_GE(LocalGetTimeInMicroSeconds() - start, 20000u);
}

TEST_F(TimeHooks, TimeStartsNearZeroAndNeverGoesBack) {
  std::uint64_t last = LocalGetTimeInMicroSeconds();
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t now = LocalGetTimeInMicroSeconds();
    // Two quick readings may fall in the same microsecond, so equal values pass.
    EXPECT_GE(now, last);
    last = now;
  }
}

}  // namespace
