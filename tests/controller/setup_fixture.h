// The controller on the shipped description with the firmware stand-ins,
// fast nominal time, the call log and scripted keys for the modal loops.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controller/modal_keys.h"
#include "controller_fixture.h"

namespace setuptest {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class SetupTest : public controllertest::FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    RMkelvaroGui& gui = Started();
    (void)gui;
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    static const ModalKeySource kScripted = {&SetupTest::ScriptedKey, nullptr};
    self_ = this;
    SetModalKeySource(&kScripted);
  }
  void TearDown() override {
    SetModalKeySource(nullptr);
    self_ = nullptr;
    FirmwareControllerTest::TearDown();
  }
  // Each step: ticks of the GUI timers, then the key the loop gets (0: none;
  // -1 closed). After the last step the input is closed.
  struct Step {
    unsigned ticks;
    RMint32 key;
    std::function<void()> before;
  };
  void Script(std::vector<Step> steps) { script_.assign(steps.begin(), steps.end()); }
  static RMint32 ScriptedKey(void*, RMint64) {
    SetupTest* t = self_;
    if (!t || t->script_.empty()) return -1;
    Step s = t->script_.front();
    t->script_.pop_front();
    if (s.before) s.before();
    t->Tick(*t->gui_, s.ticks);
    return s.key;
  }
  // The firmware calls since the last look.
  Names Calls() {
    Names calls;
    std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    return calls;
  }
  // Runs a call with standard output kept.
  template <class F>
  std::string Out(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  RMkelvaroGui& G() { return *gui_; }
  RMkelvaroGuiNavigation& Nav() { return *gui_->Navigation(); }
  RMuint32 Id(const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(Nav().GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
  std::string SetupFile() { return guitest::ReadFile(tree_.Host("/etc/SETUP")); }
  std::deque<Step> script_;
  static inline SetupTest* self_ = nullptr;
};

inline bool Has(const Names& calls, const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

}  // namespace setuptest
