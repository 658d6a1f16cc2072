// A fresh simulated bus per test, the bus description of the tuner class,
// and the wire checker run at the end of every test: it must report
// nothing but the events the test expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gpio_i2c.h"
#include "llad.h"
#include "sim/sim_llad.h"

namespace tunertest {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The slave's decoded log as lines.
inline std::vector<std::string> SlaveLog(RMuint8 address) {
  std::string text(sim_llad_log(address, nullptr, 0) + 1, '\0');
  sim_llad_log(address, &text[0], text.size());
  text.resize(text.size() - 1);
  return Lines(text);
}

// The rules the checker found broken, without their times.
inline std::vector<std::string> Violations() {
  std::string text(1 << 16, '\0');
  sim_llad_check(&text[0], text.size());
  text.resize(text.find('\0'));
  std::vector<std::string> rules;
  for (const auto& line : Lines(text)) {
    std::string rule = line.substr(line.find(": ") + 2);
    std::size_t paren = rule.find(" (");
    rules.push_back(paren == std::string::npos ? rule : rule.substr(0, paren));
  }
  std::sort(rules.begin(), rules.end());
  return rules;
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_llad_reset();
    llad_ = llad_open("0");
    ASSERT_NE(llad_, nullptr);
    gbus_ = gbus_open(llad_);
    ASSERT_NE(gbus_, nullptr);
    bus_ = SGpioI2cBus{gbus_, 0x10000, 0, 1, 0x8000, 0};
  }

  void TearDown() override {
    std::sort(expected_.begin(), expected_.end());
    EXPECT_EQ(Violations(), expected_) << "wire checker";
    gbus_close(gbus_);
    llad_close(llad_);
  }

  // A checker event this test provokes on purpose.
  void ExpectViolation(const std::string& rule) { expected_.push_back(rule); }

  SEmi2cLine Line(RMuint32 timing = 0x8000) {
    SEmi2cLine line{gbus_, 0x10000, 0, 1, timing & 0xff, (timing >> 8) & 0xffff};
    if (line.stretchLimit == 0) line.stretchLimit = 25;
    return line;
  }

  struct llad* llad_ = nullptr;
  struct gbus* gbus_ = nullptr;
  SGpioI2cBus bus_{};
  std::vector<std::string> expected_;
};

}  // namespace tunertest
