// A web client on a chain thread of its own, shared by the web client's
// tests: the fixture starts it, a test queues requests under the chain's lock.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>

#include "chain_runner.h"
#include "common/time_scale.h"
#include "upnp/web_client.h"

namespace upnp_test {

inline sockaddr_in Loopback(unsigned short port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return to;
}

// Sets SIM_TIME_SCALE for the whole test program; call it from a static
// initialiser so that it holds before any chain starts.
inline bool ScaleTimeForProgram(const char* scale) {
  setenv("SIM_TIME_SCALE", scale, 1);
  kv::ReloadTimeScale();
  return true;
}

class WebClientRig : public ::testing::Test {
 protected:
  void Start(int pool = 5) {
    runner = std::make_unique<ChainRunner>(
        [&, pool](ILibChain* chain) { client = ILibCreateWebClient(pool, chain); });
    ASSERT_TRUE(runner->ok());
  }
  void TearDown() override { runner.reset(); }

  std::unique_ptr<ChainRunner> runner;
  ILibWebClientModule* client = nullptr;
};

}  // namespace upnp_test
