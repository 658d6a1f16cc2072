// The setup dialogs in process: the shipped description, the firmware
// stand-ins under the test's device tree (their call log read back), waits
// at a thousandth of their time and the host-name stand-in first on PATH.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace setuptest {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Texts that must never change what a command does, each in a table row.
inline const std::vector<std::string>& Hostile() {
  static const std::vector<std::string> texts = {"a;touch P", "$(touch P)", "`touch P`", "it's",
                                                 "q\"x",      "-n",         "x\nIP=1",    "x\rY"};
  return texts;
}

class SetupDialogs : public controllertest::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    InstallFirmwareAndFastTime(timeScale_);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + oldPath_).c_str(), 1);
    ::chdir(tree_.Host("/tmp").c_str());
    Started();
    ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
    Calls();
  }
  void TearDown() override {
    ::chdir("/");
    ::setenv("PATH", oldPath_.c_str(), 1);
    StopFastTime();
    ControllerTest::TearDown();
  }
  RMkelvaroGuiNavigation& Nav() { return *gui_->Navigation(); }
  RMuint32 Id(const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(Nav().GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
  // A popup on screen with its fields as given.
  RMuint32 Open(const char* popup, const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    const RMuint32 id = Id(popup);
    Quiet([&] { gui_->ShowPopup(id, 1); });
    for (const auto& f : fields) EXPECT_EQ(gui_->p_SetPopupLabel(id, f.first.c_str(), f.second.c_str(), 0), RM_OK) << f.first;
    return id;
  }
  std::string Field(const char* popup, const char* name) {
    char text[256] = {};
    gui_->p_GetPopupLabel(Id(popup), name, text, sizeof text);
    return text;
  }
  template <class F>
  std::string Quiet(F f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
  RMstatus Command(RMuint32 id, RMuint32 link, const char* value, std::string* out) {
    std::string text = value ? value : "";
    typeCommandInfo info{id, link, link != 0, value ? &text[0] : nullptr};
    RMstatus r = RM_ERROR;
    *out = Quiet([&] { r = gui_->CommandHandler(&info); });
    return r;
  }
  // The firmware calls since the last look.
  Names Calls() {
    Names calls;
    std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    return calls;
  }
  std::string SetupFile() { return guitest::ReadFile(tree_.Host("/etc/SETUP")); }
  // The "message C/B" lines printed.
  static Names Messages(const std::string& out) {
    Names m;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("message ", 0) == 0) m.push_back(line.substr(8));
    }
    return m;
  }
  void Answer(const std::string& standin, const std::string& line) {
    tree_.Write("/tmp/firmware-answer/" + standin, line + "\n");
  }
  void Fail(const std::string& standin, int code) {
    tree_.Write("/tmp/firmware-fail/" + standin, std::to_string(code) + "\n");
  }
  void Delay(const std::string& standin, const std::string& seconds) {
    tree_.Write("/tmp/firmware-delay/" + standin, seconds + "\n");
  }
  // Nothing a hostile text may have made: no file P anywhere in the tree
  // (or where the stand-ins run), and "/etc/SETUP" lines all KEY=value.
  void ExpectNoHarm() {
    for (const auto& e : fs::recursive_directory_iterator(tree_.Host("/"))) {
      EXPECT_NE(e.path().filename(), "P") << e.path();
    }
    std::istringstream in(SetupFile());
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      EXPECT_NE(line.find('='), std::string::npos) << line;
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
  }
  std::string oldPath_;
  // The waits' scale, set before the controller starts its threads. The
  // scripts' 120 s bound is 1.2 s at it, which a stand-in shell meets on
  // a loaded machine too (at 0.001 it missed its 120 ms there).
  const char* timeScale_ = "0.01";
};

}  // namespace setuptest
