// The chain's select loop, its wake-up pipe and the trigger-file poller.

#include "upnp/ilib_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "upnp/upnp_mutex.h"

// Raised by the poller at its start and on each trigger hit, or by ILibStartChain when the poller
// cannot start.
std::atomic<unsigned char> UPNP_FORCE_REQUEST_SSDP{0};
// When set, this replaces pthread_create for the poller. It must return 0 on success or an
// errno-style code, which is passed to strerror.
int (*ILibChain_StartPollerThread)(pthread_t*, void* (*)(void*), void*) = nullptr;

// What only the running chain needs: the wake descriptor guarded against a
// concurrent close, and the stop signal that ends the poller's sleep early.
struct ILibChainControl {
  // Guards WakeFd and is also the mutex the poller sleeps on with StopSignal.
  std::mutex Lock;
  std::condition_variable StopSignal;
  int WakeFd = -1;  // write end of the wake pipe while the loop runs
};

namespace {

// Longest wait of one pass, 86,400,000 ms, which still fits an int. Modules lower it in their
// pre-select hooks.
constexpr int kDayMs = 86400 * 1000;
constexpr std::uint64_t kPollPeriodUs = 5'000'000;
const char kTriggerFile[] = "/tmp/upnp_trigger";

class UpnpMutexLock {
 public:
  UpnpMutexLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpMutexLock() { pthread_mutex_unlock(&upnp_mutex); }
  UpnpMutexLock(const UpnpMutexLock&) = delete;
  UpnpMutexLock& operator=(const UpnpMutexLock&) = delete;
};

ILibChainModule* HooksOf(void* module) { return static_cast<ILibChainModule*>(module); }

void WriteWakeByte(int fd) {
  const char space = ' ';
  while (::write(fd, &space, 1) < 0 && errno == EINTR) {
  }
  // EAGAIN: the pipe is full, so a wake-up is already pending.
}

// Reads until empty, so many wake-ups collapse into one pass of the loop. This relies on the read
// end being non-blocking; otherwise the last read would hang.
void DrainWakePipe(int fd) {
  char sink[256];
  for (;;) {
    ssize_t n = ::read(fd, sink, sizeof(sink));
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;  // empty (EAGAIN) or closed
  }
}

void RunPreSelect(ILibChain* chain, fd_set* r, fd_set* w, fd_set* e, int* blockMs) {
  // The hooks run with upnp_mutex held for the whole walk.
  UpnpMutexLock lock;
  for (ILibChain* rec = chain; rec && rec->Module; rec = rec->Next) {
    ILibChainModule* m = HooksOf(rec->Module);
    if (!m->PreSelect) continue;
    m->PreSelect(rec->Module, r, w, e, blockMs);
    // ScaledTimeout casts to unsigned, so a negative value would turn into an enormous wait.
    if (*blockMs < 0) *blockMs = 0;
  }
}

void RunPostSelect(ILibChain* chain, int slct, fd_set* r, fd_set* w, fd_set* e) {
  UpnpMutexLock lock;
  for (ILibChain* rec = chain; rec && rec->Module; rec = rec->Next) {
    ILibChainModule* m = HooksOf(rec->Module);
    if (m->PostSelect) m->PostSelect(rec->Module, slct, r, w, e);
  }
}

void DestroyModules(ILibChain* chain) {
  for (ILibChain* rec = chain; rec && rec->Module; rec = rec->Next) {
    ILibChainModule* m = HooksOf(rec->Module);
    if (m->Destroy) m->Destroy(rec->Module);
    // The chain owns its modules and releases them with free, so they must come from malloc or
    // calloc, and a Destroy hook must not free the module itself.
    std::free(rec->Module);
    rec->Module = nullptr;
  }
}

void FreeChain(ILibChain* chain) {
  ILibChainControl* control = chain->Control;
  {
    // A stop request still inside ILibStopChain finishes before the records go.
    std::lock_guard<std::mutex> lock(control->Lock);
    // The inner scope releases the lock before control, which holds the mutex, is deleted.
    control->WakeFd = -1;
  }
  if (chain->WakeReader) std::fclose(chain->WakeReader);
  if (chain->WakeWriter) std::fclose(chain->WakeWriter);
  while (chain) {
    ILibChain* next = chain->Next;
    delete chain;
    chain = next;
  }
  delete control;
}

// The wake pipe: non-blocking at both ends, the read end usable by select.
bool OpenWakePipe(ILibChain* chain, int* readFd) {
  int fds[2];
  if (::pipe(fds) != 0) {
    std::printf("ILibStartChain: no wake pipe: %s\n", std::strerror(errno));
    return false;
  }
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // FD_SET beyond FD_SETSIZE would write outside the set. Only the read end goes into a set, so
  // only it is checked.
  if (fds[0] >= FD_SETSIZE) {
    std::printf("ILibStartChain: wake pipe descriptor %d beyond select's range\n", fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  chain->WakeReader = ::fdopen(fds[0], "r");
  chain->WakeWriter = ::fdopen(fds[1], "w");
  if (!chain->WakeReader || !chain->WakeWriter) {
    std::printf("ILibStartChain: no wake pipe streams\n");
    // fclose also closes the descriptor under the stream; a descriptor that got no stream has to
    // be closed directly.
    if (chain->WakeReader) std::fclose(chain->WakeReader); else ::close(fds[0]);
    if (chain->WakeWriter) std::fclose(chain->WakeWriter); else ::close(fds[1]);
    chain->WakeReader = chain->WakeWriter = nullptr;
    return false;
  }
  *readFd = fds[0];
  // Published last and under the lock: until now a wake-up request finds WakeFd at -1 and writes
  // nothing.
  std::lock_guard<std::mutex> lock(chain->Control->Lock);
  chain->Control->WakeFd = fds[1];
  return true;
}

// Splits the scaled wait for select: 1,500,000 microseconds become 1 s and 500,000 us.
timeval ScaledTimeout(int blockMs) {
  std::uint64_t us = kv::ScaledMicros(static_cast<std::uint64_t>(blockMs) * 1000u);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(us / 1000000u);
  tv.tv_usec = static_cast<suseconds_t>(us % 1000000u);
  return tv;
}

}  // namespace

ILibChain* ILibCreateChain() {
  auto* chain = new (std::nothrow) ILibChain{};
  if (!chain) return nullptr;
  chain->Control = new (std::nothrow) ILibChainControl;
  if (!chain->Control) {
    delete chain;
    return nullptr;
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return chain;
}

int ILibAddToChain(ILibChain* chain, void* module) {
  if (!chain || !module) return -1;
  ILibChain* last = chain;
  while (last->Next) last = last->Next;
  // The first module fills the empty head record made by ILibCreateChain; later ones get records
  // of their own. The hook walks stop at a record without a module.
  if (!last->Module) {
    last->Module = module;
    return 0;
  }
  auto* rec = new (std::nothrow) ILibChain{};
  if (!rec) return -1;
  rec->Module = module;
  last->Next = rec;
  return 0;
}

void ILibForceUnBlockChain(ILibChain* chain) {
  if (!chain || !chain->Control) return;
  std::lock_guard<std::mutex> lock(chain->Control->Lock);
  if (chain->Control->WakeFd >= 0) WriteWakeByte(chain->Control->WakeFd);
}

void ILibStopChain(ILibChain* chain) {
  if (!chain || !chain->Control) return;
  // The flag changes under the mutex the poller waits with, so the poller cannot check it, miss
  // the notify and then sleep a full period. This call does not wait for the loop to end.
  std::lock_guard<std::mutex> lock(chain->Control->Lock);
  chain->StopRequested.store(1);
  if (chain->Control->WakeFd >= 0) WriteWakeByte(chain->Control->WakeFd);
  chain->Control->StopSignal.notify_all();
}

int ILibChain_FdSet(int fd, fd_set* set) {
  if (!set) return -1;
  if (fd < 0 || fd >= FD_SETSIZE) {
    std::printf("ILibChain_FdSet: descriptor %d refused, select takes 0-%d\n", fd,
                FD_SETSIZE - 1);
    return -1;
  }
  FD_SET(fd, set);
  return 0;
}

int ILibChain_FdIsSet(int fd, const fd_set* set) {
  if (!set || fd < 0 || fd >= FD_SETSIZE) return 0;
  return FD_ISSET(fd, set) ? 1 : 0;
}

void* upnp_pipe_process(void* chainAddress) {
  // The caller's variable is read through its address; it outlives this thread because
  // ILibStartChain joins before returning.
  ILibChain* chain = *static_cast<ILibChain**>(chainAddress);
  // The stack's first search is requested this way.
  UPNP_FORCE_REQUEST_SSDP.store(1);
  ILibForceUnBlockChain(chain);
  const std::string trigger = kv::DevicePath(kTriggerFile);
  for (;;) {
    struct stat st {};
    if (::stat(trigger.c_str(), &st) == 0) {
      std::printf("upnp trigger hit!\n");
      std::fflush(stdout);
      UPNP_FORCE_REQUEST_SSDP.store(1);  // before the wake byte
      ILibForceUnBlockChain(chain);
      ::unlink(trigger.c_str());
    }
    std::unique_lock<std::mutex> lock(chain->Control->Lock);
    // Sleeps for one scaled period, but returns at once if the stop was requested before or during
    // the wait.
    chain->Control->StopSignal.wait_for(
        lock, std::chrono::microseconds(kv::ScaledMicros(kPollPeriodUs)),
        [chain] { return chain->StopRequested.load() != 0; });
    if (chain->StopRequested.load()) break;
  }
  return nullptr;
}

// Blocks the caller until a stop is requested, then destroys the modules and frees the chain. The
// chain is also consumed when the wake pipe cannot be opened, so the pointer is dead after this
// call either way.
void ILibStartChain(ILibChain* chain) {
  if (!chain) return;
  int readFd = -1;
  if (!OpenWakePipe(chain, &readFd)) {
    DestroyModules(chain);
    FreeChain(chain);
    return;
  }

  ILibChain* self = chain;  // the poller reads the chain through this variable
  pthread_t poller{};
  int started = ILibChain_StartPollerThread
                    ? ILibChain_StartPollerThread(&poller, upnp_pipe_process, &self)
                    : pthread_create(&poller, nullptr, upnp_pipe_process, &self);
  bool pollerRunning = started == 0;
  if (!pollerRunning) {
    std::printf("ILibStartChain: trigger poller not started (%s), searching once\n",
                std::strerror(started));
    UPNP_FORCE_REQUEST_SSDP.store(1);
  }

  // A stop requested before the start skips the loop but still goes through the full cleanup.
  while (!chain->StopRequested.load()) {
    fd_set readset, writeset, errorset;
    FD_ZERO(&readset);
    FD_ZERO(&writeset);
    FD_ZERO(&errorset);
    int blockMs = kDayMs;
    FD_SET(readFd, &readset);  // checked against FD_SETSIZE when opened
    RunPreSelect(chain, &readset, &writeset, &errorset, &blockMs);
    timeval tv = ScaledTimeout(blockMs);
    int slct = ::select(FD_SETSIZE, &readset, &writeset, &errorset, &tv);
    // After a failed select the sets cannot be relied on. They are emptied so that modules see no
    // ready descriptor, while the -1 still reaches them as slct.
    if (slct == -1) {
      FD_ZERO(&readset);
      FD_ZERO(&writeset);
      FD_ZERO(&errorset);
    }
    // Drained before the post-select hooks, so a wake-up raised by a hook stays in the pipe and
    // ends the next select at once.
    if (FD_ISSET(readFd, &readset)) DrainWakePipe(readFd);
    RunPostSelect(chain, slct, &readset, &writeset, &errorset);
  }

  // The poller uses chain->Control, so it must be gone before FreeChain deletes that.
  if (pollerRunning) pthread_join(poller, nullptr);
  DestroyModules(chain);
  FreeChain(chain);
}
