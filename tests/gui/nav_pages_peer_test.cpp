// Every page of the shipped description, drawn by the navigation and
// composed as the screen shows it, against its reference PNG in
// tests/fixtures/gui/nav/ (made by tools/gui/tour.sh, EN). ImageMagick's
// compare counts the pixels that differ by more than 8 %; a small budget
// covers text rasterisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/process_runner.h"
#include "gui/gui_navigation.h"
#include "gui_test_tree.h"
#include "nav_host_double.h"
#include "sim/sim_gfx.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace {

namespace fs = std::filesystem;
constexpr long kPixelBudget = 400;

long DifferingPixels(const std::string& reference, const std::string& drawn) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.stderrToStdout = true;
  o.timeoutMs = 60000;
  const kv::RunResult r = kv::Run({"compare", "-metric", "AE", "-fuzz", "8%", reference, drawn, "null:"}, o);
  if (r.status.kind != kv::ExitStatus::Kind::Exited || r.status.code > 1) return -1;
  return std::strtol(r.firstLine.c_str(), nullptr, 10);
}

TEST(NavPages, EveryAuthoredPageMatchesItsReference) {
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, KV_ASSETS, "EN");
  guitest::HostDouble host;
  RMkelvaroGuiNavigation nav(&host.context);
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav.Init("gui/kelvaro.xml"), RM_OK);
  unsigned compared = 0;
  for (RMuint32 i = 0; i < nav.PageCount(); ++i) {
    const guiOsdPageType* page = nav.Page(i);
    ASSERT_NE(page, nullptr);
    nav.DisplayPage(i);
    char name[160];
    std::snprintf(name, sizeof name, "page_%02u_%s.png", unsigned(i), page->name);
    const std::string drawn = tree.Host(std::string("/") + name);
    ASSERT_EQ(sim_screen_snapshot(drawn.c_str()), RM_OK);
    const std::string reference = guitest::Fixture(std::string("nav/") + name);
    ASSERT_TRUE(fs::exists(reference)) << reference;
    const long differing = DifferingPixels(reference, drawn);
    EXPECT_GE(differing, 0) << name;
    EXPECT_LE(differing, kPixelBudget) << name;
    ++compared;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(compared, unsigned(std::distance(fs::directory_iterator(guitest::Fixture("nav")), fs::directory_iterator())));
}

}  // namespace
