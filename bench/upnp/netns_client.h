// A web client on a chain thread of its own inside a network namespace, for
// the benchmarks that fetch from servers in the peers' namespaces.
#pragma once

#include <string>
#include <thread>

#include "upnp/ilib_chain.h"
#include "upnp/web_client.h"

namespace kv_bench {

class NetnsWebClient {
 public:
  // Enters "/var/run/netns/<ns>" on the chain thread; ok() is false when
  // that or the chain fails.
  explicit NetnsWebClient(const std::string& ns);
  ~NetnsWebClient();
  NetnsWebClient(const NetnsWebClient&) = delete;
  NetnsWebClient& operator=(const NetnsWebClient&) = delete;
  bool ok() const { return chain_ && client_; }
  ILibWebClientModule* client() const { return client_; }

 protected:
  std::thread thread_;
  ILibChain* chain_ = nullptr;
  ILibWebClientModule* client_ = nullptr;
};

}  // namespace kv_bench
