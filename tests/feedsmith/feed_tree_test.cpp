// Each feed kind against its fixture: the base tree (dot entries, links to
// a sentinel folder outside the tree, a stale list), prepared script lists,
// and the hand-written tree, output and script arguments it must give.
#include <gtest/gtest.h>

#include <string>

#include "feedsmith_harness.h"

namespace {

class FeedTreeCase : public ::testing::TestWithParam<const char*> {};

TEST_P(FeedTreeCase, MatchesItsExpectedTree) {
  const std::string dir = FeedTree::Fixtures() + "/cases/" + GetParam();
  FeedTree tree;
  if (fs::exists(dir + "/lists")) {
    for (const auto& e : fs::directory_iterator(dir + "/lists")) {
      tree.Prepare(e.path().filename(), kvtest::ReadFile(e.path()));
    }
  }
  kv::RunResult r = tree.Run(kvtest::Lines(kvtest::ReadFile(dir + "/args")));
  const std::string status = kvtest::ReadFile(dir + "/status");
  ASSERT_EQ(r.status.kind, kv::ExitStatus::Kind::Exited) << r.status.Describe() << tree.Err();
  EXPECT_EQ(r.status.code, status.empty() ? 0 : std::stoi(status));
  EXPECT_EQ(tree.Out(), kvtest::ReadFile(dir + "/stdout"));
  EXPECT_EQ(tree.ArgvLog(), kvtest::ReadFile(dir + "/argv"));
  const TreeMap want = fs::exists(dir + "/expected") ? Snapshot(dir + "/expected/YouTube") : FeedTree::Base();
  const TreeMap got = tree.YouTube();
  EXPECT_TRUE(want == got) << DescribeDiff(want, got);
  EXPECT_TRUE(tree.SentinelIntact());
  EXPECT_EQ(tree.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FeedTreeCase,
                         ::testing::Values("standard_region", "region0_feed3", "region30_feed1", "one_user",
                                           "all_users", "search", "favorites", "url_path", "unknown_feed",
                                           "usage_none", "usage_one", "usage_search", "usage_url"));

}  // namespace
