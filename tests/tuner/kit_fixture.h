// The kit-based drivers' tests: the bus fixture with the kits' scripts
// cleared before and their instances, critical sections and register
// access checked after every test; write frames from a slave's log; the
// kits' call logs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "sim/sim_llad_kits.h"
#include "sim/sim_tunerkits.h"

namespace tunertest {

using Bytes = std::vector<RMuint8>;

// The data bytes of every write transfer the slave took, in order.
inline std::vector<Bytes> WriteFrames(RMuint8 address) {
  std::vector<Bytes> frames;
  bool writing = false;
  for (const auto& line : SlaveLog(address)) {
    if (line.rfind("Address write", 0) == 0) {
      frames.emplace_back();
      writing = true;
    } else if (line.rfind("Address read", 0) == 0 || line == "Stop") {
      writing = false;
    } else if (writing && line.rfind("Data write: ", 0) == 0) {
      frames.back().push_back(static_cast<RMuint8>(std::stoul(line.substr(12), nullptr, 16)));
    }
  }
  return frames;
}

// The last `n` write frames of the slave.
inline std::vector<Bytes> LastFrames(RMuint8 address, size_t n) {
  std::vector<Bytes> all = WriteFrames(address);
  return std::vector<Bytes>(all.size() > n ? all.end() - static_cast<long>(n) : all.begin(), all.end());
}

inline std::vector<std::string> KitLog(const char* kit) {
  std::string text(sim_kit_log(kit, nullptr, 0) + 1, '\0');
  sim_kit_log(kit, &text[0], text.size());
  text.resize(text.size() - 1);
  return Lines(text);
}

inline Bytes PllLast(RMuint8 address) {
  RMuint8 b[5] = {};
  size_t n = sim_llad_pll_last(address, b, 5);
  return Bytes(b, b + n);
}

class KitTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    sim_kit_script_clear();
    sim_kit_log_clear();
  }
  void TearDown() override {
    EXPECT_EQ(sim_kit_instances("nxt2004"), 0u) << "kit instance left";
    EXPECT_EQ(sim_kit_instances("fm2050"), 0u) << "kit instance left";
    EXPECT_EQ(sim_kit_critical_sections(), 0u) << "critical section left";
    EXPECT_EQ(sim_llad_open_count(), 1u) << "register access left (the fixture holds one)";
    sim_kit_script_clear();
    BusTest::TearDown();
  }
};

// Standard output of `f`, flushed.
template <typename F>
std::string Stdout(F f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace tunertest
