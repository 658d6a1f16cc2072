/*
 * Builds a web client on a thread that first enters a network namespace, then runs the chain there
 * until the destructor stops it.
 */
#include "netns_client.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace kv_bench {

NetnsWebClient::NetnsWebClient(const std::string& ns) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  thread_ = std::thread([&, ns] {
    int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread; the rest of the process keeps its namespace.
    bool in = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    ILibChain* chain = in ? ILibCreateChain() : nullptr;
    if (chain) client_ = ILibCreateWebClient(5, chain);
    {
      std::lock_guard<std::mutex> l(m);
      chain_ = chain;
      ready = true;
    }
    cv.notify_all();
    if (chain) ILibStartChain(chain);
  });
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return ready; });
}

NetnsWebClient::~NetnsWebClient() {
  // Stopping comes first, since join waits for ILibStartChain to return.
  if (chain_) ILibStopChain(chain_);
  thread_.join();
}

}  // namespace kv_bench
