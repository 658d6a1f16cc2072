// The screen after a scripted focus path (a page button, the menu, an item
// button and back), against its reference PNG in tests/fixtures/gui/
// nav_focus/ (written by this test when KV_WRITE_REFERENCES is set).
// ImageMagick's compare counts the pixels that differ by more than 8 %.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/process_runner.h"
#include "nav_focus_doc.h"
#include "sim/sim_gfx.h"

using namespace guitest;

namespace {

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

class FocusScreen : public FocusTest {};

TEST_F(FocusScreen, TheScreenAfterAFocusPathMatchesItsReference) {
  StartFocus();
  ASSERT_EQ(nav->DisplayPage(0), RM_OK);
  for (RMGuiObjectSelectDirection d : {GUI_DIR_DOWN, GUI_DIR_UP, GUI_DIR_RIGHT, GUI_DIR_DOWN, GUI_DIR_RIGHT})
    Arrow(d);
  ASSERT_EQ(nav->m_currentObject, Id("MB"));
  const std::string drawn = tree.Host("/focus_path.png");
  ASSERT_EQ(sim_screen_snapshot(drawn.c_str()), RM_OK);
  const std::string reference = Fixture("nav_focus/focus_path.png");
  if (std::getenv("KV_WRITE_REFERENCES")) {
    std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
    std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  const long differing = DifferingPixels(reference, drawn);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, kPixelBudget);
}

}  // namespace
