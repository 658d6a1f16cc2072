// The UPnP thread's start and stop as the shutdown relies on them: the real
// stack runs until RMupnpStop, a stop that comes first is remembered, and
// the started callback ends both. Each order runs in a child of its own,
// inside a network namespace of its own (nothing is sent beyond it).
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "controller/gui_controller.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_controller.h"

namespace {

bool EnterOwnNetwork() {
  if (geteuid() == 0) return unshare(CLONE_NEWNET) == 0;
  return unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

bool CanEnterOwnNetwork() {
  pid_t pid = fork();
  if (pid == 0) std::_Exit(EnterOwnNetwork() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::atomic<int> g_started{0};
bool Notify(void*, RMuint32 message, void*) {
  if (message == RMUPNP_MSG_BROWSING_STARTED) ++g_started;
  return true;
}
void NoTimer(void*, RMuint32, RMuint32) {}
void NoKill(void*, RMuint32, RMuint8) {}
const RMupnpControllerHooks kHooks = {Notify, NoTimer, NoKill};

void StartThenStop() {
  if (!EnterOwnNetwork()) std::_Exit(4);
  RMupnpSetControllerHooks(&kHooks, nullptr);
  std::atomic<bool> returned{false};
  std::thread t([&] {
    RMupnpStart();
    returned = true;
  });
  // The stack is running once its server table answers.
  for (int i = 0; i < 1000; ++i) {
    pthread_mutex_lock(&upnp_mutex);
    char* names[RMUPNP_MAX_SERVERS];
    int rc = RMupnpSetCurrentMediaServer(const_cast<char*>("none"));
    int n = RMupnpGetActiveServers(names);
    pthread_mutex_unlock(&upnp_mutex);
    if (rc == 1 && n == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (returned) std::_Exit(2);  // must run until the stop
  RMupnpStop();
  t.join();
  if (g_started != 1) std::_Exit(5);
  RMupnpExit();
  pthread_mutex_lock(&upnp_mutex);
  int after = RMupnpSetCurrentMediaServer(const_cast<char*>("none"));
  pthread_mutex_unlock(&upnp_mutex);
  std::_Exit(returned && after == -1 ? 0 : 3);
}

void StopThenStart() {
  if (!EnterOwnNetwork()) std::_Exit(4);
  RMupnpSetControllerHooks(&kHooks, nullptr);
  RMupnpStop();   // before the stack exists: remembered
  RMupnpStart();  // returns at once, after its started callback
  std::_Exit(g_started == 1 ? 0 : 5);
}

class UpnpStartStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanEnterOwnNetwork()) GTEST_SKIP() << "no network namespace can be made here";
    // upnp_mutex is the controller's, made by its constructor.
    typeKelvaroContext ctx{};
    delete new RMkelvaroGui(&ctx);
    // "fast": the cross build has no binfmt to re-execute itself.
    GTEST_FLAG_SET(death_test_style, "fast");
  }
};

TEST_F(UpnpStartStop, StartRunsUntilStop) {
  EXPECT_EXIT(StartThenStop(), testing::ExitedWithCode(0), "");
}

TEST_F(UpnpStartStop, StopBeforeStartIsRemembered) {
  EXPECT_EXIT(StopThenStart(), testing::ExitedWithCode(0), "");
}

}  // namespace
