// The four sorted listings against coreutils run on the same folder: names
// that a shell or an option parser would take for something else, newlines,
// UTF-8, the longest names, hidden names, numbers of every shape, and
// modification times equal, distinct, before 1970 and after 2038.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "common/process_runner.h"

using namespace guitest;

namespace {

// stat of this build (64-bit times on 32-bit targets too): the C++ library's
// own stat may refuse a date past 2038 there.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using Names = std::vector<std::string>;

const Names kHostile = {
    "-rf", "$(touch PWNED)", "`touch PWNED`", "a;b", "it's", "say \"hi\"", "new\nline", "\n7 lead",
    "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9.mkv", "\xE6\x97\xA5\xE6\x9C\xAC.avi", std::string(255, 'x'),
    std::string(254, 'y') + "z", "-5z", " 3sp", "\t2tab", "1,5", "1.5.avi", "1.50.avi", "10", "9", "09", "-0",
    "-.5", "0.05x", "0.5", "-1.5", "-10", "B", "b", "A", "a", "_u", "~t", "Dir 3", "3 Dir", "007", "7"};
const Names kHidden = {".hidden", "..dots", ".5"};

// Cycled over the names: equal times, distinct ones, fractions, before 1970
// and after 2038.
const char* const kStamps[] = {"@1600000000", "@1600000000", "@-31536000", "@4102444800", "@1600000000.5",
                               "@1700000000", "@1", "@-1", "@1600000000", "@4102444800"};

class SortOracle : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    const char* old = std::getenv("LC_ALL");
    hadLcAll_ = old != nullptr;
    if (old) oldLcAll_ = old;
    ::setenv("LC_ALL", "C", 1);  // the children's locale
    Folder("/tmp");
  }
  void TearDown() override {
    if (hadLcAll_) {
      ::setenv("LC_ALL", oldLcAll_.c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
    BrowseTest::TearDown();
  }

  // A folder of the names, folders every seventh, times from the stamps
  // (all one time when `oneTime`).
  void MakeTree(const std::string& folder, bool oneTime) {
    Folder(folder);
    Names all = kHostile;
    all.insert(all.end(), kHidden.begin(), kHidden.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string host = tree.Host(folder + "/" + all[i]);
      if (i % 7 == 3) {
        std::filesystem::create_directory(host);
      } else {
        std::ofstream(host).put('x');
      }
      const char* stamp = oneTime ? "@1600000000" : kStamps[i % std::size(kStamps)];
      const kv::RunResult r = kv::Run({"touch", "-h", "-d", stamp, host});
      ASSERT_TRUE(r.status.Ok()) << r.status.Describe() << " " << host;
    }
  }

  // The names one NUL-terminated listing of coreutils gives.
  Names Oracle(const std::string& folder, RMuint32 mode) {
    std::vector<std::string> ls = {"ls", "-1", "--zero"};
    if (mode >= 3) ls.push_back("-t");
    if (mode == 3) ls.push_back("-r");
    ls.push_back(tree.Host(folder));
    kv::RunOptions lsOut;
    lsOut.stdoutPath = "/tmp/oracle.ls";
    EXPECT_TRUE(kv::Run(ls, lsOut).status.Ok());
    std::string from = lsOut.stdoutPath;
    if (mode <= 2) {
      std::vector<std::string> sort = {"sort", "-z", "-n", "-f"};
      if (mode == 2) sort.push_back("-r");
      kv::RunOptions sortIo;
      sortIo.stdinPath = from;
      sortIo.stdoutPath = "/tmp/oracle.sorted";
      EXPECT_TRUE(kv::Run(sort, sortIo).status.Ok());
      from = sortIo.stdoutPath;
    }
    const std::string all = ReadFile(tree.Host(from));
    Names names;
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\0', at);
      names.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return names;
  }

  // Every file named PWNED under a folder.
  static long Pwned(const std::string& host) {
    long n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(host))
      n += e.path().filename() == "PWNED";
    return n;
  }

  bool hadLcAll_ = false;
  std::string oldLcAll_;
};

TEST_F(SortOracle, EveryModeListsWhatCoreutilsListsOnHostileTrees) {
  struct Tree {
    const char* name;  // under /SATA
    bool oneTime;
  };
  const Tree trees[] = {{"mixed $(touch PWNED);`touch PWNED`", false}, {"-rf same time", true}};
  for (const Tree& t : trees) {
    const std::string folder = std::string("/SATA/") + t.name;
    MakeTree(folder, t.oneTime);
    for (RMuint32 mode = 1; mode <= 4; ++mode) {
      SCOPED_TRACE(std::string(t.name) + " mode " + std::to_string(mode));
      host.sortMode = mode;
      ASSERT_EQ(Quiet([&] { return nav->InitIsoReading("/SATA", 0, GUI_FILE_ANY); }), RM_OK);
      ASSERT_EQ(Quiet([&] { return nav->InitIsoReading(t.name, 0, GUI_FILE_ANY); }), RM_OK);
      const Names expected = Oracle(folder, mode);
      ASSERT_EQ(expected.size(), kHostile.size());  // the listing omits the hidden names
      EXPECT_EQ(EntryNames(), expected);
      // Folders are known from the same read.
      for (RMuint32 i = 0; i < nav->m_isoData.numItems; ++i) {
        const typeIsoFile& e = nav->m_isoData.entries[i];
        EXPECT_EQ(e.isDir != 0, IsFolder(tree.Host(folder + "/" + e.name))) << e.name;
      }
    }
  }
  // No name ever reached a shell.
  EXPECT_EQ(Pwned(tree.Root()), 0);
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

}  // namespace
