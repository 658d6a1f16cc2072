// File lists over browse pools of every size (go-up row, wrap both ways, page
// keys, percentages, far rows, appends), static lists with disabled ends,
// replacing a list with a shorter one, and the 64-row cap.
#include <gtest/gtest.h>

#include <cstring>

#include "nav_focus_doc.h"

using namespace guitest;

namespace {

constexpr RMuint32 kPerPage = 10;  // 400 pixels of 30 + 10

class Lists : public FocusTest {
 protected:
  guiListType* FileList() {
    guiListType* list = PageAt(PageIndex("LocalFileListPage")).lists[0];
    if (!list) std::abort();
    return list;
  }
  void ShowFiles(RMuint32 entries) {
    FillPool(entries);
    ASSERT_EQ(nav->DisplayPage(PageIndex("LocalFileListPage")), RM_OK);
    ASSERT_EQ(nav->m_currentObject, FileList()->id);
  }
  RMuint32 AbsoluteRow() { return RMuint32(nav->m_isoList.currentPage) * kPerPage + FileList()->part.focusRow; }
};

TEST_F(Lists, FileListsPageAndWrapOverPoolsOfEverySize) {
  StartFocus();
  for (RMuint32 entries : {0u, 1u, 10u, 100u, 9848u}) {
    SCOPED_TRACE(entries);
    ShowFiles(entries);
    const typeIsoListData& s = nav->m_isoList;
    const RMuint32 rows = entries + 1, pages = (rows + kPerPage - 1) / kPerPage;
    EXPECT_EQ(s.numRows, rows);
    EXPECT_EQ(s.pageCount, pages);
    EXPECT_EQ(s.hasGoUpRow, 1);
    EXPECT_EQ(FileList()->rowsShown, rows < kPerPage ? rows : kPerPage);
    EXPECT_STREQ(FileList()->items[0]->row.text, "..");
    EXPECT_EQ(FileList()->part.scrollState, pages > 1 ? GFX_SCROLL_FIRST : GFX_SCROLL_NONE);
    if (entries > 0) {
      EXPECT_EQ(FileList()->items[1]->tag, reinterpret_cast<uintptr_t>(&nav->IsoPool()[0]));
      EXPECT_STREQ(FileList()->items[1]->row.icon[0] ? "icon" : "none", "icon");  // entry 0 is a folder
    }
    // Up on the go-up row wraps to the last entry of the last page ...
    EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_UP), RM_OK);
    EXPECT_EQ(AbsoluteRow(), rows - 1);
    EXPECT_EQ(FileList()->part.scrollState, pages > 1 ? GFX_SCROLL_LAST : GFX_SCROLL_NONE);
    // ... and down from there back to the go-up row.
    EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_DOWN), RM_OK);
    EXPECT_EQ(AbsoluteRow(), 0u);
    // A move inside a page repaints two rows only.
    if (rows > 1) {
      EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_DOWN), RM_OK);
      EXPECT_EQ(FileList()->part.shown, 0);
      EXPECT_EQ(FileList()->part.previousRow, 0);
      EXPECT_EQ(FileList()->part.focusRow, 1);
    }
    // Page keys wrap both ways.
    EXPECT_EQ(nav->t_SelectNextListPage(0, GUI_DIR_UP), RM_OK);
    EXPECT_EQ(s.currentPage, pages - 1);
    EXPECT_EQ(nav->t_SelectNextListPage(0, GUI_DIR_DOWN), RM_OK);
    EXPECT_EQ(s.currentPage, 0);
    EXPECT_EQ(FileList()->part.focusRow, 0);
    EXPECT_EQ(FileList()->part.shown, 1);
  }
}

TEST_F(Lists, PercentagesSelectTheirShareAndStayInsideTheList) {
  StartFocus();
  ShowFiles(99);  // 100 rows
  EXPECT_EQ(nav->t_SelectPercentageListPage(90), RM_OK);
  EXPECT_EQ(nav->m_isoList.currentPage, 9);
  EXPECT_EQ(FileList()->part.focusRow, 0);
  EXPECT_EQ(nav->t_SelectPercentageListPage(0), RM_OK);
  EXPECT_EQ(AbsoluteRow(), 0u);
  // Above 100 % the last row is taken, never a row past the end.
  EXPECT_EQ(nav->t_SelectPercentageListPage(250), RM_OK);
  EXPECT_EQ(AbsoluteRow(), 99u);
  EXPECT_LT(FileList()->part.focusRow, FileList()->rowsShown);
  nav->ClearIsoList();
  EXPECT_EQ(nav->t_SelectPercentageListPage(50), RM_ERROR);  // no rows
}

TEST_F(Lists, FarRowsAndPlayListEntriesStayInsideTheShownPage) {
  StartFocus();
  ShowFiles(100);
  host.commands.clear();
  EXPECT_EQ(nav->SelectListItem(0, 55), RM_OK);  // row 56 with the go-up row
  EXPECT_EQ(nav->m_isoList.currentPage, 5);
  EXPECT_EQ(FileList()->part.focusRow, 6);
  EXPECT_EQ(Events(), std::vector<RMuint32>({105}));
  // A row past the last page keeps the page; the focus stays on a drawn row.
  EXPECT_EQ(nav->SelectListItem(0, 5000), RM_OK);
  EXPECT_EQ(nav->m_isoList.currentPage, 5);
  EXPECT_LT(FileList()->part.focusRow, FileList()->rowsShown);
  // The playing entry 37 is row 38.
  EXPECT_EQ(nav->UpdateCurrentPlayListItem(37), RM_OK);
  EXPECT_EQ(AbsoluteRow(), 38u);
  uintptr_t tag = 0;
  EXPECT_EQ(nav->GetSelectedListItemData(FileList()->id, &tag), RM_OK);
  EXPECT_EQ(tag, reinterpret_cast<uintptr_t>(&nav->IsoPool()[37]));
  EXPECT_EQ(nav->UpdateCurrentPlayListItem(4000), RM_ERROR);  // not listed
  EXPECT_EQ(AbsoluteRow(), 38u);
}

TEST_F(Lists, AppendsGrowTheRowsAndAnswerWhetherTheShownPageChanged) {
  StartFocus();
  FillPool(9848);
  nav->m_isoData.numItems = 5;  // the first answer of a folder: 5 entries
  ASSERT_EQ(nav->DisplayPage(PageIndex("LocalFileListPage")), RM_OK);
  ASSERT_EQ(nav->m_isoList.numRows, 6u);
  // The next 256 fill the shown page: the caller redraws.
  nav->m_isoData.numItems = 261;
  EXPECT_EQ(nav->kq_AppendDisplayFileList(5, 256), RM_OK);
  EXPECT_EQ(nav->m_isoList.numRows, 262u);
  // Pages of 256 up to the pool's end all land on later pages.
  for (RMuint32 first = 261; first < 9848; first += 256) {
    const RMint32 n = RMint32(first + 256 > 9848 ? 9848 - first : 256);
    nav->m_isoData.numItems = first + RMuint32(n);
    EXPECT_EQ(nav->kq_AppendDisplayFileList(first, n), RM_ERROR) << first;
  }
  EXPECT_EQ(nav->m_isoList.numRows, 9849u);
  EXPECT_EQ(nav->m_isoList.pageCount, 985);
  EXPECT_EQ(nav->m_isoList.isDataIndex[9848], 9847u);
  // Nothing past the pool, and nothing for an empty count.
  EXPECT_EQ(nav->kq_AppendDisplayFileList(9848, 10), RM_ERROR);
  EXPECT_EQ(nav->kq_AppendDisplayFileList(0, 0), RM_ERROR);
  // On the last page, new rows reach the shown page again.
  ASSERT_EQ(nav->t_SelectNextListPage(0, GUI_DIR_UP), RM_OK);
  EXPECT_EQ(nav->m_isoList.currentPage, 984);
}

TEST_F(Lists, StaticListsSkipDisabledEndsWithoutWrapping) {
  StartFocus();
  ASSERT_EQ(nav->DisplayPage(PageIndex("Statics")), RM_OK);
  guiListType* list = PageAt(PageIndex("Statics")).lists[0];
  ASSERT_EQ(nav->SelectObject(list->id), RM_OK);
  host.commands.clear();
  auto selection = [&] { return nav->StringListState().selection; };
  for (RMuint32 expected : {1u, 2u, 3u}) {
    EXPECT_EQ(Arrow(GUI_DIR_DOWN), RM_ERROR);  // the focus stays on the list
    EXPECT_EQ(selection(), expected);
    EXPECT_LT(list->part.focusRow, list->rowsShown);
  }
  EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_DOWN), RM_ERROR);  // item 4 is disabled
  EXPECT_EQ(selection(), 3u);
  for (RMuint32 expected : {2u, 1u}) {
    EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_UP), RM_OK);
    EXPECT_EQ(selection(), expected);
  }
  EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_UP), RM_ERROR);  // item 0 is disabled
  EXPECT_EQ(Events(), std::vector<RMuint32>({106, 106, 106, 106, 106}));
  EXPECT_STREQ(nav->FipModText(), "Row1");
}

TEST_F(Lists, AShorterListReplacingTheShownOneKeepsTheSelectionInside) {
  StartFocus();
  const RMuint32 page = PageIndex("Statics");
  ASSERT_EQ(nav->DisplayPage(page), RM_OK);
  guiListType* list = PageAt(page).lists[0];
  nav->SelectObject(list->id);
  for (int i = 0; i < 3; ++i) nav->SelectNextListItem(0, GUI_DIR_DOWN);
  ASSERT_EQ(nav->StringListState().selection, 3u);
  guiListType copy;
  ASSERT_EQ(nav->GetList(page, &copy), RM_OK);
  copy.nbItems = 2;
  EXPECT_EQ(nav->UpdateList(page, copy.id, &copy), RM_OK);
  EXPECT_LT(nav->StringListState().selection, 2u);
  EXPECT_LT(list->part.focusRow, list->rowsShown);
  EXPECT_LE(list->rowsShown, 2);
  EXPECT_EQ(nav->UpdateList(page + 50, copy.id, &copy), RM_ERROR);
  EXPECT_EQ(nav->UpdateList(page, copy.id + 1, &copy), RM_ERROR);
}

TEST_F(Lists, ATallListInASmallFontIsCappedAt64Rows) {
  StartFocus("KelvaroOSD118x1", 2100);  // the font's smallest rows: more than 64 fit
  ShowFiles(9848);
  EXPECT_EQ(nav->m_isoList.rowsPerPage, 64);
  EXPECT_EQ(FileList()->rowsShown, 64);
  EXPECT_EQ(nav->SelectNextListItem(0, GUI_DIR_UP), RM_OK);
  EXPECT_LE(FileList()->rowsShown, 64);
  EXPECT_EQ(nav->m_isoList.currentPage * 64u + FileList()->part.focusRow, 9848u);
}

TEST_F(Lists, AListDrawnWhileAPopupHasTheFocusClosesThePopupFirst) {
  StartFocus();
  ShowFiles(3);
  ASSERT_EQ(nav->p_DisplayPopup_transp(Id("Other"), 1), RM_OK);
  host.popups.clear();
  nav->DisplayList(0, 1, 0);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0].first, Id("Other"));
  EXPECT_EQ(host.popups[0].second, 0);
}

}  // namespace

namespace {

TEST_F(Lists, PagesStepWithoutWrapAndTheSelectedTextIsRead) {
  StartFocus();
  ShowFiles(25);  // 26 rows, 3 pages
  const RMuint32 id = FileList()->id;
  EXPECT_EQ(nav->ShowListPage(id, 0), RM_ERROR);  // page 0: nothing before
  EXPECT_EQ(nav->ShowListPage(id, 1), RM_OK);
  EXPECT_EQ(nav->ShowListPage(id, 1), RM_OK);
  EXPECT_EQ(nav->m_isoList.currentPage, 2);
  EXPECT_EQ(nav->ShowListPage(id, 1), RM_ERROR);  // the last page
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  char text[64] = "untouched";
  EXPECT_EQ(nav->p_GetSelectedItemText(id, text, sizeof text), RM_OK);
  EXPECT_STREQ(text, "folder00020");  // row 21 shows entry 20
  char small[5];
  EXPECT_EQ(nav->GetSelectedItemText(id, small, sizeof small), RM_OK);
  EXPECT_STREQ(small, "fold");
  EXPECT_EQ(nav->p_GetSelectedItemText(0x4000, text, sizeof text), RM_ERROR);  // not a list id
  std::strcpy(text, "kept");
  EXPECT_EQ(nav->p_GetSelectedItemText(0x2FFF, text, sizeof text), RM_OK);  // no such list on the page
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(nav->HideObject(id), RM_OK);
}

TEST_F(Lists, InformationStringsAreHiddenAndUpdatedThroughTheirCommands) {
  StartFocus();
  ShowFiles(3);
  host.commands.clear();
  EXPECT_EQ(nav->UpdateListItemInfo(), RM_OK);
  std::vector<RMuint32> updates;
  for (const auto& c : host.commands) updates.push_back(c.commandId);
  EXPECT_EQ(updates, std::vector<RMuint32>({302, 301, 300}));  // the strings after the first, in order
  EXPECT_EQ(nav->RemoveListItemInfo(), RM_OK);
}

}  // namespace
