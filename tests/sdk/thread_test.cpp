// Threads, critical sections, semaphores, the object lock and sleeping.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "common/time_scale.h"
#include "rmcore.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"

namespace {

// Filled in by the new thread and read by the test after joining it. The zeroed osName reads as ""
// if the thread never ran.
struct NameProbe {
  char osName[32] = {0};
  std::atomic<int> runs{0};
};

// Asks the system for the name of the thread it runs on, so the tests see what was really set and
// not what was requested.
void* RecordName(void* arg) {
  NameProbe* probe = static_cast<NameProbe*>(arg);
  pthread_getname_np(pthread_self(), probe->osName, sizeof probe->osName);
  ++probe->runs;
  return nullptr;
}

struct NameCase {
  const char* name;
  const char* osName;
};
// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// case.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ThreadName : public testing::TestWithParam<NameCase> {};

// Linux thread names hold 16 bytes including the terminating zero, which leaves 15 characters:
// "sixteen_chars_xy" loses its final y.
TEST_P(ThreadName, IsCutToFifteenCharacters) {
  NameProbe probe;
  RMthread t = RMCreateThread(GetParam().name, RecordName, &probe);
  ASSERT_NE(t, nullptr);
  // osName is a plain array, so it may be read only after this join.
  RMWaitForThreadToFinish(t);
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_STREQ(probe.osName, GetParam().osName);
}

INSTANTIATE_TEST_SUITE_P(Names, ThreadName,
                         testing::Values(NameCase{"upnpThread", "upnpThread"},
                                         NameCase{"fifteen_chars_x", "fifteen_chars_x"},
                                         NameCase{"sixteen_chars_xy", "sixteen_chars_x"},
                                         NameCase{"a_rather_long_thread_name_of_forty_chars", "a_rather_long_t"}));

// Passes both values of the real-time flag; either way the thread must be created and its entry
// must run exactly once.
TEST(Thread, PriorityThreadsRunWhetherOrNotRealTimeIsAllowed) {
  for (RMbool realtime : {RMbool(FALSE), RMbool(TRUE)}) {
    NameProbe probe;
    RMthread t = RMCreateThreadWithPriority("hdmiThread", RecordName, &probe, realtime, 10);
    ASSERT_NE(t, nullptr);
    RMWaitForThreadToFinish(t);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_STREQ(probe.osName, "hdmiThread");
  }
}

// `list` goes to sim_fail_set, `priority` picks which of the two creation calls is made, and
// `fails` is the expected outcome.
struct FailCase {
  const char* list;
  const char* name;
  bool priority;
  bool fails;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.list << " / " << c.name; }

class ThreadFail : public testing::TestWithParam<FailCase> {};

TEST_P(ThreadFail, FollowsTheFailList) {
  sdktest::SimReset reset;
  sim_fail_set(GetParam().list);
  NameProbe probe;
  RMthread t = GetParam().priority ? RMCreateThreadWithPriority(GetParam().name, RecordName, &probe, FALSE, 0)
                                   : RMCreateThread(GetParam().name, RecordName, &probe);
  EXPECT_EQ(t == nullptr, GetParam().fails);
  // In the failing cases t is null here, and the call must simply return.
  RMWaitForThreadToFinish(t);
  EXPECT_EQ(probe.runs.load(), GetParam().fails ? 0 : 1);
}

// The rows with `priority` set show that a plain RMCreateThread entry also stops
// RMCreateThreadWithPriority, while an entry for the priority call leaves RMCreateThread alone.
INSTANTIATE_TEST_SUITE_P(
    Lists, ThreadFail,
    testing::Values(FailCase{"RMCreateThread:upnpThread", "upnpThread", false, true},
                    FailCase{"RMCreateThread:upnpThread", "hdmiThread", false, false},
                    FailCase{"RMCreateThread:upnp", "upnpThread", false, false},  // whole names only
                    FailCase{"RUACreateInstance, RMCreateThread:upnpThread", "upnpThread", false, true},
                    FailCase{"RMCreateThread", "anyThread", false, true},
                    FailCase{"RMCreateThread:upnpThread", "upnpThread", true, true},
                    FailCase{"RMCreateThreadWithPriority:pic", "pic", true, true},
                    FailCase{"RMCreateThreadWithPriority:pic", "pic", false, false},
                    FailCase{"", "upnpThread", false, false}));

TEST(Thread, NullEntryFailsAndNullHandleIsIgnored) {
  EXPECT_EQ(RMCreateThread("x", nullptr, nullptr), nullptr);
  RMWaitForThreadToFinish(nullptr);
}

// The lock is entered twice, so the first leave must still keep the other thread out; only the
// second lets it in. The sleeps give that thread time to reach the lock. If it starts late the
// check is weaker but does not fail.
TEST(Lock, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  RMcriticalsection cs = RMCreateCriticalSection();
  ASSERT_NE(cs, nullptr);
  RMEnterCriticalSection(cs);
  RMEnterCriticalSection(cs);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    RMEnterCriticalSection(cs);
    entered = true;
    RMLeaveCriticalSection(cs);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  RMLeaveCriticalSection(cs);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  RMLeaveCriticalSection(cs);
  other.join();
  EXPECT_TRUE(entered.load());
  RMDeleteCriticalSection(cs);
  RMEnterCriticalSection(nullptr);
  RMLeaveCriticalSection(nullptr);
}

TEST(Lock, SemaphoreWaitsForAPost) {
  RMsemaphore sem = RMCreateSemaphore(1);
  ASSERT_NE(sem, nullptr);
  // Takes the count from 1 to 0, so the waiter's own P has to block until the V below.
  RMSemaphoreP(sem);  // the initial count
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    RMSemaphoreP(sem);
    passed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(passed.load());
  RMSemaphoreV(sem);
  waiter.join();
  EXPECT_TRUE(passed.load());
  RMDeleteSemaphore(sem);
}

// Expects no lock at the start, so a test that creates one must delete it. Two creations are
// undone by a single deletion: they are not counted.
TEST(Lock, ObjectLockExistsBetweenCreateAndDelete) {
  EXPECT_FALSE(RMobject::HasLock());
  RMobject::Lock();  // no lock yet: nothing happens
  RMobject::Unlock();
  RMobject::CreateLock();
  RMobject::CreateLock();  // once is enough
  EXPECT_TRUE(RMobject::HasLock());
  RMobject::Lock();
  RMobject::Lock();
  RMobject::Unlock();
  RMobject::Unlock();
  RMobject::DeleteLock();
  EXPECT_FALSE(RMobject::HasLock());
}

TEST(Sleep, IsScaledBySimTimeScale) {
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");
  std::uint64_t start = kv::MonotonicMicros();
  RMMicroSecondSleep(2000000);  // 2 s nominal, 20 ms real
  std::uint64_t spent = kv::MonotonicMicros() - start;
  // 2000000 * 0.01 is 20000 microseconds; the lower bound allows 1 ms of slack. The upper bound is
  // half the nominal time, so an unscaled sleep would fail it.
  EXPECT_GE(spent, 19000u);
  EXPECT_LT(spent, 1000000u);
}

}  // namespace
