// kelvaro started in a device tree with a remote FIFO and the SDK trace,
// driven key by key: a key is pressed only once kelvaro is back in its main
// loop's wait, and each step waits for a text printed after the last one.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "kelvaro_harness.h"
#include "remote_writer.h"

namespace kelvarotest {

using namespace std::chrono_literals;

class KeySession : public testing::Test {
 protected:
  // Starts kelvaro on the sample folder and waits for the main page, the
  // folder's check and the main loop's next idle wait. `env` adds to the
  // trace and time scale.
  void Start(std::map<std::string, std::string> env = {}) {
    fifo_ = tree_.Path("/tmp/ir");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    env["SIM_TRACE"] = tree_.Path("/tmp/trace.jsonl");
    if (!env.count("SIM_TIME_SCALE")) env["SIM_TIME_SCALE"] = "0.25";
    run_.reset(new KelvaroRun(tree_, {"/media/sample", "/tmp/ir"}, KelvaroRun::Input::Pipe, env));
    at_ = run_->WaitFor("DisplayPage() pageId=0\n");  // the main page after the splash
    ASSERT_NE(at_, std::string::npos) << run_->Output();
    const size_t disc = run_->WaitFor("DiscType : ISO 9660");
    ASSERT_NE(disc, std::string::npos) << run_->Output();
    at_ = std::max(at_, disc);
    remote_.reset(new RemoteWriter(fifo_));
    // The page is printed before it is drawn: a snapshot taken now could
    // catch it half drawn.
    WaitIdle();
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
  void Expect(unsigned key, const std::string& text, std::chrono::milliseconds timeout = 30s) {
    if (key) {
      WaitIdle();
      remote_->Press(key);
    }
    const size_t found = run_->WaitFor(text, timeout, at_);
    ASSERT_NE(found, std::string::npos) << "after key " << key << ": " << text << "\n" << run_->Output().substr(at_);
    at_ = found;
  }
  // The trace's lines of one call.
  std::vector<std::string> TraceLines(const std::string& call) {
    std::istringstream lines(tree_.ReadFile("/tmp/trace.jsonl"));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"call\":\"" + call + "\"") != std::string::npos) out.push_back(line);
    }
    return out;
  }
  // Traced remote waits of the main loop (a time-out above 0) that ended
  // without a key.
  size_t IdleWaits() {
    size_t n = 0;
    for (const std::string& line : TraceLines("RMFremoteWaitSymbol")) {
      if (line.find("\"timeout\":0,") != std::string::npos || line.find("\"timeout\":0}") != std::string::npos) continue;
      const size_t key = line.find("\"key\":");
      if (key != std::string::npos && std::atoll(line.c_str() + key + 6) > 0) continue;
      ++n;
    }
    return n;
  }
  // The screen as SIGUSR1 writes it to /tmp/screen.png (started with
  // SIM_SNAPSHOT naming it).
  std::string Snapshot() {
    auto written = [&] {
      return TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size();
    };
    const size_t before = written();
    run_->Signal(SIGUSR1);
    EXPECT_TRUE(Eventually([&] { return written() > before; }));
    return tree_.ReadFile("/tmp/screen.png");
  }
  // Waits until kelvaro is back in its main loop's wait with nothing to read.
  void WaitIdle() {
    const size_t before = IdleWaits();
    ASSERT_TRUE(Eventually([&] { return IdleWaits() > before; })) << run_->Output();
  }

  DeviceTree tree_;
  std::string fifo_;
  std::unique_ptr<KelvaroRun> run_;
  std::unique_ptr<RemoteWriter> remote_;
  size_t at_ = 0;
};

}  // namespace kelvarotest
