// Runs a chain with its modules on a thread of its own, optionally inside a
// network namespace, the way the UPnP thread runs the stack.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "upnp/ilib_chain.h"

namespace upnp_test {

// upnp_mutex and sem_response as recursive mutexes, once per process.
void InitStackLocks();

class ChainRunner {
 public:
  // `setup` runs on the chain thread (inside `netns` when given) before the
  // loop starts and creates the modules. ok() is false when the thread could
  // not enter the namespace or the chain could not be made.
  explicit ChainRunner(const std::function<void(ILibChain*)>& setup, const std::string& netns = "");
  ~ChainRunner();
  ChainRunner(const ChainRunner&) = delete;
  ChainRunner& operator=(const ChainRunner&) = delete;

  bool ok() const { return ok_; }
  ILibChain* chain() const { return chain_; }
  // Runs `f` holding upnp_mutex (as the main thread does), then wakes the loop.
  void Locked(const std::function<void()>& f);
  // Stops the loop and waits until the chain has destroyed its modules.
  void Stop();

 private:
  ILibChain* chain_ = nullptr;
  std::thread thread_;
  bool ok_ = false;
  bool stopped_ = false;
};

// Polls `done` (under upnp_mutex) until it holds or `ms` of real time pass.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

}  // namespace upnp_test
