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

#include "controller_world.h"

namespace {

constexpr int kWatchdogSeconds = 20;
constexpr int kRecoveryRounds = 8;
constexpr std::uint8_t kTickMark = 0xF0;  // bytes from here on tick the timers

struct World : fuzzworld::ControllerWorld {
  std::atomic<std::uint64_t> keyStartMs{0};  // 0: no key in progress

  World() {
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzzworld::Initialize<World>(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = fuzzworld::TheWorld<World>();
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
