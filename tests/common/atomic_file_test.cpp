// Files replaced in one step: what the name may be before, and the
// temporary files of killed writers.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/fd.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The folder's names other than "." and "..", sorted.
std::string Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

TEST(ReplaceFile, ReplacesAFileOrNothingAndRefusesLinksAndFolders) {
  struct Case {
    const char* before;  // what "name" is first
    bool replaced;
    int error;
  };
  const Case cases[] = {{"none", true, 0}, {"file", true, 0}, {"link", false, ELOOP}, {"folder", false, EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    kvtest::TempDir dir("kv-replace");
    const std::string name = dir / "name";
    kvtest::WriteFile(dir / "target", "outside\n");
    const std::string before = c.before;
    if (before == "file") kvtest::WriteFile(name, "old contents, longer than the new\n");
    if (before == "link") fs::create_symlink(dir / "target", name);
    if (before == "folder") fs::create_directory(name);
    kv::UniqueFd fd(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    errno = 0;
    EXPECT_EQ(kv::ReplaceFileAt(fd.Get(), "name", "new\n", 0640), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(kvtest::ReadFile(name), "new\n");
      struct stat st;
      ASSERT_EQ(stat(name.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777 & ~0640u, 0u);
    } else {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(kvtest::ReadFile(dir / "target"), "outside\n");
    EXPECT_EQ(Names(dir.path()), "name target ") << "no temporary file stays";
  }
}

// A sweep removes the temporary files of gone writers; at start-up also
// those named after this process, an earlier run's with the same pid. A
// live writer's stay, and so do names that are not ours.
TEST(ReplaceFile, OnlyTheTemporaryFilesOfGoneWritersAreRemoved) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  pid_t live = fork();
  if (live == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(live, 0);
  const std::string own = ".kvtmp." + std::to_string(getpid()) + ".3";
  const std::string others = ".kvtmp." + std::to_string(live) + ".1";
  const std::string stale = ".kvtmp." + std::to_string(gone) + ".0";
  for (const bool atStart : {false, true}) {
    SCOPED_TRACE(atStart ? "at start-up" : "while running");
    kvtest::TempDir dir("kv-replace");
    for (const std::string& n : {own, others, stale, std::string(".kvtmp.x.1"), std::string("kvtmp.1.1"),
                                 std::string(".keep")}) {
      kvtest::WriteFile(dir / n, "x");
    }
    EXPECT_TRUE(kv::IsReplaceTemp(own.c_str()));
    EXPECT_FALSE(kv::IsReplaceTemp(".kvtmp.x.1"));
    if (atStart) {
      kv::RemoveStaleReplaceTempsAtStart(dir.path());
    } else {
      kv::UniqueFd fd(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      kv::RemoveStaleReplaceTemps(fd.Get());
    }
    std::set<std::string> left = {".keep", others, ".kvtmp.x.1", "kvtmp.1.1"};
    if (!atStart) left.insert(own);
    std::string expected;
    for (const std::string& n : left) expected += n + " ";
    EXPECT_EQ(Names(dir.path()), expected);
  }
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
}

}  // namespace
