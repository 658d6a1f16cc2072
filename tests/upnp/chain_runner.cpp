#include "chain_runner.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>

#include "upnp/upnp_mutex.h"
#include "upnp/web_client.h"

namespace upnp_test {

void InitStackLocks() {
  upnp_mutex_init();
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&sem_response, &attr);
    pthread_mutexattr_destroy(&attr);
  });
}

namespace {

bool EnterNamespace(const std::string& name) {
  if (name.empty()) return true;
  int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

// A module whose first PreSelect tells that the loop runs (its wake pipe
// is open, its poller started).
struct RunningSignal {
  ILibChainModule hooks;
  std::promise<bool>* running;
  std::atomic<bool>* told;  // lives on the chain thread until the loop ends
};

void TellRunning(void* module, fd_set*, fd_set*, fd_set*, int*) {
  auto* m = static_cast<RunningSignal*>(module);
  if (!m->told->exchange(true)) m->running->set_value(true);
}

}  // namespace

ChainRunner::ChainRunner(const std::function<void(ILibChain*)>& setup, const std::string& netns) {
  InitStackLocks();
  std::promise<ILibChain*> ready;
  std::future<ILibChain*> made = ready.get_future();
  std::promise<bool> running;
  std::future<bool> runs = running.get_future();
  thread_ = std::thread([&ready, &running, setup, netns] {
    if (!EnterNamespace(netns)) {
      ready.set_value(nullptr);
      return;
    }
    ILibChain* chain = ILibCreateChain();
    if (!chain) {
      ready.set_value(nullptr);
      return;
    }
    // The chain seeds rand() with the time in seconds; test processes that
    // start in the same second would draw the same random ports, and one
    // process's TIME_WAIT ports would be the next one's first choices.
    std::srand(static_cast<unsigned>(std::time(nullptr)) ^
               (static_cast<unsigned>(getpid()) * 2654435761u));
    setup(chain);
    std::atomic<bool> told{false};
    auto* signal = static_cast<RunningSignal*>(std::calloc(1, sizeof(RunningSignal)));
    if (signal) {
      signal->hooks.PreSelect = TellRunning;
      signal->running = &running;
      signal->told = &told;
    }
    if (!signal || ILibAddToChain(chain, signal) != 0) {
      std::free(signal);  // out of memory: no waiting for the loop
      told = true;
      running.set_value(true);
    }
    ready.set_value(chain);
    ILibStartChain(chain);
    // A chain that could not start frees its modules without a PreSelect.
    if (!told.exchange(true)) running.set_value(false);
  });
  chain_ = made.get();
  // Only once the loop runs: a test that then uses up descriptors must not
  // leave the chain none for its wake pipe.
  ok_ = chain_ != nullptr && runs.get();
  if (!ok_) {
    thread_.join();
    stopped_ = true;
    chain_ = nullptr;
  }
}

ChainRunner::~ChainRunner() { Stop(); }

void ChainRunner::Stop() {
  if (stopped_) return;
  stopped_ = true;
  ILibStopChain(chain_);
  thread_.join();
  chain_ = nullptr;
}

void ChainRunner::Locked(const std::function<void()>& f) {
  pthread_mutex_lock(&upnp_mutex);
  f();
  pthread_mutex_unlock(&upnp_mutex);
  if (chain_ && !stopped_) ILibForceUnBlockChain(chain_);
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pthread_mutex_lock(&upnp_mutex);
    bool ok = done();
    pthread_mutex_unlock(&upnp_mutex);
    if (ok) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace upnp_test
