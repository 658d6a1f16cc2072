// The feature state the controller reads through the navigation: the browsed
// folder and the file list's pages, the general list's callbacks, the site
// survey and the video-site buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "browse_fixture.h"

using namespace guitest;

namespace {

class NavFeatures : public BrowseTest {};

std::string g_ran;  // what the general list's callbacks did, in order

RMstatus ActivateA(const char* name) {
  g_ran += std::string("A(") + name + ")";
  return RM_OK;
}
RMstatus ActivateB(const char* name) {
  g_ran += std::string("B(") + name + ")";
  return RM_OK;
}
void ExitE(int) { g_ran += "E"; }

}  // namespace

TEST_F(NavFeatures, TheBrowsedFolderAndThePageOfAFileListRow) {
  RMuint16 page = 999;
  // No list laid out yet: no rows per page to divide by.
  EXPECT_EQ(nav->kq_UpdateCurrentPage(0, &page), RM_ERROR);
  EXPECT_EQ(page, 999);
  for (int i = 0; i < 25; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/USB/disk1/v%02d.mkv", i);
    File(name);
  }
  ASSERT_EQ(Quiet([&] { return nav->InitIsoReading("/USB/", 0, GUI_FILE_VIDEO); }), RM_OK);
  ASSERT_EQ(Quiet([&] { return nav->InitIsoReading("disk1", 0, GUI_FILE_VIDEO); }), RM_OK);
  EXPECT_STREQ(nav->p_get_current_path(), "/USB/disk1/");
  guiListType* list = Show(LocalPage());
  const RMuint32 rows = nav->m_isoList.numRows, per = nav->m_isoList.rowsPerPage;
  ASSERT_EQ(rows, 26u);  // the go-up row and the videos
  ASSERT_GT(per, 1u);
  ASSERT_LT(per, rows);
  // Each answered page, drawn, shows the row.
  for (RMuint32 row : {0u, per - 1, per, rows - 1}) {
    ASSERT_EQ(nav->kq_UpdateCurrentPage(row, &page), RM_OK) << row;
    nav->m_isoList.currentPage = page;
    nav->DisplayFileListPage(0, 0, 1, 1);
    const RMuint32 at = row - RMuint32(page) * per;
    ASSERT_LT(at, list->rowsShown) << row;
    const RMuint32 entry = nav->m_isoList.isDataIndex[row];
    EXPECT_STREQ(list->items[at]->row.text, row == 0 ? ".." : nav->m_isoData.entries[entry].name) << row;
  }
  EXPECT_EQ(nav->kq_UpdateCurrentPage(rows, &page), RM_ERROR);
  EXPECT_EQ(nav->kq_UpdateCurrentPage(0, nullptr), RM_ERROR);
}

TEST_F(NavFeatures, GeneralListCallbacksAreInstalledOneByOneAndCleared) {
  struct Step {
    const char* what;
    GenListActivateFunction activate;
    GenListExitFunction exit;
    bool clear;
    const char* ran;  // after activating the first item and leaving
  } const steps[] = {
      {"the defaults", nullptr, nullptr, false, ""},
      {"an activate function", ActivateA, nullptr, false, "A(item)"},
      {"an exit function, activate kept", nullptr, ExitE, false, "A(item)E"},
      {"nulls change nothing", nullptr, nullptr, false, "A(item)E"},
      {"another activate, exit kept", ActivateB, nullptr, false, "B(item)E"},
      {"cleared", nullptr, nullptr, true, ""},
  };
  // The steps build on each other.
  for (const Step& s : steps) {
    if (s.clear) {
      nav->p_HandleGenList_clear();
    } else {
      nav->p_HandleGenList_set_func(s.activate, s.exit);
    }
    ASSERT_EQ(nav->p_HandleGenList_add("item", nullptr), RM_OK);
    g_ran.clear();
    host.popups.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(nav->p_ShowGenList_popup_run_ACT_func(0), RM_OK) << s.what;
    nav->p_ShowGenList_popup_exit();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_ran, s.ran) << s.what;
    const bool ownActivate = std::strchr(s.ran, '(') != nullptr;
    const bool ownExit = std::strchr(s.ran, 'E') != nullptr;
    // The default activate function prints the item; without an exit
    // function leaving hides the current popup.
    EXPECT_EQ(out.find("p_HandleGenList_ActivateFunction_std(item)") != std::string::npos, !ownActivate) << s.what;
    EXPECT_EQ(host.popups.size(), ownExit ? 0u : 1u) << s.what;
    nav->GenList().next_avail = 0;  // the next step starts without items
  }
  // Cleared: no items left to activate.
  ASSERT_EQ(nav->p_HandleGenList_add("item", nullptr), RM_OK);
  nav->GenList().current_page = 2;
  nav->p_HandleGenList_clear();
  EXPECT_EQ(nav->GenList().next_avail, 0);
  EXPECT_EQ(nav->GenList().current_page, 0);
  EXPECT_EQ(Quiet([&] { return nav->p_ShowGenList_popup_run_ACT_func(0); }), RM_ERROR);
}

TEST_F(NavFeatures, SiteSurveyRecordsAndVideoSiteBuffers) {
  EXPECT_EQ(nav->kq_GetSurvey(0), nullptr);
  for (const char* name : {"net0", "net1"}) {
    auto record = std::make_unique<iwpriv_get_site_survey>();
    std::snprintf(record->line, sizeof record->line, "%s", name);
    record->field[1] = record->line;
    nav->AppendSurvey(std::move(record));
  }
  nav->AppendSurvey(nullptr);  // not a record
  struct Case {
    RMuint32 n;
    const char* name;  // null: none
  } const cases[] = {{0, "net0"}, {1, "net1"}, {2, nullptr}, {0xffffffffu, nullptr}};
  for (const Case& c : cases) {
    const iwpriv_get_site_survey* r = nav->kq_GetSurvey(c.n);
    EXPECT_EQ(r != nullptr, c.name != nullptr) << c.n;
    if (r && c.name) {
      EXPECT_STREQ(r->field[1], c.name) << c.n;
    }
  }
  nav->ClearSurvey();
  EXPECT_EQ(nav->kq_GetSurvey(0), nullptr);

  // The current video-site entry is emptied by each state reset.
  EXPECT_STREQ(nav->p_yt_get_save_path(), "");
  EXPECT_STREQ(nav->p_yt_get_current_file(), "");
  std::snprintf(nav->p_yt_get_current_file(), GUI_ISO_TEXT, "/YouTube/most_viewed/v1");
  std::snprintf(nav->p_yt_get_save_path(), GUI_YT_SAVE_PATH, "/USB/disk4/Youtube");
  EXPECT_STREQ(nav->p_yt_get_save_path(), "/USB/disk4/Youtube");
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->ReInit("gui/kelvaro.xml"), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(nav->p_yt_get_current_file(), "");
}
