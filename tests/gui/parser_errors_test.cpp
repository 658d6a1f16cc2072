// Documents that TinyXML cannot load: the failure line and its position.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"

namespace {

using guitest::DeviceTree;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Eleven lines before the line under test, so that it is line 12.
std::string Head() {
  std::string s = "<?xml version=\"1.0\"?>\n<RMPLAYER_GUI mainPage=\"M\" initLangPage=\"L\" url=\"gui\">\n";
  for (int i = 0; i < 8; ++i) s += "  <!-- filler -->\n";
  return s;
}

struct ErrorCase {
  const char* what;
  std::string tail;  // from line 11 on
  const char* message;
};

TEST(ParserErrors, FailureLineTable) {
  const ErrorCase cases[] = {
      {"duplicate attribute at line 12, column 5", "  <osdPageList name=\"1\"\n    name=\"2\"/>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (12, 5)\n"},
      {"bad quote", "  <!-- x -->\n    <osdPageList x=\"1/>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (12, 18)\n"},
      {"unclosed tag", "  <!-- x -->\n    <osdPageList>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (13, 1)\n"},
  };
  for (const ErrorCase& c : cases) {
    DeviceTree tree;
    tree.Description(Head() + c.tail);
    RMkelvaroGuiParser p;
    CaptureStderr();
    EXPECT_EQ(guitest::Parse(p), RM_ERROR) << c.what;
    EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    guiOsdPageType* pages[GUI_MAX_PAGES] = {};
    unsigned short n = 0;
    EXPECT_EQ(p.GetPages(pages, &n), RM_ERROR);
  }
}

TEST(ParserErrors, MissingFileIsAtZeroZero) {
  DeviceTree tree;
  RMkelvaroGuiParser p;
  CaptureStderr();
  EXPECT_EQ(guitest::Parse(p, "gui/none.xml"), RM_ERROR);
  EXPECT_EQ(GetCapturedStderr(), "Failed parsing gui/none.xml in (row, col) (0, 0)\n");
  EXPECT_EQ(p.DoParsing(nullptr), RM_ERROR);
}

TEST(ParserErrors, DevicePathsGoThroughTheRoot) {
  DeviceTree tree;
  tree.Write("/etc/gui.xml", guitest::Doc(guitest::Page("M")));
  RMkelvaroGuiParser p;
  EXPECT_EQ(guitest::Parse(p, "/etc/gui.xml"), RM_OK);
  // ".." never leaves the root.
  CaptureStderr();
  EXPECT_EQ(guitest::Parse(p, "/../../../etc/passwd"), RM_ERROR);
  GetCapturedStderr();
}

}  // namespace
