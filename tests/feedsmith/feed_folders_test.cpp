// The "/YouTube" tree: folders named on the command line, clearing and
// removal that never leave the tree.
#include "feedsmith/feed_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "feedsmith/command_line.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh tree with links leading out to a sentinel folder. Code that follows a
// link would change or delete the file there.
class FeedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "YouTube/standard/JP_today");
    fs::create_directories(root_ / "sentinel");
    kvtest::WriteFile(root_ / "sentinel/keep.txt", "sentinel\n");
    // One link is absolute and one relative, so both ways out are covered. The relative target
    // resolves from the YouTube folder, to the same sentinel.
    fs::create_directory_symlink(root_ / "sentinel", root_ / "YouTube/standard/evil");
    fs::create_directory_symlink("../sentinel", root_ / "YouTube/relative_evil");
  }
  bool SentinelIntact() { return kvtest::ReadFile(root_ / "sentinel/keep.txt") == "sentinel\n"; }

  // Must stay declared before env_, whose initialiser reads its path.
  kvtest::TempDir root_{"kv-fsdir"};
  kvtest::ScopedEnv env_{"DEVICE_ROOT", root_.path()};
};

TEST_F(FeedFoldersTest, OnlyFoldersStrictlyBelowTheTreeWithoutLinksAreTargets) {
  // Repeated and trailing slashes are normalised away, and folders that do not exist yet are
  // accepted. A "." or ".." component is refused even where the path would stay inside, and so is
  // any path through a link.
  struct Case {
    const char* folder;
    bool ok;
    const char* rel;
  } cases[] = {
      {"/YouTube/standard/JP_today", true, "standard/JP_today"},
      {"/YouTube//standard/JP_today/", true, "standard/JP_today"},
      {"/YouTube/standard/not_yet", true, "standard/not_yet"},
      {"/YouTube/missing/deeper", true, "missing/deeper"},
      {"/YouTube", false, ""},
      {"/YouTube/", false, ""},
      {"/", false, ""},
      {"", false, ""},
      {"/etc", false, ""},
      {"/YouTube/../etc", false, ""},
      {"/YouTube/standard/../../etc", false, ""},
      {"/YouTube/./standard", false, ""},
      {"YouTube/standard", false, ""},
      {"relative", false, ""},
      {"/YouTubeX/standard", false, ""},
      {"/YouTube/standard/evil", false, ""},
      {"/YouTube/standard/evil/inner", false, ""},
      {"/YouTube/relative_evil", false, ""},
  };
  for (const auto& c : cases) {
    std::string rel = "unset";
    EXPECT_EQ(folder_below_tree(c.folder, &rel), c.ok) << c.folder;
    // What a refused folder leaves in rel is not checked, so callers should not count on it.
    if (c.ok) {
      EXPECT_EQ(rel, c.rel) << c.folder;
    }
  }
  EXPECT_FALSE(folder_below_tree(nullptr, nullptr));
}

TEST_F(FeedFoldersTest, ClearingKeepsDotEntriesAndRemovesLinksAsLinks) {
  const std::string t = root_ / "YouTube/standard/JP_today";
  kvtest::WriteFile(t + "/.keep", "");
  kvtest::WriteFile(t + "/.dotdir/x", "kept\n");
  kvtest::WriteFile(t + "/old", "stale\n");
  kvtest::WriteFile(t + "/dir/deeper/file", "stale\n");
  // This link lies two levels down, so the recursive part of the clearing meets it as well.
  // Following it would delete keep.txt.
  fs::create_directory_symlink(root_ / "sentinel", t + "/dir/deeper/up");
  fs::create_directory_symlink(root_ / "sentinel", t + "/link");
  fs::create_symlink(root_ / "sentinel/keep.txt", t + "/filelink");
  FeedFolder f = open_feed_folder("standard/JP_today");
  ASSERT_TRUE(f.fd);
  clear_folder(f);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(t)) left.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".dotdir", ".keep"}));
  EXPECT_EQ(kvtest::ReadFile(t + "/.dotdir/x"), "kept\n");
  EXPECT_TRUE(SentinelIntact());
}

TEST_F(FeedFoldersTest, FoldersAreReachedWithoutLinksButTheRootMayBeOne) {
  EXPECT_FALSE(open_feed_folder("standard/evil").fd);
  EXPECT_FALSE(open_feed_folder("relative_evil").fd);
  EXPECT_FALSE(open_feed_folder("missing").fd);
  // The folder could not be opened, so both calls must do nothing. keep.txt exists behind the link
  // and would vanish if either one followed it.
  FeedFolder evil = open_feed_folder("standard/evil");
  clear_folder(evil);
  remove_entry(evil, "keep.txt");
  EXPECT_TRUE(SentinelIntact());
  // A named entry that is a link goes as the link.
  FeedFolder standard = open_feed_folder("standard");
  remove_entry(standard, "evil");
  EXPECT_FALSE(kvtest::Exists(root_ / "YouTube/standard/evil"));
  EXPECT_TRUE(SentinelIntact());
  // Names that are not one component are never used.
  for (const char* name : {"", ".", "..", "../sentinel", "a/b"}) {
    EXPECT_FALSE(usable_component(name)) << name;
    // Neither call may act on such a name: "." would hit the folder itself, and "../sentinel"
    // would climb out of it.
    remove_entry(standard, name);
    EXPECT_FALSE(make_folder(standard, name)) << name;
  }
  // A leading dash is an ordinary file name character here, not an option.
  EXPECT_TRUE(usable_component("-x"));
  EXPECT_TRUE(kvtest::Exists(root_ / "YouTube/standard/JP_today"));
  EXPECT_TRUE(SentinelIntact());
  // The tree's root itself may be a link (the device mounts it elsewhere).
  fs::rename(root_ / "YouTube", root_ / "real_tree");
  fs::create_directory_symlink(root_ / "real_tree", root_ / "YouTube");
  // The same relative path must still open when the root is a link; the ban on links applies only
  // to the components below it.
  FeedFolder moved = open_feed_folder("standard/JP_today");
  EXPECT_TRUE(moved.fd);
}

// Leading digits count and the rest is ignored: "9x" gives 9, "region" gives 0. 2147483648 may fit
// a long but not an int, so the limit is that of int. A result of -1 can therefore mean either
// "-1" or out of range.
TEST(FeedNumbersTest, NumbersFollowStrtolAndOutOfRangeIsMinusOne) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},   {"12", 12},   {"region", 0}, {"", 0},       {" 7", 7},  {"9x", 9},
      {"-1", -1}, {"-0", 0},    {"2147483647", 2147483647},   {"2147483648", -1},
      {"99999999999999999999", -1}, {"-99999999999999999999", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << c.text;
}

}  // namespace
