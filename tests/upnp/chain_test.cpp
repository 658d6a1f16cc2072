// The chain's loop, checked through a trace of the hooks of test modules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_chain.h"
#include "upnp/upnp_mutex.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the hooks saw, readable from the test thread.
class Trace {
 public:
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> l(lock_);
    events_.push_back(s);
    changed_.notify_all();
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> l(lock_);
    return events_;
  }
  int Count(const std::string& s) {
    std::lock_guard<std::mutex> l(lock_);
    int n = 0;
    for (const auto& e : events_) n += e == s;
    return n;
  }
  bool WaitFor(const std::string& s, int count, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock<std::mutex> l(lock_);
    return changed_.wait_for(l, limit, [&] {
      int n = 0;
      for (const auto& e : events_) n += e == s;
      return n >= count;
    });
  }
  // Waits until no event came for `quiet`.
  void Settle(std::chrono::milliseconds quiet = 150ms) {
    std::size_t n = Events().size();
    for (;;) {
      std::this_thread::sleep_for(quiet);
      std::size_t m = Events().size();
      if (m == n) return;
      n = m;
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// A test module; the chain frees it, so it is calloc'ed and holds only
// plain data.
struct TestModule {
  ILibChainModule hooks;
  Trace* trace;
  char name[8];
  int waitMs;      // < 0x7fffffff: the pre hook sets the wait time to it
  int readFd;      // >= 0: added to the read set
  int stopAfter;   // > 0: stop the chain in the post hook of this pass
  int passes;
  ILibChain* chain;
  int lastFdSetResult;
  Clock::time_point preAt;
};

// Wake-ups the next pre-select hook sends from inside its pass.
std::atomic<int> g_wakesInPass{0};

void Pre(void* m, fd_set* r, fd_set*, fd_set*, int* wait) {
  auto* t = static_cast<TestModule*>(m);
  t->trace->Add(std::string("pre") + t->name);
  for (int n = g_wakesInPass.exchange(0); n > 0; --n) ILibForceUnBlockChain(t->chain);
  if (t->waitMs != 0x7fffffff) *wait = t->waitMs;
  if (t->readFd >= 0) t->lastFdSetResult = ILibChain_FdSet(t->readFd, r);
  t->preAt = Clock::now();
}

void Post(void* m, int slct, fd_set* r, fd_set*, fd_set*) {
  auto* t = static_cast<TestModule*>(m);
  t->trace->Add(std::string("post") + t->name);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->preAt);
  t->trace->Add(std::string("waited") + (ms >= 200ms && ms < 2000ms ? "~250" : ""));
  t->trace->Add("slct" + std::to_string(slct));  // after "waited": tests wait for it
  if (t->readFd >= 0 && ILibChain_FdIsSet(t->readFd, r)) t->trace->Add("readable");
  if (UPNP_FORCE_REQUEST_SSDP.exchange(0)) t->trace->Add("flag");
  if (t->stopAfter > 0 && ++t->passes == t->stopAfter) ILibStopChain(t->chain);
}

void Destroy(void* m) {
  auto* t = static_cast<TestModule*>(m);
  t->trace->Add(std::string("destroy") + t->name);
}

TestModule* NewModule(Trace* trace, const char* name, bool pre, bool post, bool destroy) {
  auto* t = static_cast<TestModule*>(std::calloc(1, sizeof(TestModule)));
  t->hooks.PreSelect = pre ? Pre : nullptr;
  t->hooks.PostSelect = post ? Post : nullptr;
  t->hooks.Destroy = destroy ? Destroy : nullptr;
  t->trace = trace;
  std::snprintf(t->name, sizeof(t->name), "%s", name);
  t->waitMs = 0x7fffffff;
  t->readFd = -1;
  return t;
}

class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    upnp_mutex_init();
    UPNP_FORCE_REQUEST_SSDP.store(0);
    chain = ILibCreateChain();
    ASSERT_NE(chain, nullptr);
  }
  void TearDown() override {
    if (runner.joinable()) {
      ILibStopChain(chain);
      runner.join();
    }
    ILibChain_StartPollerThread = nullptr;
  }
  TestModule* Add(const char* name, bool pre = true, bool post = true, bool destroy = true) {
    TestModule* m = NewModule(&trace, name, pre, post, destroy);
    m->chain = chain;
    EXPECT_EQ(ILibAddToChain(chain, m), 0);
    return m;
  }
  void Start() {
    runner = std::thread([c = chain] { ILibStartChain(c); });
  }
  // Stops from the test thread and answers how long the loop took to end.
  std::chrono::milliseconds StopAndJoin() {
    auto t0 = Clock::now();
    ILibStopChain(chain);
    runner.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
  }

  upnp_test::TempDir root;
  upnp_test::ScopedEnv deviceRoot{"DEVICE_ROOT", root.path()};
  Trace trace;
  ILibChain* chain = nullptr;
  std::thread runner;
};

TEST_F(Chain, HooksRunInRegistrationOrderAndModulesWithOneHookAreServed) {
  TestModule* m1 = Add("1");
  Add("2", true, false, false);   // pre-select only
  Add("3", false, true, true);    // post-select only
  Add("4", false, false, true);   // destroy only
  m1->waitMs = 0;
  m1->stopAfter = 2;
  ILibForceUnBlockChain(chain);  // not started: does nothing
  ILibStartChain(chain);         // on this thread; the post hook stops it
  std::vector<std::string> e;
  for (const auto& s : trace.Events()) {
    if (s.rfind("pre", 0) == 0 || s.rfind("post", 0) == 0 || s.rfind("destroy", 0) == 0) {
      e.push_back(s);
    }
  }
  EXPECT_EQ(e, (std::vector<std::string>{"pre1", "pre2", "post1", "post3", "pre1", "pre2",
                                         "post1", "post3", "destroy1", "destroy3", "destroy4"}));
}

TEST_F(Chain, LoweredWaitTimeEndsSelectWithZero) {
  TestModule* m = Add("1");
  m->waitMs = 250;
  Start();
  ASSERT_TRUE(trace.WaitFor("slct0", 1));
  EXPECT_GE(trace.Count("waited~250"), 1);
  StopAndJoin();
}

TEST_F(Chain, NegativeWaitTimeIsClampedToZero) {
  TestModule* m = Add("1");
  m->waitMs = -100;  // select would fail with EINVAL
  m->stopAfter = 5;
  Start();
  ASSERT_TRUE(trace.WaitFor("destroy1", 1));
  runner.join();
  EXPECT_EQ(trace.Count("slct-1"), 0);
}

TEST_F(Chain, ReadySocketpairDescriptorReachesThePostHook) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  TestModule* m = Add("1");
  m->readFd = sv[0];
  Start();
  trace.Settle();
  EXPECT_EQ(trace.Count("readable"), 0);
  ASSERT_EQ(write(sv[1], "x", 1), 1);
  EXPECT_TRUE(trace.WaitFor("readable", 1));
  StopAndJoin();
  close(sv[0]);
  close(sv[1]);
}

TEST_F(Chain, ManyWakesCostOneExtraPassAndTheLoopStaysQuiet) {
  Add("1");
  Start();
  trace.Settle();  // the poller's first wake has been served
  int before = trace.Count("pre1");
  // One wake starts a pass whose pre-select hook wakes the chain three
  // times: exactly one more pass follows, then the loop waits again.
  g_wakesInPass.store(3);
  ILibForceUnBlockChain(chain);
  trace.Settle();
  EXPECT_EQ(trace.Count("pre1"), before + 2);
  // A later wake is drained too: one pass, no spinning.
  ILibForceUnBlockChain(chain);
  trace.Settle();
  EXPECT_EQ(trace.Count("pre1"), before + 3);
  StopAndJoin();
}

TEST_F(Chain, StopDuringSelectEndsAtOnceAndDestroysInOrder) {
  Add("1");
  Add("2");
  Start();
  trace.Settle();
  // select waits a day here; the poller sleeps 5 s.
  auto took = StopAndJoin();
  EXPECT_LT(took, 2000ms);
  std::vector<std::string> e = trace.Events();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[e.size() - 2], "destroy1");
  EXPECT_EQ(e.back(), "destroy2");
  EXPECT_EQ(trace.Count("pre1"), trace.Count("post1"));  // the last pass was finished
}

TEST_F(Chain, WithoutModulesItWaitsOnThePipeAndStops) {
  Start();
  std::this_thread::sleep_for(100ms);
  ILibForceUnBlockChain(chain);
  EXPECT_LT(StopAndJoin(), 2000ms);
}

TEST_F(Chain, StopBeforeStartSkipsTheLoopButDestroysModules) {
  Add("1");
  ILibStopChain(chain);
  auto t0 = Clock::now();
  ILibStartChain(chain);
  EXPECT_LT(Clock::now() - t0, 2000ms);
  EXPECT_EQ(trace.Events(), (std::vector<std::string>{"destroy1"}));
}

TEST_F(Chain, SelectRunsWithoutTheMutexAndPassesRunUnderIt) {
  Add("1");
  Start();
  trace.Settle();
  ASSERT_EQ(pthread_mutex_trylock(&upnp_mutex), 0) << "held while waiting in select";
  int posts = trace.Count("post1");
  ILibForceUnBlockChain(chain);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(trace.Count("post1"), posts) << "a pass ran while another thread held the mutex";
  pthread_mutex_unlock(&upnp_mutex);
  EXPECT_TRUE(trace.WaitFor("post1", posts + 1));
  StopAndJoin();
}

TEST_F(Chain, AFullWakePipeNeverBlocksAWaker) {
  Add("1");
  Start();
  trace.Settle();
  // Hold the mutex so the loop cannot come back for the wake bytes, then
  // write far more than a pipe holds, as a waker under upnp_mutex would.
  pthread_mutex_lock(&upnp_mutex);
  auto t0 = Clock::now();
  for (int i = 0; i < 70000; ++i) ILibForceUnBlockChain(chain);
  auto took = Clock::now() - t0;
  pthread_mutex_unlock(&upnp_mutex);
  EXPECT_LT(took, 20s);
  trace.Settle();
  int passes = trace.Count("pre1");
  ILibForceUnBlockChain(chain);
  trace.Settle();
  EXPECT_EQ(trace.Count("pre1"), passes + 1);
  StopAndJoin();
}

TEST_F(Chain, DescriptorBeyondTheSetSizeIsRefused) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit raised = old;
  if (raised.rlim_cur < 2048) raised.rlim_cur = 2048;
  if (raised.rlim_max < raised.rlim_cur) raised.rlim_max = raised.rlim_cur;
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) GTEST_SKIP() << "cannot raise RLIMIT_NOFILE";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(dup2(sv[0], 1500), 1500);
  ASSERT_EQ(write(sv[1], "x", 1), 1);

  testing::internal::CaptureStdout();
  TestModule* m = Add("1");
  m->readFd = 1500;
  m->waitMs = 0;
  m->stopAfter = 3;
  ILibStartChain(chain);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ILibChain_FdSet: descriptor 1500 refused"), std::string::npos) << out;
  EXPECT_EQ(trace.Count("readable"), 0);
  fd_set set;
  FD_ZERO(&set);
  EXPECT_EQ(ILibChain_FdSet(-1, &set), -1);
  EXPECT_EQ(ILibChain_FdIsSet(1500, &set), 0);
  close(1500);
  close(sv[0]);
  close(sv[1]);
  setrlimit(RLIMIT_NOFILE, &old);
}

TEST_F(Chain, TriggerFilePresentAtStartIsReportedOnceAndDeleted) {
  ASSERT_EQ(mkdir(root.File("tmp").c_str(), 0755), 0);
  upnp_test::WriteFile(root.File("tmp/upnp_trigger"), "");
  testing::internal::CaptureStdout();
  Add("1");
  Start();
  trace.Settle(300ms);
  StopAndJoin();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "upnp trigger hit!\n");
  struct stat st {};
  EXPECT_NE(stat(root.File("tmp/upnp_trigger").c_str(), &st), 0);
  EXPECT_GE(trace.Count("flag"), 1);
}

TEST_F(Chain, TriggerFileCreatedLaterIsSeenWithinAPollPeriod) {
  upnp_test::ScopedEnv scale("SIM_TIME_SCALE", "0.02");  // 5 s polls take 100 ms
  ASSERT_EQ(mkdir(root.File("tmp").c_str(), 0755), 0);
  testing::internal::CaptureStdout();
  Add("1");
  Start();
  ASSERT_TRUE(trace.WaitFor("flag", 1));  // the first search is requested at start
  trace.Settle();
  upnp_test::WriteFile(root.File("tmp/upnp_trigger"), "");
  EXPECT_TRUE(trace.WaitFor("flag", 2, 3000ms));
  StopAndJoin();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "upnp trigger hit!\n");
  struct stat st {};
  EXPECT_NE(stat(root.File("tmp/upnp_trigger").c_str(), &st), 0);
}

int FailingPoller(pthread_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST_F(Chain, WithoutAPollerTheChainSearchesOnceAndStillRuns) {
  ILibChain_StartPollerThread = FailingPoller;
  testing::internal::CaptureStdout();
  TestModule* m = Add("1");
  m->waitMs = 0;
  m->stopAfter = 3;
  ILibStartChain(chain);  // must not join a thread that never started
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ILibStartChain"), std::string::npos) << out;
  EXPECT_EQ(trace.Count("flag"), 1);
  EXPECT_EQ(trace.Count("post1"), 3);
  EXPECT_EQ(trace.Count("destroy1"), 1);
}

TEST_F(Chain, WithoutAWakePipeTheModulesAreDestroyed) {
  testing::internal::CaptureStdout();
  Add("1");
  Add("2");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // Use up every descriptor below a low limit so that pipe() fails.
  std::vector<int> fillers;
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (;;) {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fillers.push_back(fd);
  }
  ILibStartChain(chain);
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ILibStartChain"), std::string::npos) << out;
  EXPECT_EQ(trace.Events(), (std::vector<std::string>{"destroy1", "destroy2"}));
}

}  // namespace
