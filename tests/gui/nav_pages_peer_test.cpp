// The tour of the shipped description (every page, and every popup over the
// page that calls it up, with sample playing and settings values), drawn by
// the navigation in both languages and composed as the screen shows it,
// against its reference PNG in tests/fixtures/gui/nav/<language>/ (made by
// tools/gui/update_references). ImageMagick's compare counts the pixels that
// differ by more than 8 %; a small budget covers text rasterisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "common/process_runner.h"
#include "gui/gui_navigation.h"
#include "gui_test_tree.h"
#include "sim/sim_gfx.h"
#include "tour_steps.h"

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

class NavPages : public testing::TestWithParam<const char*> {};

TEST_P(NavPages, EveryAuthoredPageAndPopupMatchesItsReference) {
  const std::string language = GetParam();
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, KV_ASSETS, language);
  guitour::TourHost host;
  RMkelvaroGuiNavigation nav(&host.context);
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav.Init("gui/kelvaro.xml"), RM_OK);
  const std::string references = guitest::Fixture("nav/" + language);
  std::set<std::string> compared;
  guitour::RunTour(nav, host, [&](const std::string& name) {
    const std::string drawn = tree.Host("/" + name);
    if (sim_screen_snapshot(drawn.c_str()) != RM_OK) return false;
    const std::string reference = references + "/" + name;
    EXPECT_TRUE(fs::exists(reference)) << reference;
    const long differing = DifferingPixels(reference, drawn);
    EXPECT_GE(differing, 0) << name;
    EXPECT_LE(differing, kPixelBudget) << name;
    compared.insert(name);
    return true;
  });
  testing::internal::GetCapturedStdout();
  std::set<std::string> stored;
  for (const auto& e : fs::directory_iterator(references)) stored.insert(e.path().filename().string());
  EXPECT_EQ(compared, stored);
  EXPECT_EQ(compared.size(), std::size_t(nav.PageCount()) + nav.PopupCount());
}

INSTANTIATE_TEST_SUITE_P(Languages, NavPages, testing::Values("EN", "DE"));

}  // namespace
