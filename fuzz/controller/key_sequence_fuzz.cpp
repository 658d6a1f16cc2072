// Random key sequences through the controller's key path on the shipped
// description, with timer ticks in between. A key that does not return
// within the watchdog's limit aborts; after each sequence, at most eight
// rounds of RETURN, STOP and GO must bring back the main page with no
// popup focused.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "../../tests/gui/gui_test_tree.h"
#include "../common/fuzz_paths.h"
#include "../../tests/controller/chip_decoder.h"
#include "common/mount.h"
#include "common/time_scale.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "rua.h"

namespace {

constexpr int kWatchdogSeconds = 20;
constexpr int kRecoveryRounds = 8;
constexpr std::uint8_t kTickMark = 0xF0;  // bytes from here on tick the timers

// Takes every picture and volume value.
class ChipDecoder : public controllertest::ChipDecoder {
 public:
  using controllertest::ChipDecoder::ChipDecoder;
  RMstatus SetBrightness(RMint8) override { return RM_OK; }
  RMstatus SetContrast(RMuint8) override { return RM_OK; }
  RMstatus SetSaturation(RMuint8) override { return RM_OK; }
  RMstatus SetVolume(RMuint32) override { return RM_OK; }
};

struct World {
  guitest::DeviceTree tree;
  typeKelvaroContext ctx{};
  std::unique_ptr<ChipDecoder> decoder;
  std::unique_ptr<RMkelvaroGui> gui;
  std::atomic<std::uint64_t> keyStartMs{0};  // 0: no key in progress

  World() {
    ::setenv("SIM_TIME_SCALE", "0.0001", 1);
    kv::ReloadTimeScale();
    GuiTimersManualTicks(true);
    kv::SetMountHook([](const kv::MountRequest&) { return 0; });
    guitest::InstallAssets(tree, KV_ASSETS, "EN");
    tree.Write("/etc/SETUP", guitest::ReadFile(std::string(KV_SOURCE_DIR) + "/firmware/etc/SETUP.default"));
    InitContext(&ctx);
    decoder = std::make_unique<ChipDecoder>(&ctx);
    ctx.decoder = decoder.get();
    gui = std::make_unique<RMkelvaroGui>(&ctx);
    char path[] = "gui/kelvaro.xml";
    if (gui->Initialize(reinterpret_cast<RMuint8*>(path)) != RM_OK) std::abort();
    std::thread([this] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::uint64_t start = keyStartMs.load();
        if (start && kv::MonotonicMillis() - start > kWatchdogSeconds * 1000ull) {
          std::fprintf(stderr, "watchdog: a key did not return within %d s\n", kWatchdogSeconds);
          std::abort();
        }
      }
    }).detach();
  }

  void Key(RMremoteKey key) {
    keyStartMs = kv::MonotonicMillis();
    gui->SendKey(key);
    keyStartMs = 0;
  }

  bool AtMainPage() {
    RMkelvaroGuiNavigation* nav = gui->Navigation();
    return nav && nav->m_currentPage == nav->FixedPage(FIXED_MAIN_PAGE) &&
           GuiIdBand(nav->m_currentObject) != GUI_ID_POPUP;
  }
};

World& TheWorld() {
  static World* world = new World();  // lives for the process
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzpaths::MakePathsAbsolute(argc, argv);  // the world changes directory
  // The controller prints a line for almost every step.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  TheWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  for (std::size_t i = 0; i < size && i < 256; ++i) {
    if (data[i] >= kTickMark) {
      for (int t = 0; t < (data[i] - kTickMark + 1) * 10; ++t) w.gui->TickTimers();
      w.gui->Update();
    } else {
      w.Key(RM_HW_POWER + data[i] % (RM_HW_CLEAR - RM_HW_POWER + 1));
      w.ctx.standbyRequest = 0;  // standby is the main loop's; come back at once
    }
  }
  for (int round = 0; round < kRecoveryRounds && !w.AtMainPage(); ++round) {
    for (RMremoteKey k : {RM_HW_RETURN, RM_HW_STOP, RM_HW_GO}) w.Key(k);
  }
  if (!w.AtMainPage()) {
    RMkelvaroGuiNavigation* nav = w.gui->Navigation();
    std::fprintf(stderr, "not back on the main page: page %u, focus 0x%x\n", nav ? nav->m_currentPage : 0u,
                 nav ? nav->m_currentObject : 0u);
    std::abort();
  }
  return 0;
}
