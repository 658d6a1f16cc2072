// The list converter on hostile lists, in process: a list from memory into
// a folder of a temporary tree.
#include "feedsmith/list_converter.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <string>

#include "feedsmith/feed_folders.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Everything one conversion can show: its return value, the text it printed and the folder
// afterwards, so that a case can compare all three.
struct Converted {
  int status;
  std::string out;
  std::map<std::string, std::string> files;  // name -> contents
};

class ListConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "YouTube/t"); }

  Converted Convert(const std::string& list) {
    Converted c;
    // The stream is opened for reading only, so the cast lets nothing write into the caller's
    // string.
    FILE* f = fmemopen(const_cast<char*>(list.data()), list.size(), "r");
    // A zero-length memory stream may be refused, so an empty list is read from /dev/null, which
    // is at its end at once.
    if (list.empty()) f = fopen("/dev/null", "r");
    EXPECT_NE(f, nullptr);
    FeedFolder folder = open_feed_folder("t");
    ::testing::internal::CaptureStdout();
    c.status = convert_list(f, folder, kListPath, "convert_list_to_file_user");
    fflush(stdout);
    c.out = ::testing::internal::GetCapturedStdout();
    fclose(f);
    // Takes in whatever lies in the folder, hidden names included, so a file left over by the
    // conversion makes the comparison fail.
    for (const auto& e : fs::directory_iterator(root_ / "YouTube/t")) {
      c.files[e.path().filename()] = kvtest::ReadFile(e.path());
    }
    return c;
  }

  // Must stay above env_, whose initialiser uses its path; members are set up in the order they
  // are declared.
  kvtest::TempDir root_{"kv-fslist"};
  kvtest::ScopedEnv env_{"DEVICE_ROOT", root_.path()};
};

// Title, user and description bring their own line ends, so a case can pass CRLF or none. A
// description without a final line end would run into the closing marker.
std::string Rec(const std::string& title, const std::string& desc = "d\n", const std::string& user = "user\n") {
  return "#####START#####\n" + title + user + "60\n1\n3.00\nCat\nurl\nthumb\n*****DESC*****\n" + desc +
         "*****DESC*****\n";
}
// The entry expected for a record: the fields keep their line ends, the markers are gone and the
// description lines are joined. "x\ny\n" in the list therefore needs "xy" here.
std::string Entry(const std::string& title, const std::string& desc = "d", const std::string& user = "user\n") {
  return title + user + "60\n1\n3.00\nCat\nurl\nthumb\n" + desc + "\n";
}

// First of the two lines printed for a damaged list. The second differs by case: the number of
// lines read, the first ten characters of the start line and of the title, and the status. "Title
// that is long" shows as "Title that".
const char kBad[] = "convert_list_to_file_user() : (/tmp/.yt_list) file is bad\n";

// A record opens with ten lines, from the start marker to the first description marker. Status 1
// means the list ended within them, 2 a wrong first line, 3 a wrong tenth line and 4 a missing
// closing marker. Records before the damage stay written in all of these cases.
TEST_F(ListConverterTest, HostileListsGiveClearResults) {
  const std::string longTitle(5000, 'T');
  // A line keeps 1023 bytes and gets its line end back, while the file name made from it stops at
  // 128. The joined description has the same limit: 1000 + 23 bytes fit, but 600 + 600 do not, so
  // the second line is dropped whole, and so is the short one after it.
  const std::string cutTitle(1023, 'T');
  struct Case {
    const char* name;
    std::string list;
    int status;
    std::map<std::string, std::string> files;
    std::string out;
  } cases[] = {
      {"empty list", "", 0, {}, ""},
      {"two records", Rec("One\n") + Rec("Two\n", "x\ny\n"), 0,
       {{"One", Entry("One\n")}, {"Two", Entry("Two\n", "xy")}}, ""},
      {"long title is cut, fields do not shift", Rec(longTitle + "\n"), 0,
       {{std::string(128, 'T'), Entry(cutTitle + "\n")}}, ""},
      {"long field is cut, the rest of it skipped",
       Rec("F\n", "d\n", std::string(1023, 'u') + "#####START#####\n"), 0,
       {{"F", Entry("F\n", "d", std::string(1023, 'u') + "\n")}}, ""},
      {"long description line cannot end the record early",
       Rec("D\n", std::string(1023, 'd') + "*****DESC*****\n") + Rec("Next\n"), 0,
       {{"D", Entry("D\n", std::string(1023, 'd'))}, {"Next", Entry("Next\n")}}, ""},
      {"missing closing line", Rec("Kept\n") + "#####START#####\nLost\nu\n1\n1\n1\nc\nurl\nthumb\n*****DESC*****\nd\n",
       4, {{"Kept", Entry("Kept\n")}},
       std::string(kBad) + "convert_list_to_file_user() : read (10)(#####START)(Lost)(status=4) \n"},
      {"start line with a suffix", "#####START#####junk\nSuffixed\nu\n1\n1\n1\nc\nurl\nthumb\n*****DESC*****\n*****DESC*****",
       0, {{"Suffixed", "Suffixed\nu\n1\n1\n1\nc\nurl\nthumb\n\n"}}, ""},
      {"no start line", "#####STAR\nX\nu\n1\n1\n1\nc\nurl\nthumb\n*****DESC*****\n*****DESC*****\n", 2, {},
       std::string(kBad) + "convert_list_to_file_user() : read (10)(#####STAR)(X)(status=2) \n"},
      {"nine fields", "#####START#####\nNine\nu\n1\n1\n1\nc\nurl\nthumb\nextra\n*****DESC*****\n", 3, {},
       std::string(kBad) + "convert_list_to_file_user() : read (10)(#####START)(Nine)(status=3) \n"},
      {"short record after a good one: no stale title", Rec("First title\n") + "#####START#####\n", 1,
       {{"First title", Entry("First title\n")}},
       std::string(kBad) + "convert_list_to_file_user() : read (1)(#####START)()(status=1) \n"},
      {"three lines", "#####START#####\nTitle that is long\nuser\n", 1, {},
       std::string(kBad) + "convert_list_to_file_user() : read (3)(#####START)(Title that)(status=1) \n"},
      {"CRLF lines", "#####START#####\r\nCR title\r\nu\r\n1\r\n1\r\n1\r\nc\r\nurl\r\nthumb\r\n*****DESC*****\r\n"
                     "line one\r\nline two\r\n*****DESC*****\r\n",
       0, {{"CR title", "CR title\r\nu\r\n1\r\n1\r\n1\r\nc\r\nurl\r\nthumb\r\nline oneline two\n"}}, ""},
      {"no final line end", Rec("Last\n").substr(0, Rec("Last\n").size() - 1), 0, {{"Last", Entry("Last\n")}}, ""},
      {"NUL and control bytes in the title", Rec(std::string("ab\0cd\n", 6)) + Rec("x\x01y\x7f\n"), 0,
       {{"ab", Entry(std::string("ab\0cd\n", 6))}, {"x_y_", Entry("x\x01y\x7f\n")}}, ""},
      {"description over the limit, then a short line",
       Rec("Cut\n", std::string(600, 'a') + "\n" + std::string(600, 'b') + "\nshort\n"), 0,
       {{"Cut", Entry("Cut\n", std::string(600, 'a'))}}, ""},
      {"description of exactly the limit",
       Rec("Full\n", std::string(1000, 'a') + "\n" + std::string(23, 'b') + "\n"), 0,
       {{"Full", Entry("Full\n", std::string(1000, 'a') + std::string(23, 'b'))}}, ""},
      {"duplicate titles: the later one wins", Rec("Same\n", "first\n") + Rec("Same\n", "second\n"), 0,
       {{"Same", Entry("Same\n", "second")}}, ""},
      {"title that is only a line end", Rec("\n") + Rec("After\n"), 0, {{"After", Entry("After\n")}},
       "create_one_file(): create (/YouTube/t/) file error\n"},
      {"200-byte title", Rec(std::string(200, 'z') + "\n"), 0,
       {{std::string(128, 'z'), Entry(std::string(200, 'z') + "\n")}}, ""},
      {"the dotted title", Rec(".hidden/clip?*\n"), 0, {{"_hidden_clip__", Entry(".hidden/clip?*\n")}}, ""},
      {"dot titles stay inside the folder", Rec(".\n") + Rec("..\n"), 0,
       {{"_", Entry(".\n")}, {"_.", Entry("..\n")}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is compared as a whole, so entries of the case before must go first.
    for (const auto& e : fs::directory_iterator(root_ / "YouTube/t")) fs::remove_all(e.path());
    Converted got = Convert(c.list);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.files, c.files);
  }
}

// Status 0 although nothing was written: the status tells whether the list was well formed, and
// each failed entry is reported by a line of its own. The folder must not be created along the
// way.
TEST_F(ListConverterTest, MissingFolderGivesACreateErrorPerRecord) {
  const std::string list = Rec("A\n") + Rec("B\n");
  FILE* in = fmemopen(const_cast<char*>(list.data()), list.size(), "r");
  FeedFolder folder = open_feed_folder("missing/deeper");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(convert_list(in, folder, kListPath, "convert_list_to_file_user"), 0);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "create_one_file(): create (/YouTube/missing/deeper/A) file error\n"
            "create_one_file(): create (/YouTube/missing/deeper/B) file error\n");
  fclose(in);
  EXPECT_FALSE(kvtest::Exists(root_ / "YouTube/missing"));
}

TEST_F(ListConverterTest, EntryNamesThatAreLinksOrFoldersAreNotFollowed) {
  fs::create_directories(root_ / "outside");
  // The link's target does not exist, so following the link would create it, which the check on
  // the victim file would show.
  fs::create_symlink(root_ / "outside/victim", root_ / "YouTube/t/Linked");
  fs::create_directories(root_ / "YouTube/t/Folder");
  Converted got = Convert(Rec("Linked\n") + Rec("Folder\n") + Rec("Fine\n"));
  EXPECT_EQ(got.out,
            "create_one_file(): create (/YouTube/t/Linked) file error\n"
            "create_one_file(): create (/YouTube/t/Folder) file error\n");
  EXPECT_FALSE(kvtest::Exists(root_ / "outside/victim"));
  // The two failed entries before it do not end the conversion.
  EXPECT_EQ(got.files.count("Fine"), 1u);
}

}  // namespace
