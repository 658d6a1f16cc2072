// Local folder reading: files of each kind and folders, the four sort
// orders against what sort and ls give, empty, missing and over-full
// folders, the storage roots, long paths and the USB eject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "browse_fixture.h"

using namespace guitest;

namespace {

using Names = std::vector<std::string>;

class LocalReading : public BrowseTest {
 protected:
  RMstatus Read(const char* start, RMuint8 goUp = 0, RMguiFileType kind = GUI_FILE_VIDEO) {
    return Quiet([&] { return nav->InitIsoReading(start, goUp, kind); });
  }
};

TEST_F(LocalReading, AFolderOfEveryKindIsListedWithItsFoldersAndVideos) {
  for (const char* f : {"/USB/disk1/movie.mkv", "/USB/disk1/song.mp3", "/USB/disk1/photo.JPG",
                        "/USB/disk1/notes.txt", "/USB/disk1/.hidden"})
    File(f);
  Folder("/USB/disk1/Clips");
  ASSERT_EQ(Read("/USB/"), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/");
  EXPECT_EQ(nav->localDepth, 0);
  ASSERT_EQ(Read("disk1"), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/disk1/");
  EXPECT_EQ(nav->localDepth, 1);
  // Directory order counts and lists the hidden name too.
  EXPECT_EQ(nav->m_isoData.numItems, 6u);
  EXPECT_EQ(nav->m_isoData.readIndex, 6u);
  EXPECT_EQ(nav->listChanged, 1);
  EXPECT_EQ(Messages(624), 2);
  for (RMuint32 i = 0; i < 6; ++i) {
    const typeIsoFile& e = nav->m_isoData.entries[i];
    EXPECT_EQ(e.isDir, std::strcmp(e.name, "Clips") == 0 ? 1 : 0) << e.name;
    EXPECT_STREQ(e.uri, "");
    EXPECT_EQ(e.size, 0u);
  }
  // The video list shows the go-up row, the folder and the video.
  guiListType* list = Show(LocalPage());
  EXPECT_EQ(nav->m_isoList.numRows, 3u);
  EXPECT_STREQ(list->items[0]->row.text, "..");
  Names rows;
  for (RMuint32 r = 1; r < 3; ++r) rows.push_back(list->items[r]->row.text);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Names{"Clips", "movie.mkv"}));
  char path[64];
  const Names names = EntryNames();
  const long movie = std::find(names.begin(), names.end(), "movie.mkv") - names.begin();
  EXPECT_EQ(nav->GetFilePath(RMuint32(movie), path, sizeof path), RM_OK);
  EXPECT_STREQ(path, "/USB/disk1/movie.mkv");
  EXPECT_EQ(nav->GetFilePath(RMuint32(movie), path, 10), RM_ERROR);  // does not fit
  EXPECT_EQ(nav->GetFileName(RMuint32(movie), path, 10), RM_OK);
  EXPECT_STREQ(path, "movie.mkv");
  EXPECT_EQ(nav->GetFileName(RMuint32(movie), path, 9), RM_ERROR);
  EXPECT_EQ(nav->GetFileName(6, path, sizeof path), RM_ERROR);  // past the folder
  EXPECT_EQ(nav->GetFileSize(RMuint32(movie), path, sizeof path), RM_OK);
  EXPECT_STREQ(path, "0.0 KB");
}

TEST_F(LocalReading, TheFourSortOrdersAreThoseOfSortAndLs) {
  // The orders "LC_ALL=C sort -n -f" (and -r) and "ls -rt" / "ls -t" give.
  const Names byName = {"-3 neg", "Alpha", "Zulu", "_under", "alpha", "beta", "1.5 half", "2x", "007 bond", "9 a", "10 b"};
  long t = 1600000000;
  const Names byAge = {"beta", "10 b", "Alpha", "_under", "2x", "-3 neg", "alpha", "9 a", "007 bond", "1.5 half", "Zulu"};
  for (const std::string& n : byAge) File("/SATA/sorted/" + n, t += 60);
  File("/SATA/sorted/.dot", t += 60);
  struct Case {
    RMuint32 mode;
    Names expected;
  };
  Names reversedName(byName.rbegin(), byName.rend()), newest(byAge.rbegin(), byAge.rend());
  for (const Case& c : {Case{1, byName}, Case{2, reversedName}, Case{3, byAge}, Case{4, newest}}) {
    SCOPED_TRACE(c.mode);
    host.sortMode = c.mode;
    ASSERT_EQ(Read("/SATA"), RM_OK);
    ASSERT_EQ(Read("sorted"), RM_OK);
    // The listing omits the hidden name: the folder holds the names listed,
    // with no zeroed entry for the one counted.
    ASSERT_EQ(nav->m_isoData.numItems, 11u);
    EXPECT_EQ(EntryNames(), c.expected);
  }
  // A new order is applied to the folder shown.
  host.sortMode = 1;
  host.messages.clear();
  EXPECT_EQ(Quiet([&] { return nav->t_UpdateList(); }), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/sorted/");
  EXPECT_EQ(EntryNames().front(), "-3 neg");
  EXPECT_EQ(Messages(624), 1);
}

TEST_F(LocalReading, EmptyMissingAndOverFullFoldersAreRefused) {
  Folder("/SAMBA/empty");
  File("/SAMBA/hidden/.only");
  Files("/SAMBA/fits", GUI_ISO_POOL_SIZE);
  Files("/SAMBA/over", GUI_ISO_POOL_SIZE + 1);
  ASSERT_EQ(Read("/SAMBA"), RM_OK);

  // Empty: message 5, 9; the folder stays named so that going up finds its parent.
  EXPECT_EQ(Read("empty"), RM_ERROR);
  EXPECT_EQ(nav->LastBrowseMessage(), 5u);
  EXPECT_STREQ(nav->m_isoData.directory, "/SAMBA/empty/");
  EXPECT_EQ(nav->m_isoData.entries, nullptr);
  EXPECT_EQ(nav->localDepth, 1);
  EXPECT_EQ(Read(nav->m_isoData.directory, 1), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/SAMBA/");
  EXPECT_EQ(nav->localDepth, 0);

  // Missing: the main page, message 21 and 18.
  EXPECT_EQ(Read("gone"), RMstatus(18));
  EXPECT_EQ(nav->LastBrowseMessage(), 21u);
  EXPECT_EQ(host.mainPageShown, 1);
  EXPECT_EQ(nav->m_isoData.entries, nullptr);

  // A pool's worth is listed to its last entry; one more is refused.
  ASSERT_EQ(Read("/SAMBA"), RM_OK);
  ASSERT_EQ(Read("fits"), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, GUI_ISO_POOL_SIZE);
  EXPECT_EQ(nav->m_isoData.readIndex, GUI_ISO_POOL_SIZE);
  EXPECT_NE(nav->m_isoData.entries[GUI_ISO_POOL_SIZE - 1].name[0], '\0');
  ASSERT_EQ(Read("/SAMBA"), RM_OK);
  EXPECT_EQ(Read("over"), RM_ERROR);
  EXPECT_EQ(nav->LastBrowseMessage(), 27u);
  EXPECT_EQ(nav->m_isoData.numItems, 0u);
  EXPECT_NE(printed.find("InitIsoReading() reach max file counts(10000)"), std::string::npos);

  // Only hidden names, sorted: counted, but nothing is listed, so it is the
  // empty folder (no blank row that would play the folder itself).
  host.sortMode = 1;
  ASSERT_EQ(Read("/SAMBA"), RM_OK);
  EXPECT_EQ(Read("hidden"), RM_ERROR);
  EXPECT_EQ(nav->LastBrowseMessage(), 5u);
  EXPECT_EQ(nav->m_isoData.entries, nullptr);
  EXPECT_EQ(nav->m_isoData.numItems, 0u);
  EXPECT_STREQ(nav->m_isoData.directory, "/SAMBA/hidden/");
}

TEST_F(LocalReading, NoStartFolderReadsTheMountPoint) {
  File("/mnt/clip.avi");
  ASSERT_EQ(Read(nullptr), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  EXPECT_EQ(nav->localDepth, 0);
  EXPECT_NE(printed.find("MOUNT_POINT=/mnt/"), std::string::npos);
}

TEST_F(LocalReading, LongNamesFitAndPathsPastTheFolderFieldAreRefused) {
  // 200 + 1 characters a level: five levels make a path of about 1015.
  std::string dir = "/SATA/";
  for (int i = 0; i < 5; ++i) {
    dir += std::string(200, char('a' + i)) + "/";
    Folder(dir);
  }
  File("/SATA/" + std::string(251, 'v') + ".avi");  // the longest name a folder holds
  Folder(dir + "x" + std::string(30, 'y'));
  ASSERT_EQ(Read("/SATA"), RM_OK);
  bool sawLong = false;
  for (const std::string& n : EntryNames()) sawLong |= n.size() == 255;
  EXPECT_TRUE(sawLong);
  // Walk down to the deepest level, then one more would pass 1024.
  std::string down = "/SATA/";
  for (int i = 0; i < 5; ++i) {
    const std::string name(200, char('a' + i));
    ASSERT_EQ(Read(name.c_str()), RM_OK) << i;
    down += name + "/";
    EXPECT_EQ(nav->m_isoData.directory, down);
  }
  const RMuint32 before = nav->m_isoData.numItems;
  EXPECT_EQ(Read(("x" + std::string(30, 'y')).c_str()), RM_ERROR);
  EXPECT_EQ(nav->m_isoData.directory, down);  // nothing changed
  EXPECT_EQ(nav->m_isoData.numItems, before);
  EXPECT_NE(nav->m_isoData.entries, nullptr);
}

TEST_F(LocalReading, RootsParentsAndDiscFoldersAreTexts) {
  struct Parent {
    const char* from;
    const char* to;
  };
  for (const Parent& c : {Parent{"/SAMBA/server/share/", "/SAMBA/server/"}, Parent{"/USB/disk1/Movies/", "/USB/disk1/"},
                          Parent{"/USB/", "/"}, Parent{"/", "/"}, Parent{"/USB/x", "/USB/"}}) {
    std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "%s", c.from);
    nav->SetIsoParentDirectory();
    EXPECT_STREQ(nav->m_isoData.directory, c.to) << c.from;
  }
  struct Root {
    RMuint32 mode;
    const char* dir;
    bool root;
  };
  for (const Root& c : {Root{301, "/SATA/", true}, Root{301, "/SATA", true}, Root{301, "/SATA/disk1/", false},
                        Root{301, "/USB/", true}, Root{301, "/SAMBA", true}, Root{301, "/mnt/", true},
                        Root{301, "/mnt", true}, Root{301, "/mnt/disk1/", false},
                        Root{301, "", false}, Root{307, "", true}, Root{307, "container", false}}) {
    host.playerMode = c.mode;
    std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "%s", c.dir);
    EXPECT_EQ(nav->p_Check_if_root(), c.root ? 1 : 0) << c.mode << " " << c.dir;
  }
  char out[32];
  std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/mnt/disk1/x/");
  EXPECT_EQ(nav->GetIsoDiscDirectory(out, sizeof out), RM_OK);
  EXPECT_STREQ(out, "/disk1/x/");
  std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/USB/a/");
  EXPECT_EQ(nav->GetIsoDiscDirectory(out, sizeof out), RM_OK);
  EXPECT_STREQ(out, "/USB/a/");
}

TEST_F(LocalReading, FileKindsAndTexts) {
  struct Kind {
    const char* name;
    RMguiFileType filter, kind;
  };
  for (const Kind& c : {Kind{"clip.MKV", 0, 1}, Kind{"song.Mp3", 1, 0}, Kind{"xmp3", 0, 0}, Kind{"a.dvr-ms", 1, 1},
                        Kind{"a.", 0, 0}, Kind{"pic.jpeg", 3, 3}, Kind{"pic.jpeg", 0, 3}, Kind{"t.m4a", 2, 2},
                        Kind{"http://h/Myth/GetRecording?x", 2, 2}, Kind{"http://h/Myth/GetRecording.mp3", 1, 1}}) {
    EXPECT_EQ(RMkelvaroGuiNavigation::GetFileType(c.name, c.filter), c.kind) << c.name << " " << c.filter;
  }
  EXPECT_EQ(RMkelvaroGuiNavigation::GetFileType(nullptr, 1), 0u);
  char text[32];
  struct Seconds {
    RMint64 s;
    const char* text;
  };
  for (const Seconds& c : {Seconds{3600, "01:00:00"}, Seconds{3599, "00:59:59"}, Seconds{-1, "??"}}) {
    p_sec2str(c.s, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  p_size2str(1536, text, sizeof text, "B");
  EXPECT_STREQ(text, "1.5 KB");
  p_size2str(-1, text, sizeof text, "B");
  EXPECT_STREQ(text, "?? B");
}

TEST_F(LocalReading, DatesShowTheCalendarYear) {
  const char* old = std::getenv("TZ");
  const std::string kept = old ? old : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  struct Date {
    long mtime;
    const char* text;
  };
  // The last days of a year belong to the next one's first ISO week.
  for (const Date& c : {Date{1735560000, "Dec 30 2024 12:00"}, Date{1704067199, "Dec 31 2023 23:59"},
                        Date{1609459200, "Jan 01 2021 00:00"}}) {
    File("/SATA/dated/clip.avi", c.mtime);
    ASSERT_EQ(Read("/SATA"), RM_OK);
    ASSERT_EQ(Read("dated"), RM_OK);
    char text[81];
    ASSERT_EQ(nav->GetFileTimestamp(0, text, sizeof text), RM_OK);
    EXPECT_STREQ(text, c.text);
  }
  if (old) {
    ::setenv("TZ", kept.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(LocalReading, AUsbEjectOnTheLocalListLeavesForTheMainPage) {
  File("/USB/disk1/a.avi");
  ASSERT_EQ(Read("/USB/"), RM_OK);
  ASSERT_EQ(Read("disk1"), RM_OK);
  EXPECT_EQ(Quiet([&] { return nav->p_Deal_USB_Eject(); }), RM_ERROR);  // not on the list page
  EXPECT_EQ(host.mainPageShown, 0);
  Show(LocalPage());
  host.playerMode = GUI_PLAYER_MODE_LOCAL;  // as the USB row leaves it
  EXPECT_EQ(Quiet([&] { return nav->p_Deal_USB_Eject(); }), RM_OK);
  EXPECT_NE(printed.find("USB Eject..."), std::string::npos);
  EXPECT_EQ(host.mainPageShown, 1);
  // The controller shows the main page in the main mode only.
  EXPECT_EQ(host.playerMode, RMuint32(GUI_PLAYER_MODE_MAIN));
  EXPECT_EQ(nav->LastBrowseMessage(), 24u);
  EXPECT_EQ(nav->m_isoData.entries, nullptr);
  EXPECT_STREQ(nav->m_isoData.directory, "");
}

}  // namespace
