// The controller in process on the shipped description, the simulated chip
// and a device tree of its own; the timer thread ticks only when the test
// says so.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../gui/gui_test_tree.h"
#include "base/video_output.h"
#include "chip_decoder.h"
#include "common/time_scale.h"
#include "common/mount.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "controller/modal_keys.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"
#include "rua.h"
#include "upnp/ilib_containers.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_controller.h"

namespace controllertest {

// A player that records the keys it is given.
class KeyPlayer : public RMmediaPlayerIface {
 public:
  explicit KeyPlayer(typeKelvaroContext* ctx) : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE) {}
  RMstatus InterpretCommand(RMremoteKey key, void*) override {
    keys.push_back(key);
    return RM_OK;
  }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override { return RM_OK; }
  RMstatus Open(char*) override { return RM_OK; }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
  std::vector<RMremoteKey> keys;
};

// A player that records what it is asked to open; a path holding `refuse`
// does not open. Picture shows are recorded with the list they were given.
class OpenPlayer : public KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  RMstatus Open(char* path) override {
    opened.emplace_back(path);
    return Refused(path) ? RM_ERROR : RM_OK;
  }
  RMstatus OpenPictureShow(char* path, void* playList) override {
    shows.emplace_back(path);
    showList = playList;
    return Refused(path) ? RM_ERROR : RM_OK;
  }
  RMstatus Close() override {
    ++closes;
    return RM_OK;
  }
  bool Refused(const std::string& path) const { return !refuse.empty() && path.find(refuse) != std::string::npos; }
  std::vector<std::string> opened, shows;
  void* showList = nullptr;
  std::string refuse;
  int closes = 0;
};

// A player that answers the length of what it plays.
class TimedPlayer : public OpenPlayer {
 public:
  using OpenPlayer::OpenPlayer;
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override {
    if (query != KELVARO_MESSAGE_TOTAL_TIME || !data) return RM_NOTIMPLEMENTED;
    *static_cast<RMuint32*>(data) = total;
    return RM_OK;
  }
  RMuint32 total = 3600;
};

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    GuiTimersManualTicks(true);
    kv::SetMountHook([](const kv::MountRequest&) { return 0; });
    guitest::InstallAssets(tree_, KV_ASSETS, "EN");
    tree_.Write("/etc/SETUP", guitest::ReadFile(std::string(KV_SOURCE_DIR) + "/firmware/etc/SETUP.default"));
    InitContext(&ctx_);
    decoder_ = std::make_unique<ChipDecoder>(&ctx_);
    ctx_.decoder = decoder_.get();
    p_UPNP_lock = 0;
    p_upnp_returncode = RMUPNP_CODE_NONE;
    // The modal loops never read the terminal: their input is closed
    // unless a test scripts it.
    static const ModalKeySource kClosed = {[](void*, RMint64) { return RMint32(-1); }, nullptr};
    SetModalKeySource(&kClosed);
  }
  void TearDown() override {
    // An output set-up the test ran started the HDMI update thread.
    uninit_video_command();
    SetModalKeySource(nullptr);
    RMupnpSetControllerHooks(nullptr, nullptr);
    gui_.reset();
    ctx_.decoder = nullptr;
    decoder_.reset();
    kv::SetMountHook({});
    GuiTimersManualTicks(false);
  }

  // A controller, initialised on the shipped description (stdout kept).
  RMkelvaroGui& Gui(bool initialise = true) {
    gui_ = std::make_unique<RMkelvaroGui>(&ctx_);
    if (initialise) {
      char path[] = "gui/kelvaro.xml";
      testing::internal::CaptureStdout();
      initStatus_ = gui_->Initialize(reinterpret_cast<RMuint8*>(path));
      startOutput_ = testing::internal::GetCapturedStdout();
    }
    return *gui_;
  }
  // A controller on the shipped description, showing the main page.
  RMkelvaroGui& Started() {
    RMkelvaroGui& gui = Gui();
    EXPECT_EQ(initStatus_, RM_OK) << startOutput_;
    testing::internal::CaptureStdout();
    gui.DisplayMainPage();
    testing::internal::GetCapturedStdout();
    return gui;
  }
  // The firmware stand-ins in their device places, and waits at a
  // thousandth of their time, or at `scale` (undone by StopFastTime).
  void InstallFirmwareAndFastTime(const char* scale = "0.001") {
    const std::filesystem::path from = std::filesystem::path(KV_SOURCE_DIR) / "firmware";
    for (const char* dir : {"lib", "upgrade", "etc", "usr", "opt"}) {
      std::filesystem::copy(from / dir, tree_.Host(std::string("/") + dir),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    ::setenv("SIM_TIME_SCALE", scale, 1);
    kv::ReloadTimeScale();
  }
  void StopFastTime() {
    ::unsetenv("SIM_TIME_SCALE");
    kv::ReloadTimeScale();
  }
  // The controller's timer hooks as the UPnP stack reaches them.
  void RegisterUpnpHooks() {
    static const RMupnpControllerHooks hooks = {
        [](void* user, RMuint32 message, void* data) {
          static_cast<RMkelvaroGui*>(user)->Notify(static_cast<typeKelvaroMessage>(message), data);
          return true;
        },
        [](void* user, RMuint32 id, RMuint32 ticks) { static_cast<RMkelvaroGui*>(user)->SetTimer(id, ticks); },
        [](void* user, RMuint32 id, RMuint8 all) { static_cast<RMkelvaroGui*>(user)->KillTimer(id, all); },
    };
    RMupnpSetControllerHooks(&hooks, gui_.get());
  }
  // Ticks every timer n times, then runs what expired.
  void Tick(RMkelvaroGui& gui, unsigned n) {
    for (unsigned i = 0; i < n; ++i) gui.TickTimers();
  }
  std::string Page(RMkelvaroGui& gui) {
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    if (!nav) return "(none)";
    guiOsdPageType* page = nav->Page(nav->m_currentPage);
    return page && page->name ? page->name : "?";
  }

  // The player's state as its notification reports it.
  void State(RMkelvaroGui& gui, typeMediaPlayerSate state) {
    typePlayerStateMessage m{state, nullptr};
    testing::internal::CaptureStdout();
    gui.Notify(KELVARO_MESSAGE_PLAYER_STATE, &m);
    testing::internal::GetCapturedStdout();
  }

  guitest::DeviceTree tree_;
  typeKelvaroContext ctx_{};
  std::unique_ptr<ChipDecoder> decoder_;
  std::unique_ptr<RMkelvaroGui> gui_;
  RMstatus initStatus_ = RM_ERROR;
  std::string startOutput_;
};

// Whether each of `texts` is found in `out` after the one before it: the
// order of printed lines, whatever another thread printed between them.
inline testing::AssertionResult LinesInOrder(const std::string& out, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::size_t found = out.find(text, at);
    if (found == std::string::npos)
      return testing::AssertionFailure() << "\"" << text << "\" not printed after offset " << at << " of:\n" << out;
    at = found + text.size();
  }
  return testing::AssertionSuccess();
}

// Selections of the source list page's commands.
constexpr RMuint32 kVideosCommand = 12, kPhotosCommand = 13;

// The controller over the firmware stand-ins at a thousandth of their
// time; a player the test sets is dropped before the controller goes.
class FirmwareControllerTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    InstallFirmwareAndFastTime();
  }
  void TearDown() override {
    ctx_.player = nullptr;
    ControllerTest::TearDown();
    StopFastTime();
  }
  // Runs f with its standard output captured; returns that output.
  std::string Quiet(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

// The same with a player that records what it opens, on a folder of the
// USB disk.
class UsbFolderTest : public FirmwareControllerTest {
 protected:
  // VIDEOS (or another selection), then the "USB" row: the file list of
  // /USB/ with `files` in it.
  RMkelvaroGui& ListUsb(const std::vector<std::string>& files, RMuint32 selection = kVideosCommand) {
    for (const std::string& f : files)
      if (!std::filesystem::exists(tree_.Host("/USB/" + f))) tree_.Write("/USB/" + f, "x");
    RMkelvaroGui& gui = Started();
    ctx_.player = &player_;
    ctx_.mediaChecked = 1;
    ctx_.discType = DISC_TYPE_ISO9660;
    ctx_.discState = 0;
    typeCommandInfo command{selection, gui.Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE), 1, nullptr};
    Quiet([&] {
      gui.CommandHandler(&command);
      gui.Update();
      gui.SendKey(RM_HW_DOWN);
      gui.SendKey(RM_HW_SELECT);
    });
    EXPECT_EQ(Page(gui), "LocalFileListPage");
    return gui;
  }
  // The pool entry of a listed name.
  RMuint32 Entry(RMkelvaroGui& gui, const std::string& name) {
    const typeIsoData& data = gui.Navigation()->m_isoData;
    for (RMuint32 e = 0; e < data.numItems; ++e)
      if (name == data.entries[e].name) return e;
    ADD_FAILURE() << name << " is not listed";
    return 0;
  }

  OpenPlayer player_{&ctx_};
};

// The same with a table of known media servers that the test fills.
class KnownServersTest : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    servers_ = ILibInitHashTree();
    MS_KnownDevicesTable = servers_;
  }
  void TearDown() override {
    FirmwareControllerTest::TearDown();
    MS_KnownDevicesTable = nullptr;
    ILibDestroyHashTree(servers_);
  }
  // A known media server; a null name is a server without one.
  void AddServer(const std::string& udn, const char* name) {
    ILibAddEntry(servers_, udn.c_str(), int(udn.size()), const_cast<char*>(name));
  }

  HashTree* servers_ = nullptr;
};

}  // namespace controllertest
