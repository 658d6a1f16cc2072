// key_to_screen: the time from RMkelvaroGui::SendKey to the end of the
// screen's drawing (SendKey returns once the page is drawn) on the shipped
// description and the simulated graphics, for a focus move, a page change
// and RETURN; median of 100 alternating rounds each, as a ratio to the
// 16.7 ms frame budget (goal <= 0.25). remote_to_screen times the whole
// path, from kelvaro's remote FIFO.
//   key_to_screen <assets-dir> <factory-settings-file>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/gui/gui_test_tree.h"
#include "bench_goal.h"
#include "controller_in_process.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "dcc.h"
#include "gui/gui_navigation.h"
#include "rua.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.7;
constexpr double kTarget = 0.25;
constexpr int kRounds = 100;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(const std::vector<double>& v) { return kv_bench::MedianOf(v); }

double Timed(RMkelvaroGui& gui, RMremoteKey key) {
  const auto t0 = Clock::now();
  gui.SendKey(key);
  return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: key_to_screen <assets-dir> <factory-settings-file>\n");
    return 2;
  }
  // Before the tree makes its folder the working directory.
  const std::string assets = std::filesystem::absolute(argv[1]).string();
  const std::string settings = guitest::ReadFile(std::filesystem::absolute(argv[2]).string());
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, assets, "EN");
  tree.Write("/etc/SETUP", settings);
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  GuiTimersManualTicks(true);

  int rc = 0;
  {
    kv_bench::ControllerInProcess controller;
    if (!controller.Start()) {
      std::fprintf(stderr, "key_to_screen: the controller does not start\n");
      return 1;
    }
    RMkelvaroGui& gui = controller.Gui();
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    const RMuint32 mainPage = nav->FixedPage(FIXED_MAIN_PAGE);
    const RMuint32 servicePage = nav->FixedPage(FIXED_SERV_GENERAL_PAGE);
    std::vector<double> focusMs, pageMs, returnMs;
    for (int round = 0; round < kRounds; ++round) {
      focusMs.push_back(Timed(gui, round % 2 ? RM_HW_UP : RM_HW_DOWN));
      pageMs.push_back(Timed(gui, RM_HW_VIDEOS));  // main page -> server list
      gui.SendKey(RM_HW_GO);
      // The services page, whose RETURN shows the main page again.
      typeCommandInfo services{167, servicePage, 1, nullptr};
      gui.CommandHandler(&services);
      returnMs.push_back(Timed(gui, RM_HW_RETURN));
      if (nav->m_currentPage != mainPage) {
        std::fprintf(stderr, "key_to_screen: RETURN did not show the main page\n");
        return 1;
      }
    }
    // Standard output is quiet (the controller prints a lot); the verdict
    // goes to standard error.
    if (!std::freopen("/dev/stderr", "w", stdout)) return 2;
    std::printf("key_to_screen: medians of %d rounds: focus move %.3f ms, page change %.3f ms, RETURN %.3f ms\n",
                kRounds, Median(focusMs), Median(pageMs), Median(returnMs));
    kv_bench::Goals goals;
    goals.AtMost("focus move / 16.7 ms frame", Median(focusMs) / kFrameMs, kTarget);
    goals.AtMost("page change / 16.7 ms frame", Median(pageMs) / kFrameMs, kTarget);
    goals.AtMost("RETURN / 16.7 ms frame", Median(returnMs) / kFrameMs, kTarget);
    rc = goals.ExitCode();
  }
  GuiTimersManualTicks(false);
  return rc;
}
