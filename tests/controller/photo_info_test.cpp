// The photo information table: the EXIF lines of a JPEG through the EXIF
// script and the real exiftool (pictures made by ImageMagick), its items cut
// to their widths, the plain table of other pictures, and pictures asked
// about from two threads at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "controller/exif_lines.h"
#include "controller_fixture.h"

namespace {

using controllertest::FirmwareControllerTest;
namespace fs = std::filesystem;

const std::string kHostile = "a b;touch PWNED$(id).jpg";

struct Picture {
  std::string name;
  std::string date, make, model;  // EXIF values written into it
  std::string line1, line2;       // what the script answers for them
};

const Picture kPictures[] = {
    {kHostile, "2024:12:30 10:11:12", "Kelva", "K1", "2024-12-30 10:11:12", "Kelva K1"},
    {"b.jpeg", "2001:02:03 04:05:06", "Other", "Z9", "2001-02-03 04:05:06", "Other Z9"},
};

class PhotoInfo : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    for (const Picture& p : kPictures) MakeJpeg(p);
  }
  // A small picture with the EXIF values of `p`, at /USB/Pictures/.
  void MakeJpeg(const Picture& p) {
    const std::string host = tree_.Host("/USB/Pictures/" + p.name);
    fs::create_directories(fs::path(host).parent_path());
    ASSERT_TRUE(kv::Run({"convert", "-size", "32x24", "xc:red", host}).status.Ok());
    ASSERT_TRUE(kv::Run({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=" + p.date, "-Make=" + p.make,
                         "-Model=" + p.model, "-ExposureTime=0.01", "-FNumber=2.8", "--", host})
                    .status.Ok());
  }
  std::vector<std::string> Items(RMkelvaroGui& gui, GuiFixedTextTable which) {
    guiTextTableType table{};
    std::vector<std::string> items;
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    if (nav->GetTextTable(nav->FixedTextTable(which), &table) != RM_OK) return items;
    for (RMuint16 i = 0; i < table.nbItems; ++i) items.push_back(table.items[i]->row.text);
    return items;
  }
  // Files whose name starts with `prefix` in a folder of the tree (all of
  // it by default).
  std::vector<std::string> Found(const std::string& prefix, const std::string& folder = "/") {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(tree_.Host(folder)))
      if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
    return found;
  }
};

TEST_F(PhotoInfo, JpegShowsItsNameSizeAndExifLines) {
  RMkelvaroGui& gui = Started();
  const std::string path = "/USB/Pictures/" + kHostile;
  RMstatus drawn = RM_ERROR;
  const std::string out = Quiet([&] { drawn = gui.p_DisplayPhotoFileInfo(path.c_str(), 1); });
  EXPECT_EQ(drawn, RM_OK) << out;
  const std::vector<std::string> items = Items(gui, FIXED_PHOTO_INFO_TABLE);
  ASSERT_EQ(items.size(), 3u);
  char size[32];
  struct stat st;
  ASSERT_EQ(::stat(tree_.Host(path).c_str(), &st), 0);
  std::snprintf(size, sizeof size, "%.1f KB", double(st.st_size) / 1024.0);
  EXPECT_EQ(items[0], kHostile + ", 2024-12-30 10:11:12, " + size);
  EXPECT_EQ(items[1], "Kelva K1");
  EXPECT_EQ(items[2], "32x24 1/100s F2.8");
  // The name reached the script as one argument; the answer file is gone.
  EXPECT_TRUE(Found("PWNED").empty());
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_TRUE(Found("exif.", "/tmp").empty());
}

// Two picture threads at once each read the answer for their own picture.
TEST_F(PhotoInfo, TwoThreadsAtOnceEachGetTheirOwnPicturesLines) {
  RMkelvaroGui& gui = Started();
  constexpr int kRounds = 4;
  std::vector<std::string> wrong[2];
  auto ask = [&](int which) {
    const Picture& p = kPictures[which];
    const std::string path = "/USB/Pictures/" + p.name;
    for (int i = 0; i < kRounds; ++i) {
      exif::Items items;
      gui.p_PhotoExifItems(path.c_str(), &items);
      const std::string expected = p.name + ", " + p.line1 + ", ";
      if (std::string(items.text[0]).rfind(expected, 0) != 0 || p.line2 != items.text[1])
        wrong[which].push_back(std::string(items.text[0]) + " | " + items.text[1]);
    }
  };
  testing::internal::CaptureStdout();
  std::thread first(ask, 0), second(ask, 1);
  first.join();
  second.join();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(wrong[0].empty()) << wrong[0].front();
  EXPECT_TRUE(wrong[1].empty()) << wrong[1].front();
  EXPECT_TRUE(Found("PWNED").empty());
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_TRUE(Found("exif.", "/tmp").empty());
}

// A script that fails leaves the lines empty at once; other pictures and
// unknown server items take the plain table.
TEST_F(PhotoInfo, FailingScriptPlainPicturesAndUnknownServerItems) {
  tree_.Write("/tmp/firmware-fail/exif.sh", "3\n");
  const std::string longName(90, 'n');
  tree_.Write("/USB/Pictures/" + longName + ".png", "x");
  tree_.Write("/USB/Pictures/small.png", std::string(2048, 'x'));
  RMkelvaroGui& gui = Started();
  struct Case {
    std::string path;
    GuiFixedTextTable table;
    std::string item0;
  } cases[] = {
      {"/USB/Pictures/b.jpeg", FIXED_PHOTO_INFO_TABLE, "b.jpeg, , "},
      {"/USB/Pictures/small.png", FIXED_PHOTO_INFO_TABLE_S, "small.png, 2.0 KB"},
      // Cut to 80: 77 characters and "..".
      {"/USB/Pictures/" + longName + ".png", FIXED_PHOTO_INFO_TABLE_S, std::string(77, 'n') + "..,"},
      {"/USB/Pictures/missing.gif", FIXED_PHOTO_INFO_TABLE_S, "missing.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RMstatus drawn = RM_ERROR;
    Quiet([&] { drawn = gui.p_DisplayPhotoFileInfo(c.path.c_str(), 1); });
    EXPECT_EQ(drawn, RM_OK);
    const std::vector<std::string> items = Items(gui, c.table);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].substr(0, c.item0.size()), c.item0);
    if (c.table == FIXED_PHOTO_INFO_TABLE) {
      EXPECT_EQ(items[1], "");
      EXPECT_EQ(items[2], "");
    }
  }
  // The server mode finds the picture by its address among the listed ones.
  Quiet([&] { gui.SetPlayerMode(KELVARO_MODE_FILES); });
  RMstatus drawn = RM_OK;
  const std::string out = Quiet([&] { drawn = gui.p_DisplayPhotoFileInfo("http://198.18.0.1/a.jpg", 1); });
  EXPECT_EQ(drawn, RM_ERROR);
  EXPECT_NE(out.find("p_DisplayPhotoFileInfo_noexif2() failed to find (http://198.18.0.1/a.jpg)\n"), std::string::npos)
      << out;
  // Without a play list the command's variant has no picture.
  EXPECT_EQ(gui.p_DisplayPhotoFileInfo(0x800u), RM_ERROR);
}

TEST(PhotoInfoNames, JpegByTheTextAfterTheLastDot) {
  const struct {
    const char* path;
    RMuint8 jpeg;
  } cases[] = {
      {"/a/b.jpg", 1},   {"/a/b.JPEG", 1}, {"/a/b.Jpg.png", 0}, {"/a/b.xjpgx", 1},
      {"/a/noext", 0},   {nullptr, 0},     {"/a.jpg/b", 1},     {"/a/b.jpe", 0},
  };
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.p_detect_jpeg(c.path), c.jpeg) << (c.path ? c.path : "(null)");
    testing::internal::GetCapturedStdout();
  }
}

// The answer file's lines into items: line ends removed, long lines cut,
// the rest of a line beyond its room dropped without reaching the next.
TEST(ExifLines, LinesIntoItemsCutToTheirWidths) {
  const std::string longLine(5000, 'L');
  const std::string name60(60, 'm');
  const struct Case {
    std::string file;
    std::string name, size;
    std::string items[3];
  } cases[] = {
      {"d\r\nc\nx\n", "p.jpg", "1.0 KB", {"p.jpg, d, 1.0 KB", "c", "x"}},
      {"d\n", "p.jpg", "", {"p.jpg, d", "", ""}},
      {"", "p.jpg", "", {"p.jpg, ", "", ""}},
      {longLine + "\nsecond\nthird\nfourth\n", "p.jpg", "", {"p.jpg, " + std::string(45, 'L') + "..", "second", "third"}},
      {"d\n" + longLine + "\n" + longLine, name60, "", {std::string(37, 'm') + ".., d", std::string(52, 'L') + "..",
                                                       std::string(52, 'L') + ".."}},
      {std::string("a\0b\nc\n", 6), "p.jpg", "", {"p.jpg, a", "c", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 20));
    std::FILE* in = fmemopen(const_cast<char*>(c.file.data()), c.file.size(), "r");
    if (c.file.empty()) in = std::fopen("/dev/null", "r");
    ASSERT_NE(in, nullptr);
    exif::Lines lines;
    exif::ReadLines(in, &lines);
    std::fclose(in);
    exif::Items items;
    exif::Compose(c.name.c_str(), lines, c.size.c_str(), &items);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items.text[i], c.items[i]) << i;
  }
}

}  // namespace
