// The navigation on the shipped description, with folder trees made in the
// test's device root, short nominal waits and the control point's lock.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/time_scale.h"
#include "nav_authored.h"
#include "upnp/upnp_mutex.h"

namespace guitest {

class BrowseTest : public AuthoredNav {
 protected:
  void SetUp() override {
    ::setenv("SIM_TIME_SCALE", "0.001", 1);
    kv::ReloadTimeScale();
    upnp_mutex_init();
    AuthoredNav::SetUp();
    host.playerMode = GUI_PLAYER_MODE_LOCAL;
  }
  void TearDown() override {
    AuthoredNav::TearDown();
    ::unsetenv("SIM_TIME_SCALE");
    kv::ReloadTimeScale();
  }

  // A folder (and its parents) at a device path.
  void Folder(const std::string& devicePath) { std::filesystem::create_directories(tree.Host(devicePath)); }
  // An empty file at a device path, with its modification time when given.
  void File(const std::string& devicePath, long mtime = 0) {
    const std::string host = tree.Host(devicePath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    const int fd = ::open(host.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << host;
    ::close(fd);
    if (mtime) {
      const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  // n empty files named f00000 ... in a folder.
  void Files(const std::string& folder, unsigned n) {
    Folder(folder);
    for (unsigned i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "/f%05u", i);
      File(folder + name);
    }
  }

  // The names of the pool's entries, in pool order.
  std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (RMuint32 i = 0; nav->m_isoData.entries && i < nav->m_isoData.numItems; ++i)
      names.push_back(nav->m_isoData.entries[i].name);
    return names;
  }
  // Messages the host received with this value.
  long Messages(RMuint32 value) {
    long n = 0;
    for (const auto& m : host.messages) n += m.message == value;
    return n;
  }

  RMuint32 LocalPage() { return nav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE); }
  RMuint32 ServerPage() { return nav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE); }
  [[gnu::returns_nonnull]] guiListType* PageFileList(RMuint32 page) {
    guiOsdPageType* p = nav->Page(page);
    if (!p || p->nbLists == 0 || !p->lists[0]) std::abort();
    return p->lists[0];
  }
  // Shows a file-list page: its list is drawn from the pool and focused.
  guiListType* Show(RMuint32 page) {
    testing::internal::CaptureStdout();
    nav->DisplayPage(page);
    testing::internal::GetCapturedStdout();
    return PageFileList(page);
  }
  // Puts the focus on an absolute row of the shown file list.
  void FocusRow(guiListType* list, RMuint32 row) {
    const RMuint32 per = nav->m_isoList.rowsPerPage;
    ASSERT_GT(per, 0u);
    nav->m_isoList.currentPage = RMuint16(row / per);
    nav->DisplayFileListPage(0, 0, 1, 1);
    list->part.focusRow = RMuint16(row % per);
  }
  // The absolute row the shown file list focuses.
  RMuint32 FocusedRow(guiListType* list) {
    return RMuint32(nav->m_isoList.currentPage) * nav->m_isoList.rowsPerPage + list->part.focusRow;
  }
  // The row of an entry in the file list (-1 when not listed).
  long RowOf(RMuint32 entry) {
    for (RMuint32 r = nav->m_isoList.hasGoUpRow; r < nav->m_isoList.numRows; ++r)
      if (nav->m_isoList.isDataIndex[r] == entry) return long(r);
    return -1;
  }
  // Runs a navigation call with its printing swallowed.
  template <class F>
  RMstatus Quiet(F f) {
    testing::internal::CaptureStdout();
    const RMstatus s = f();
    printed = testing::internal::GetCapturedStdout();
    return s;
  }

  std::string printed;
};

}  // namespace guitest
