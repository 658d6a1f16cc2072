// The file list's row table when the memory zone refuses: this test brings
// its own memory hooks (instead of kv_libc_hooks) whose RMCalloc can be made
// to fail for row-table sized requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nav_focus_doc.h"

namespace {
std::size_t g_failCount = 0;  // RMCalloc(count, 4) with count >= this fails; 0: never
}  // namespace

extern "C" {
void* RMMalloc(size_t size) { return std::malloc(size ? size : 1); }
void* RMCalloc(size_t count, size_t size) {
  if (g_failCount && size == sizeof(RMuint32) && count >= g_failCount) return nullptr;
  return std::calloc(count ? count : 1, size ? size : 1);
}
void* RMRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void RMFree(void* p) { std::free(p); }
void* RMMemset(void* p, uint8_t value, size_t size) { return std::memset(p, value, size); }
void* RMMemcpy(void* dst, const void* src, size_t size) { return std::memcpy(dst, src, size); }
int32_t RMMemcmp(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size); }
}

using namespace guitest;

namespace {

class AllocFail : public FocusTest {
 protected:
  void TearDown() override {
    g_failCount = 0;
    FocusTest::TearDown();
  }
};

TEST_F(AllocFail, AFailedGrowthKeepsTheRowsAndARefusedRebuildClearsTheFlag) {
  StartFocus();
  FillPool(9848);
  nav->m_isoData.numItems = 256;
  ASSERT_EQ(nav->DisplayPage(PageIndex("LocalFileListPage")), RM_OK);
  ASSERT_EQ(nav->m_isoList.numRows, 257u);
  const RMuint32* rows = nav->m_isoList.isDataIndex;
  g_failCount = 300;
  nav->m_isoData.numItems = 512;
  EXPECT_EQ(nav->kq_AppendDisplayFileList(256, 256), RM_ERROR);
  EXPECT_EQ(nav->m_isoList.numRows, 257u);
  EXPECT_EQ(nav->m_isoList.isDataIndex, rows);
  EXPECT_EQ(nav->m_isoList.isDataIndex[256], 255u);
  g_failCount = 0;
  EXPECT_EQ(nav->kq_AppendDisplayFileList(256, 256), RM_ERROR);  // lands on later pages
  EXPECT_EQ(nav->m_isoList.numRows, 513u);
  // A refill whose row table cannot be made is refused once.
  g_failCount = 2;
  nav->listChanged = 1;
  EXPECT_EQ(nav->DisplayList(0, 1, 1), RM_ERROR);
  EXPECT_EQ(nav->listChanged, 0);
  EXPECT_EQ(nav->m_isoList.numRows, 0u);
  g_failCount = 0;
  EXPECT_EQ(nav->t_SelectNextListPage(0, GUI_DIR_DOWN), RM_OK);  // nothing listed, nothing broken
}

}  // namespace
