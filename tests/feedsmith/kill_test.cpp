// feedsmith killed at random moments while it fills a folder: every entry
// file it leaves is a whole one of the last run or of the run before, and
// the temporary files of killed runs go with the next run.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "feedsmith_harness.h"
#include "kill_loop.h"

namespace {

constexpr int kRecords = 40;
constexpr unsigned kSeed = 20261224;

std::string Title(int r) { return "Clip " + std::to_string(r); }

// Two versions of the favourites; long descriptions make each write take
// a while.
std::string Description(int version, int r) {
  return std::string(900, static_cast<char>('a' + version)) + " " + std::to_string(r);
}

std::string Favourites(int version) {
  std::string list;
  for (int r = 0; r < kRecords; ++r) list += Record(Title(r), Description(version, r), "id" + std::to_string(r));
  return list;
}

// Either version's whole entry for each title.
std::map<std::string, std::pair<std::string, std::string>> WholeEntries() {
  std::map<std::string, std::pair<std::string, std::string>> m;
  for (int r = 0; r < kRecords; ++r) {
    const std::string id = "id" + std::to_string(r);
    m["my_favorites/" + Title(r)] = {Entry(Title(r), Description(0, r), id), Entry(Title(r), Description(1, r), id)};
  }
  return m;
}

// The fault in the favourites folder, "" when every file is whole.
std::string Fault(const TreeMap& tree, int* temps) {
  static const auto whole = WholeEntries();
  for (const auto& [rel, content] : tree) {
    if (rel.rfind("my_favorites/", 0) != 0) continue;
    const std::string name = rel.substr(rel.find('/') + 1);
    if (name[0] == '.') {  // hidden names are not the program's entries
      if (kv::IsReplaceTemp(name.c_str())) ++*temps;
      continue;
    }
    auto it = whole.find(rel);
    if (it == whole.end()) return "unexpected " + rel;
    if (content != it->second.first && content != it->second.second) {
      return rel + " is cut (" + std::to_string(content.size()) + " bytes)";
    }
  }
  return "";
}

TEST(FeedsmithKillTest, EntriesAreWholeAfterAKillAtAnyMoment) {
  FeedTree tree;
  kvtest::KillLoop loop;
  loop.seed = kSeed;
  loop.options.stdoutPath = "/fs.out";
  loop.options.stderrPath = "/fs.err";
  loop.argv = [&](int i) {
    kvtest::WriteFile(tree / "etc/yt_fav", Favourites(i < 0 ? 0 : i % 2));
    return tree.Argv({"0", "11"});
  };
  int temps = 0;
  loop.check = [&](int) { return Fault(tree.YouTube(), &temps); };
  EXPECT_EQ(loop.Run(), "");
  EXPECT_GT(loop.killed, loop.runs / 4) << "the kills fell after the runs";

  // A whole run: every entry of its version, no temporary file left.
  kvtest::WriteFile(tree / "etc/yt_fav", Favourites(0));
  ASSERT_TRUE(tree.Run({"0", "11"}).status.Ok());
  const TreeMap after = tree.YouTube();
  int left = 0;
  EXPECT_EQ(Fault(after, &left), "");
  EXPECT_EQ(left, 0) << "temporary files of killed runs stay";
  for (int r = 0; r < kRecords; ++r) {
    EXPECT_EQ(after.at("my_favorites/" + Title(r)), Entry(Title(r), Description(0, r), "id" + std::to_string(r)));
  }
  std::printf("%d runs killed, %d ended, %d temporary files seen\n", loop.killed, loop.finished, temps);
}

}  // namespace
