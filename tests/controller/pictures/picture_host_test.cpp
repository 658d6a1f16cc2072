// What the controller answers the picture model's threads: the photo play
// list within its count, paths, the slide time, and the file list's row
// following the picture shown while the main thread lists the folder again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "controller_fixture.h"

namespace {

using controllertest::kPhotosCommand;
using controllertest::UsbFolderTest;

const std::vector<std::string> kPhotos = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};

class PictureHost : public UsbFolderTest {
 protected:
  // PHOTOS, the "USB" row, then SELECT on c.jpg's play: the picture show
  // over the folder's photos.
  RMkelvaroGui& ShowPhotos() {
    RMkelvaroGui& gui = ListUsb(kPhotos, kPhotosCommand);
    Quiet([&] { gui.PlayFiles("/USB/c.jpg", Entry(gui, "c.jpg")); });
    return gui;
  }
};

TEST_F(PictureHost, ThePlayListIsReadWithinItsCount) {
  RMkelvaroGui& gui = ShowPhotos();
  RMplayerHost& host = gui;
  ASSERT_EQ(host.PictureListCount(), kPhotos.size());
  std::vector<std::string> names;
  for (RMuint32 p = 0; p < host.PictureListCount(); ++p) {
    RMuint32 entry = 0;
    ASSERT_EQ(host.PictureListEntry(p, &entry), RM_OK);
    char path[1024];
    ASSERT_EQ(host.GetFilePath(entry, path, sizeof path), RM_OK);
    names.push_back(path);
  }
  EXPECT_EQ(names.front(), "/USB/a.jpg");
  EXPECT_EQ(names.back(), "/USB/e.jpg");
  RMuint32 entry = 0;
  EXPECT_EQ(host.PictureListEntry(host.PictureListCount(), &entry), RM_ERROR);
  host.SetPictureListPosition(3);
  EXPECT_EQ(host.PictureListPosition(), 3u);
  EXPECT_EQ(host.SlideTime(), gui.Settings().slideTime);
  EXPECT_EQ(host.InfoShown(), 0);
}

// A picture thread follows rows while the main thread lists the folder
// again (the rows' arrays are freed and made anew): no stale row is read.
TEST_F(PictureHost, RowsFollowWhileTheListIsRebuilt) {
  RMkelvaroGui& gui = ShowPhotos();
  RMplayerHost& host = gui;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  // The mode in which the rows are read too.
  Quiet([&] { gui.SwitchPlayerMode(KELVARO_MODE_FILES); });
  std::atomic<bool> done{false};
  std::thread follower([&] {
    while (!done) {
      for (RMuint32 p = 0; p < kPhotos.size(); ++p) {
        RMuint32 entry = 0;
        if (host.PictureListEntry(p, &entry) == RM_OK) host.FollowPictureRow(entry, ("/USB/" + kPhotos[p]).c_str());
      }
    }
  });
  Quiet([&] {
    for (int i = 0; i < 20; ++i) nav->InitIsoReading("/USB/", 0, GUI_FILE_PICTURE);
  });
  done = true;
  follower.join();
}

// The EXIF script runs before the display lock is taken: the GUI draws
// meanwhile.
TEST_F(PictureHost, PhotoInformationHoldsTheDisplayLockOnlyToDraw) {
  RMkelvaroGui& gui = ShowPhotos();
  RMplayerHost& host = gui;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  tree_.Write("/tmp/firmware-delay/exif.sh", "500\n");  // 0.5 s at the fast time
  std::atomic<bool> running{true};
  std::thread info([&] {
    host.ShowPhotoInfo("/USB/a.jpg", 100, 500, 800, 180);
    running = false;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto before = std::chrono::steady_clock::now();
  nav->kq_enter_screensaver_lock();
  const auto waited = std::chrono::steady_clock::now() - before;
  const bool stillRunning = running;
  nav->kq_leave_screensaver_lock();
  info.join();
  EXPECT_TRUE(stillRunning);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 100);
}

// In the files and servers mode the remembered row and, with the OSD
// hidden, the page follow the picture.
TEST_F(PictureHost, TheRowAndPageFollowThePicture) {
  RMkelvaroGui& gui = ShowPhotos();
  RMplayerHost& host = gui;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  Quiet([&] { gui.SwitchPlayerMode(KELVARO_MODE_FILES); });
  const typeIsoListData& list = nav->m_isoList;
  ASSERT_GT(list.rowsPerPage, 0);
  const RMuint32 d = Entry(gui, "d.jpg");
  RMuint32 row = list.hasGoUpRow;
  while (row < list.numRows && list.isDataIndex[row] != d) ++row;
  ASSERT_LT(row, list.numRows);
  nav->m_rememberedRow = 99;
  host.FollowPictureRow(d, "/USB/d.jpg");
  EXPECT_EQ(nav->m_rememberedRow, row % list.rowsPerPage);
  // An entry no row holds changes nothing.
  nav->m_rememberedRow = 99;
  host.FollowPictureRow(9999, "/USB/none.jpg");
  EXPECT_EQ(nav->m_rememberedRow, 99u);
}

}  // namespace
