// The download service in process, in a network namespace ("box",
// 198.18.0.1) linked to a second one ("lan", 198.18.0.2): the controller on
// the shipped description with the firmware stand-ins, a python sender for
// the clients' helpers (on the box) and a PC of the LAN. The download client
// is the firmware's wrapper over a stand-in that only waits, unless a test
// asks for the host's aria2c.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/netns_lab.h"
#include "common/process_runner.h"
#include "controller/bt_downloads.h"
#include "controller_fixture.h"
#include "service_test_support.h"

namespace torrenttest {

namespace fs = std::filesystem;
using servicetest::StdoutLog;
using servicetest::WaitFor;

constexpr const char* kBox = "198.18.0.1";
constexpr const char* kLan = "198.18.0.2";

inline BT_slot_t Slot(int i) {
  std::lock_guard<std::mutex> lock(BtLock());
  return BT_sys_conf.slot[i];
}

class TorrentLab : public controllertest::ControllerTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: network namespaces";
    lab_ = std::make_unique<kv_test::NetnsLab>();
    box_ = lab_->Add("box");
    lan_ = lab_->Add("lan");
    ASSERT_TRUE(lab_->ok() && !box_.empty() && !lan_.empty());
    ASSERT_TRUE(lab_->Link(box_, std::string(kBox) + "/24", lan_, std::string(kLan) + "/24"));
    inBox_ = std::make_unique<kv_test::ScopedNetns>(box_);
    ASSERT_TRUE(inBox_->ok());
    ControllerTest::SetUp();
    InstallFirmwareAndFastTime();
    // Scaled waits: a client's 3 s start lasts 30 ms.
    ::setenv("SIM_TIME_SCALE", "0.01", 1);
    kv::ReloadTimeScale();
    if (FakeClient()) {
      tree_.Write("/fake/aria2c", "#!/bin/sh\nwhile :; do sleep 1; done\n");
      fs::permissions(tree_.Host("/fake/aria2c"), fs::perms::owner_all);
      ::setenv("KV_HOST_ARIA2C", tree_.Host("/fake/aria2c").c_str(), 1);
    }
    fs::create_directories(tree_.Host("/BT/torrent"));
    fs::create_directories(tree_.Host("/BT/download"));
    tree_.Write("/tmp/firmware-answer/local_net", "IP=198.18.0.1;MASK=24;NAME=kelvaro-box\n");
    Prepare();
    Started();
    log_ = std::make_unique<StdoutLog>(tree_.Host("/tmp/kelvaro.out"));
  }
  void TearDown() override {
    if (gui_) gui_.reset();
    // What was printed meanwhile, the failures' texts among it.
    if (log_ && HasFailure()) std::fprintf(stderr, "%s", log_->Text().c_str());
    log_.reset();
    inBox_.reset();
    lab_.reset();
    ::unsetenv("KV_HOST_ARIA2C");
    StopFastTime();
    ControllerTest::TearDown();
  }
  virtual bool FakeClient() const { return true; }
  // Runs before the controller starts.
  virtual void Prepare() {}
  void Torrents(const std::vector<std::string>& names) {
    for (const std::string& n : names) tree_.Write("/BT/torrent/" + n, "d8:announce0:e");
  }
  bool Exists(const std::string& devicePath) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(tree_.Host(devicePath), ec));
  }
  // The sender, on the box (to its loopback) or on the LAN PC.
  void Send(const std::vector<std::string>& args, bool fromLan = false) {
    std::vector<std::string> argv = {"python3", std::string(KV_SOURCE_DIR) + "/tests/fixtures/controller/bt_send.py",
                                     fromLan ? kBox : "127.0.0.1"};
    argv.insert(argv.end(), args.begin(), args.end());
    const kv::RunResult r = kv::Run(fromLan ? lab_->In(lan_, argv) : argv);
    ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  }
  void Status(pid_t pid, int done, int total, int speed, int state, int connections = 3, int count = 1) {
    Send({"status", std::to_string(pid), std::to_string(connections), std::to_string(done), std::to_string(total),
          std::to_string(speed), std::to_string(state), std::to_string(count)});
  }
  std::string Row(int slot, int column) {
    guiPopupType* popup = gui_->Navigation()->PopupAt(0);
    RMuint16 index = 0;
    gui_->Navigation()->GetObjectIndex(gui_->Navigation()->FixedPopup(FIXED_BT_POPUP), &index);
    popup = gui_->Navigation()->PopupAt(index);
    const std::string name = "BT_" + std::to_string(slot) + "_" + std::to_string(column);
    for (RMuint16 s = 0; popup && s < popup->nbStrings; ++s) {
      if (popup->strings[s] && popup->strings[s]->name && name == popup->strings[s]->name)
        return popup->strings[s]->part.text ? popup->strings[s]->part.text : "";
    }
    return "(none)";
  }
  RMuint32 BtPopup() { return gui_->Navigation()->FixedPopup(FIXED_BT_POPUP); }
  std::size_t ClientCalls(const std::string& text) {
    std::size_t n = 0;
    std::istringstream in(servicetest::FileText(tree_.Host("/tmp/firmware-calls.log")));
    for (std::string line; std::getline(in, line);)
      n += line.rfind("/opt/bin/aria2c ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::unique_ptr<kv_test::NetnsLab> lab_;
  std::unique_ptr<kv_test::ScopedNetns> inBox_;
  std::unique_ptr<StdoutLog> log_;
  std::string box_, lan_;
};

}  // namespace torrenttest
