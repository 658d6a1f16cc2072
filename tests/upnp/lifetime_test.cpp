#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_lifetime.h"

namespace {

std::uint32_t g_now = 0;
std::uint32_t FakeTick() { return g_now; }

std::vector<std::string> g_trace;

// A timer owner with a name; its callback may run an action.
struct Obj {
  std::string name;
  std::function<void()> onFire;
};

void Fired(void* data) {
  auto* o = static_cast<Obj*>(data);
  g_trace.push_back(o->name);
  if (o->onFire) o->onFire();
}

void Destroyed(void* data) { g_trace.push_back("~" + static_cast<Obj*>(data)->name); }

class LifeTime : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_trace.clear();
    ILibLifeTime_TickSource = FakeTick;
    m = ILibCreateLifeTime(nullptr);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    ILibLifeTime_Destroy(m);
    std::free(m);
    ILibLifeTime_TickSource = nullptr;
  }
  int Check(int wait = 86400 * 1000) {
    ILibLifeTime_Check(m, nullptr, nullptr, nullptr, &wait);
    return wait;
  }
  void Arm(Obj* o, int delay) { ASSERT_EQ(ILibLifeTime_AddEx(m, o, delay, Fired, Destroyed), 0); }
  LifeTimeModule* m = nullptr;
};

TEST_F(LifeTime, ExpiryOrderWithTiesLastAddedFirst) {
  Obj a{"A", {}}, b{"B", {}}, c{"C", {}}, d{"D", {}}, e{"E", {}};
  Arm(&a, 500);
  Arm(&b, 100);
  Arm(&c, 500);
  Arm(&d, 100);
  Arm(&e, 0);
  EXPECT_EQ(Check(), 100);  // E fired; D and B come next
  EXPECT_EQ(g_trace, (std::vector<std::string>{"E"}));
  g_now += 500;
  Check();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"E", "D", "B", "C", "A"}));
  EXPECT_EQ(m->Entries, nullptr);
}

TEST_F(LifeTime, WaitTimeIsLoweredOnlyByTheEarliestTimer) {
  EXPECT_EQ(Check(), 86400 * 1000);  // no timers: unchanged
  Obj a{"A", {}}, b{"B", {}};
  Arm(&a, 100);
  Arm(&b, 300);
  EXPECT_EQ(Check(), 100);
  g_now += 30;
  EXPECT_EQ(Check(), 70);
  EXPECT_EQ(Check(50), 50);  // never raised
  g_now += 1000;             // overdue timers: 0, never negative
  Obj late{"late", {}};
  ILibLifeTime_AddEx(m, &late, -5000, Fired, nullptr);
  EXPECT_EQ(Check(), 86400 * 1000);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"late", "A", "B"}));
}

TEST_F(LifeTime, DelayZeroArmedInACallbackWaitsForTheNextPass) {
  Obj again{"again", {}};
  Obj first{"first", [&] { ILibLifeTime_AddEx(m, &again, 0, Fired, Destroyed); }};
  Arm(&first, 0);
  EXPECT_EQ(Check(), 0);  // the new timer is in the list, due: wait 0
  EXPECT_EQ(g_trace, (std::vector<std::string>{"first"}));
  Check();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"first", "again"}));
}

TEST_F(LifeTime, RemovalDuringARunDropsEveryDueTimerOfThatObject) {
  Obj victim{"victim", {}};
  Obj killer{"killer", [&] { ILibLifeTime_Remove(m, &victim); }};
  Obj later{"later", {}};
  Arm(&killer, 10);
  Arm(&victim, 20);
  Arm(&victim, 30);  // a second due timer of the same object
  Arm(&later, 40);
  Arm(&victim, 5000);  // still in the list, not due
  g_now += 100;
  Check();
  // The victim's due timers neither fire nor get destroy calls; its timer
  // in the list is cancelled with its destroy call.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"killer", "~victim", "later"}));
  g_now += 10000;
  Check();
  EXPECT_EQ(g_trace.size(), 3u);
}

TEST_F(LifeTime, RemoveCancelsEveryTimerOfTheObjectWithDestroyCalls) {
  Obj a{"A", {}}, b{"B", {}};
  Arm(&a, 100);
  Arm(&b, 150);
  Arm(&a, 200);
  ILibLifeTime_Remove(m, &a);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"~A", "~A"}));
  ILibLifeTime_Remove(m, &a);  // nothing left: nothing happens
  g_now += 1000;
  Check();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"~A", "~A", "B"}));
}

TEST_F(LifeTime, FlushFromACallbackFlushesTheRestOfTheRun) {
  Obj b{"B", {}}, c{"C", {}}, far{"far", {}};
  Obj a{"A", [&] { ILibLifeTime_Flush(m); }};
  Arm(&a, 10);
  Arm(&b, 20);
  Arm(&c, 30);
  Arm(&far, 9000);
  g_now += 100;
  int wait = Check();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A", "~B", "~C", "~far"}));
  EXPECT_EQ(m->Entries, nullptr);
  EXPECT_EQ(wait, 86400 * 1000);
}

TEST_F(LifeTime, FlushCallsOnlyDestroyCallbacksInExpiryOrder) {
  Obj a{"A", {}}, b{"B", {}}, c{"C", {}};
  Arm(&a, 300);
  Arm(&b, 100);
  ILibLifeTime_AddEx(m, &c, 200, Fired, nullptr);  // no destroy callback
  ILibLifeTime_Flush(m);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"~B", "~A"}));
  EXPECT_EQ(m->Entries, nullptr);
  EXPECT_EQ(Check(1234), 1234);
}

TEST_F(LifeTime, ReArmingFromTheCallbackFiresOncePerPass) {
  int count = 0;
  Obj tick{"tick", {}};
  tick.onFire = [&] {
    if (++count < 3) ILibLifeTime_AddEx(m, &tick, 100, Fired, Destroyed);
  };
  Arm(&tick, 100);
  for (int i = 0; i < 5; ++i) {
    g_now += 100;
    Check();
  }
  EXPECT_EQ(g_trace, (std::vector<std::string>{"tick", "tick", "tick"}));
}

TEST_F(LifeTime, OrderAndDueTestsHoldAcrossTheTickWrap) {
  g_now = 0xFFFFFF00u;
  Obj x{"X", {}}, y{"Y", {}}, z{"Z", {}};
  Arm(&x, 0x200);  // due at 0x100, after the wrap
  Arm(&y, 0x10);   // due at 0xFFFFFF10
  Arm(&z, 0x180);  // due at 0x80
  EXPECT_EQ(Check(), 0x10);
  g_now = 0xFFFFFF80u;
  EXPECT_EQ(Check(), 0x100);  // Z in 0x100 ms, not "never" and not "now"
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Y"}));
  g_now = 0x100u;
  Check();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Y", "Z", "X"}));
}

TEST(LifeTimeTick, MonotonicAndFollowsTheTimeScale) {
  ILibLifeTime_TickSource = nullptr;
  std::uint32_t a = ILibGetTickMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::uint32_t b = ILibGetTickMs();
  EXPECT_GE(static_cast<std::int32_t>(b - a), 15);
  upnp_test::ScopedEnv scale("SIM_TIME_SCALE", "0.01");
  a = ILibGetTickMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  b = ILibGetTickMs();
  EXPECT_GE(static_cast<std::int32_t>(b - a), 1500);  // 20 ms real are 2 s nominal
}

}  // namespace
