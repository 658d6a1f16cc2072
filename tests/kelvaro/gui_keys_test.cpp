// kelvaro driven by remote keys through the real key filter: focus moves,
// page jumps, the picture slider and its stored values, the hidden popup,
// the boot error report.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>

#include "kelvaro_harness.h"
#include "remote_writer.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;
using kelvarotest::RemoteWriter;

constexpr unsigned kGo = 11, kVideos = 12, kSetup = 17, kUp = 18, kDown = 19, kRight = 21,
                   kReturn = 24, kClear = 54;

class KelvaroGui : public testing::Test {
 protected:
  void Start() {
    fifo_ = tree_.Path("/tmp/ir");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    run_.reset(new KelvaroRun(tree_, {"/media/sample", "/tmp/ir"}, KelvaroRun::Input::Pipe,
                              {{"SIM_TRACE", tree_.Path("/tmp/trace.jsonl")}, {"SIM_TIME_SCALE", "0.25"}}));
    at_ = run_->WaitFor("DisplayPage() pageId=0\n");  // the main page after the splash
    ASSERT_NE(at_, std::string::npos) << run_->Output();
    const size_t disc = run_->WaitFor("DiscType : ISO 9660");
    ASSERT_NE(disc, std::string::npos) << run_->Output();
    at_ = std::max(at_, disc);
    remote_.reset(new RemoteWriter(fifo_));
  }
  void TearDown() override {
    remote_.reset();
    if (run_) {
      run_->Signal(SIGTERM);
      EXPECT_EQ(run_->WaitExit(60s), 0) << run_->Output();
    }
  }
  // Presses a key (0: none) and waits for a text printed after it. A key is
  // pressed only once the one before has been handled whole: a page change
  // or the first key's boot check drops keys that arrive meanwhile.
  void Expect(unsigned key, const std::string& text) {
    if (key) {
      WaitIdle();
      remote_->Press(key);
    }
    const size_t found = run_->WaitFor(text, 30s, at_);
    ASSERT_NE(found, std::string::npos) << "after key " << key << ": " << text << "\n" << run_->Output().substr(at_);
    at_ = found;
  }
  // Traced remote waits of the main loop (a time-out above 0) that ended
  // without a key.
  size_t IdleWaits() {
    std::istringstream lines(tree_.ReadFile("/tmp/trace.jsonl"));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"call\":\"RMFremoteWaitSymbol\"") == std::string::npos) continue;
      if (line.find("\"timeout\":0,") != std::string::npos || line.find("\"timeout\":0}") != std::string::npos) continue;
      const size_t key = line.find("\"key\":");
      if (key != std::string::npos && std::atoll(line.c_str() + key + 6) > 0) continue;
      ++n;
    }
    return n;
  }
  // Waits until kelvaro is back in its main loop's wait with nothing to read.
  void WaitIdle() {
    const size_t before = IdleWaits();
    ASSERT_TRUE(Eventually([&] { return IdleWaits() > before; })) << run_->Output();
  }
  // SETUP_set calls in the stand-ins' log.
  std::vector<std::string> SetupCalls() { return tree_.Calls("/etc/SETUP_set"); }
  // RUA property writes of a property number in the trace.
  size_t PropertyWrites(unsigned property) {
    std::istringstream lines(tree_.ReadFile("/tmp/trace.jsonl"));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("RUASetProperty") != std::string::npos &&
          line.find("\"property\":" + std::to_string(property)) != std::string::npos)
        ++n;
    }
    return n;
  }

  DeviceTree tree_;
  std::string fifo_;
  std::unique_ptr<KelvaroRun> run_;
  std::unique_ptr<RemoteWriter> remote_;
  size_t at_ = 0;
};

TEST_F(KelvaroGui, FocusMovesAndPageKeysJump) {
  Start();
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
  Expect(kGo, "RM_HW_GO\n");
  Expect(0, "DisplayPage() pageId=0\n");
  // A key the main page does not take.
  Expect(kClear, "invalid key(54)");
}

TEST_F(KelvaroGui, BrightnessSliderChangesThePictureAndLeavingItStoresTheSettings) {
  Start();
  const size_t before = PropertyWrites(4044);
  Expect(kSetup, "InterpretCommand(17)->(17)");
  Expect(kRight, "InterpretCommand(21)->(25)");
  Expect(kRight, "InterpretCommand(21)->(25)");
  ASSERT_TRUE(Eventually([&] { return PropertyWrites(4044) >= before + 2; })) << run_->Output().substr(at_);
  Expect(kUp, "p_HandleSaveSetting() br=");
  ASSERT_TRUE(Eventually([&] { return SetupCalls().size() >= 4; }));
  const std::vector<std::string> calls = SetupCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("/etc/SETUP_set 'BRIGHTNESS' '", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("/etc/SETUP_set 'CONTRAST' '", 0), 0u) << calls[1];
  EXPECT_EQ(calls[2].rfind("/etc/SETUP_set 'SATUTATION' '", 0), 0u) << calls[2];
  EXPECT_EQ(calls[3].rfind("/etc/SETUP_set 'VOLUME' '", 0), 0u) << calls[3];
}

TEST_F(KelvaroGui, FiveClearPressesShowTheHiddenPopupAndReturnClosesIt) {
  Start();
  // Each press is handled before the next is sent: the first key runs the
  // boot check, which drops keys already waiting in the remote.
  for (int i = 0; i < 4; ++i) Expect(kClear, "invalid key(54)\n");
  Expect(kClear, "p_secret_popup(2)\n");
  Expect(kReturn, "p_FilterCommand() in p_secret_menu");
  Expect(0, "p_secret_popup(3)\n");
  // The popup is gone: the main page takes keys again.
  Expect(kDown, "InterpretCommand(19)->(19)");
}

TEST_F(KelvaroGui, BootErrorsShowTheirBoxesAtTheFirstKey) {
  tree_.WriteFile("/upgrade/sys_boot_error.txt", "12\n34\n");
  Start();
  Expect(kDown, "p_BootCheck(): Boot Status Checking!");
  Expect(0, "Boot Error Code=12\n");
  Expect(0, "Boot Error Code=34\n");
  // Then the upgrade popup holds the focus.
  Expect(kDown, ") in ISPOPUP\n");
}

}  // namespace
