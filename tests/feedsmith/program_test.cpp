// The feedsmith program: outside text as arguments, failing and hanging
// scripts, links where work files belong, write failures, numbers out of
// range.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "feedsmith_harness.h"

namespace {

using Kind = kv::ExitStatus::Kind;

// The record a script call is expected to leave in the log. The count includes the script itself,
// and each argument carries its length, so a split or shortened one shows: {"a;b"} for u.py gives
// argc=2, the script line and "3:a;b".
std::string ArgRecord(const std::string& script, const std::vector<std::string>& args) {
  std::string r = "argc=" + std::to_string(args.size() + 1) + "\nscript:$ROOT/opt/youtube/" + script + "\n";
  for (const auto& a : args) r += std::to_string(a.size()) + ":" + a + "\n";
  return r;
}

// A shell that ran the embedded command would create the file in its working directory, so the
// tree, the test's own directory and /tmp are searched. Whole names are compared, so a folder
// called "$(touch pwned)" does not count.
bool NothingPwned(const FeedTree& tree) {
  for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
    if (e.path().filename() == "pwned") return false;
  }
  return !kvtest::Exists("pwned") && !kvtest::Exists("/tmp/pwned");
}

// User names are taken as they are or refused, not rewritten. One line end at the end is dropped,
// while one inside the name stays. Empty names, dot names and names with a slash are refused
// before a script starts, and the program still exits with 0.
TEST(FeedsmithProgramTest, UserNamesReachTheScriptAsOneArgumentOrAreRefused) {
  struct Case {
    std::string user;
    std::string folder;  // "" when refused
  } cases[] = {
      {"a;b", "a;b"},
      {"$(touch pwned)", "$(touch pwned)"},
      {"`touch pwned`", "`touch pwned`"},
      {"it's", "it's"},
      {"say \"hi\"", "say \"hi\""},
      {"-rf", "-rf"},
      {"two\nlines", "two\nlines"},
      {"line end\n", "line end"},
      {"..", ""},
      {".", ""},
      {"../../etc", ""},
      {"../x", ""},
      {"a/b", ""},
      {"", ""},
      {"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("user \"" + c.user + "\"");
    // A new tree for each name, so the output, the argument log and the folders belong to that
    // name alone.
    FeedTree tree;
    tree.Prepare("u.list", Record("Clip"));
    kv::RunResult r = tree.Run({"0", "9", c.user});
    EXPECT_EQ(r.status.code, 0);
    TreeMap want = FeedTree::Base();
    if (c.folder.empty()) {
      // The message shows the name after its final line end is dropped, so "\n" appears as empty
      // brackets.
      std::string shown = c.user;
      if (!shown.empty() && shown.back() == '\n') shown.pop_back();
      EXPECT_EQ(tree.Out(), "build_yt_feed_one_user(" + shown + ") is failed to make dir for user (" + shown + ")\n");
      EXPECT_EQ(tree.ArgvLog(), "");
    } else {
      EXPECT_EQ(tree.Out(), "");
      EXPECT_EQ(tree.ArgvLog(), ArgRecord("u.py", {c.folder}));
      // "d" stands for a folder in the tree map, while a file is given by its contents.
      want["users/" + c.folder] = "d";
      want["users/" + c.folder + "/Clip"] = Entry("Clip");
    }
    const TreeMap got = tree.YouTube();
    EXPECT_TRUE(want == got) << DescribeDiff(want, got);
    EXPECT_TRUE(tree.SentinelIntact());
    EXPECT_TRUE(NothingPwned(tree));
  }
}

// Unlike user names, search texts are rewritten: ".." becomes "_." and is then accepted. The
// cleaned text serves both as the script's argument and as the folder name, so 200 letters arrive
// as 128 in both places. Only a text that is empty after cleaning is refused.
TEST(FeedsmithProgramTest, SearchTextsAreCleanedIntoOneArgumentAndFolder) {
  struct Case {
    std::string text;
    std::string clean;  // "" when refused
  } cases[] = {
      {"a;b", "a;b"},
      {"$(touch pwned)", "_(touch pwned)"},
      {"`touch pwned`", "_touch pwned_"},
      {"it's", "it's"},
      {"\"quoted\"", "_quoted_"},
      {"..", "_."},
      {".", "_"},
      {"../../etc", "_._.._etc"},
      {"a/b", "a_b"},
      {"-cats", "-cats"},
      {"two\nlines", "two_lines"},
      {std::string(200, 's'), std::string(128, 's')},
      {"", ""},
      {"\n", ""},
      {"\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("search \"" + c.text + "\"");
    FeedTree tree;
    tree.Prepare("s.list", Record("Found"));
    kv::RunResult r = tree.Run({"0", "10", c.text, "25"});
    EXPECT_EQ(r.status.code, 0);
    TreeMap want = FeedTree::Base();
    if (c.clean.empty()) {
      EXPECT_EQ(tree.Out(), "build_yt_feed_search() is failed to make dir for searching ()\n");
      EXPECT_EQ(tree.ArgvLog(), "");
    } else {
      EXPECT_EQ(tree.Out(), "");
      // The second argument reaches the script unchanged next to the cleaned text.
      EXPECT_EQ(tree.ArgvLog(), ArgRecord("s.py", {c.clean, "25"}));
      want["search/" + c.clean] = "d";
      want["search/" + c.clean + "/Found"] = Entry("Found");
    }
    const TreeMap got = tree.YouTube();
    EXPECT_TRUE(want == got) << DescribeDiff(want, got);
    EXPECT_TRUE(NothingPwned(tree));
  }
}

TEST(FeedsmithProgramTest, EmptyUserLineIsRefusedAndTheOtherUsersAreKept) {
  FeedTree tree;
  kvtest::WriteFile(tree / "etc/yt_users", "alice\n\n..\nbob");
  // The numbered lists follow the script calls, not the lines of the user file. Refused names
  // start no script, so bob, on the fourth line, gets the second list.
  tree.Prepare("u-1.list", Record("A"));
  tree.Prepare("u-2.list", Record("B"));
  tree.Run({"0", "9"});
  EXPECT_EQ(tree.Out(),
            "build_yt_feed_one_user() is failed to make dir for user ()\n"
            "build_yt_feed_one_user(..) is failed to make dir for user (..)\n");
  EXPECT_EQ(tree.ArgvLog(), ArgRecord("u.py", {"alice"}) + ArgRecord("u.py", {"bob"}));
  TreeMap got = tree.YouTube();
  EXPECT_EQ(got["users/alice/A"], Entry("A"));
  EXPECT_EQ(got["users/bob/B"], Entry("B"));
  // The hidden file survives the clearing of the users folder.
  EXPECT_EQ(got.count("users/.keep"), 1u);
}

TEST(FeedsmithProgramTest, LongUserLinesAreCutAndTheirRestSkipped) {
  FeedTree tree;
  // 511 bytes are kept; longer than a file name, so that user fails alone.
  const std::string kept(511, 'u');
  // If the rest of the long line were read as a line of its own, "/../../etc" would bring a second
  // refusal into the output, which has to hold exactly one.
  kvtest::WriteFile(tree / "etc/yt_users", kept + "/../../etc\nnext\n");
  tree.Run({"0", "9"});
  EXPECT_EQ(tree.Out(), "build_yt_feed_one_user(" + kept + ") is failed to make dir for user (" + kept + ")\n");
  EXPECT_EQ(tree.ArgvLog(), ArgRecord("u.py", {"next"}));
  EXPECT_EQ(tree.YouTube().count("users/next"), 1u);
  EXPECT_TRUE(tree.SentinelIntact());
}

// The old users are cleared before the list is opened, so a missing list leaves the folder without
// them. The expected tree is the base tree less those entries.
TEST(FeedsmithProgramTest, MissingUserListStillClearsTheUsers) {
  FeedTree tree;
  fs::remove(tree / "etc/yt_users");
  tree.Run({"0", "9"});
  EXPECT_EQ(tree.Out(), "build_yt_feed_all_users():there is no (/etc/yt_users) file\n");
  TreeMap want = FeedTree::Base();
  // The loop header has no step because erase already returns the next iterator; stepping again
  // would skip an entry.
  for (auto it = want.begin(); it != want.end();) {
    const std::string& k = it->first;
    // The prefix match takes a user's folder together with what lies beneath it, while
    // "users/outside" is one entry and is compared exactly.
    const bool gone = k.rfind("users/alice", 0) == 0 || k.rfind("users/bob", 0) == 0 || k == "users/outside";
    it = gone ? want.erase(it) : std::next(it);
  }
  EXPECT_TRUE(want == tree.YouTube()) << DescribeDiff(want, tree.YouTube());
  EXPECT_TRUE(tree.SentinelIntact());
}

// A prefix test on the text would not be enough: "/YouTube/users/../../sentinel" begins correctly
// and still leaves the tree. Refused as well are /YouTube itself, a path with a "." part although
// it stays inside, and paths that lead through a link.
TEST(FeedsmithProgramTest, UrlTargetsOutsideTheTreeTouchNothing) {
  const char* folders[] = {"/",           "/etc",          "/YouTube",           "/YouTube/../etc",
                           "relative/x",  "/YouTube/./standard", "/YouTube/users/../../sentinel",
                           "/YouTube/standard/evil", "/YouTube/standard/evil/deeper", "/sentinel"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    FeedTree tree;
    // The link's target counts from the folder that holds the link, so from YouTube/standard two
    // steps up reach the sentinel folder at the top of the tree.
    fs::create_directory_symlink("../../sentinel", tree / "YouTube/standard/evil");
    kv::RunResult r = tree.Run({"region", "12", "/feeds/api/x", folder});
    EXPECT_EQ(r.status.code, 0);
    EXPECT_EQ(tree.Out(), std::string("build_yt_feed_url_path(") + folder + ") target folder is not under /YouTube\n");
    EXPECT_EQ(tree.ArgvLog(), "");
    TreeMap want = FeedTree::Base();
    // The link is added to the expected tree too: the refusal must leave it in place as well as
    // its target.
    want["standard/evil"] = "l:../../sentinel";
    EXPECT_TRUE(want == tree.YouTube()) << DescribeDiff(want, tree.YouTube());
    EXPECT_TRUE(tree.SentinelIntact());
  }
}

TEST(FeedsmithProgramTest, MissingUrlTargetIsNotCreated) {
  FeedTree tree;
  tree.Prepare("uri.list", Record("R"));
  tree.Run({"region", "12", "/feeds/api/x", "/YouTube/standard/missing"});
  // Two commands and two failed entries: the first failure does not keep the second round from
  // running.
  EXPECT_EQ(kvtest::CountLines(tree.Out(), "\t\ttempcmd: "), 2);
  EXPECT_EQ(kvtest::CountLines(tree.Out(), "create_one_file(): create (/YouTube/standard/missing/R)"), 2);
  EXPECT_FALSE(kvtest::Exists(tree / "YouTube/standard/missing"));
}

// The first argument is the region, the second the feed. A feed number that is negative or too
// large, such as 2147483648, one more than a 32-bit int holds, starts no script. A region out of
// range still runs the script, but its list is not turned into entries.
TEST(FeedsmithProgramTest, NumbersOutOfRangeClearNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string argv;
  } cases[] = {
      {{"0", "-1"}, "unknown feed!!\n", ""},
      {{"0", "2147483648"}, "unknown feed!!\n", ""},
      {{"0", "99999999999999999999"}, "unknown feed!!\n", ""},
      {{"-5", "0"}, "", ArgRecord("m.py", {"0"})},
      {{"99999999999999999999", "0"}, "", ArgRecord("m.py", {"0"})},
      {{"24", "0"}, "", ArgRecord("m.py", {"0"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    FeedTree tree;
    tree.Prepare("m.list", Record("Never"));
    EXPECT_EQ(tree.Run(c.args).status.code, 0);
    EXPECT_EQ(tree.Out(), c.out);
    EXPECT_EQ(tree.ArgvLog(), c.argv);
    // Holds for the cases whose script ran as well: neither the old entries are cleared nor is the
    // record "Never" written.
    EXPECT_TRUE(FeedTree::Base() == tree.YouTube());
  }
}

TEST(FeedsmithProgramTest, WithoutPythonTheFeedIsClearedAndTheNoticeShown) {
  FeedTree tree;
  // PATH with the emulator only.
  const std::string bin = tree / "emptybin";
  fs::create_directories(bin);
  // Under an emulator the program itself still has to start, so the prefix's command words are
  // linked into the new folder. Options and words with a slash need no lookup, and the first
  // folder that has the program is used.
  for (const auto& w : kvtest::EmulatorPrefix()) {
    if (w.find('/') != std::string::npos || w[0] == '-') continue;
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
      if (kvtest::Exists(std::string(dir) + "/" + w)) {
        fs::create_symlink(std::string(dir) + "/" + w, bin + "/" + w);
        break;
      }
    }
  }
  // Set after the links are made and just before the run, so that the run finds no Python.
  kvtest::ScopedEnv path("PATH", bin);
  kv::RunResult r = tree.Run({"0", "0"});
  EXPECT_EQ(r.status.code, 0);
  // The failed start leaves its error number in the error file, and the printed block repeats that
  // file's text.
  const std::string notice = "Execve failure " + std::to_string(ENOENT) + "\n";
  EXPECT_EQ(tree.Out(),
            "script (/opt/youtube/m.py) could not be run\n"
            "------------error message---------------\n" +
                notice + "----------------------------------------\n");
  EXPECT_EQ(kvtest::ReadFile(tree / "tmp/.yt_error"), notice);
  const TreeMap got = tree.YouTube();
  EXPECT_EQ(got.count("most_viewed/All/Old clip"), 0u);
  EXPECT_EQ(got.count("most_viewed/All/STALE"), 0u) << "no earlier list is converted";
  EXPECT_EQ(got.count("most_viewed/All/.state"), 1u);
  // The work list is emptied before the script is tried, so an earlier run's records cannot pass
  // for new ones.
  EXPECT_EQ(kvtest::ReadFile(tree / "tmp/.yt_list"), "");
}

// A script that fails does not cost the records it finished: the list is converted up to the
// damage. The output holds only the two lines about the list, and the script's own error text
// stays in the error file.
TEST(FeedsmithProgramTest, FailingScriptKeepsItsWholeRecordsAndItsErrors) {
  FeedTree tree;
  tree.Prepare("m.list", Record("Whole") + "#####START#####\nHalf\n");
  tree.Prepare("m.status", "1");
  tree.Prepare("m.stderr", "Traceback: site unreachable\n");
  tree.Run({"0", "0"});
  EXPECT_EQ(tree.Out(),
            "convert_list_to_file_user() : (/tmp/.yt_list) file is bad\n"
            "convert_list_to_file_user() : read (2)(#####START)(Half)(status=1) \n");
  EXPECT_EQ(tree.YouTube()["most_viewed/All/Whole"], Entry("Whole"));
  EXPECT_EQ(kvtest::ReadFile(tree / "tmp/.yt_error"), "Traceback: site unreachable\n");
}

TEST(FeedsmithProgramTest, HungScriptIsStoppedAfterTheScaledLimit) {
  FeedTree tree("0.01");  // 120 s nominal: 1.2 s
  tree.Prepare("m_r.list", Record("Before the hang") + "#####START#####\nCut off\n");
  // This file makes the script hang after it has written its list. Region 14 is the one that leads
  // to m_r.py and to the Japan folder.
  tree.Prepare("m_r.hang", "");
  const auto start = std::chrono::steady_clock::now();
  kv::RunResult r = tree.Run({"14", "0"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status.code, 0);
  // Never stopped before the limit; a loaded machine may stop it later.
  EXPECT_GE(took, std::chrono::milliseconds(1200));
  // Half of the unscaled 120 s, so a run that ignored the scale would fail here.
  EXPECT_LT(took, std::chrono::seconds(60));
  EXPECT_EQ(tree.Out(),
            "script (/opt/youtube/m_r.py) timed out\n"
            "convert_list_to_file_user() : (/tmp/.yt_list) file is bad\n"
            "convert_list_to_file_user() : read (2)(#####START)(Cut off)(status=1) \n");
  EXPECT_EQ(tree.YouTube()["most_viewed/Japan/Before the hang"], Entry("Before the hang"));
  // The script's own children went with it.
  EXPECT_TRUE(kvtest::WaitFor(
      [&] {
        for (const auto& p : kvtest::Processes()) {
          // A sleep counts only when its parent's command line names this tree's script folder, so
          // one started by another test is not mistaken for it. Zombies have already ended and are
          // passed over.
          if (p.state != 'Z' && p.cmdline == "sleep 600") {
            for (const auto& q : kvtest::Processes()) {
              if (q.pid == p.ppid && q.cmdline.find(tree.Py("")) != std::string::npos) return false;
            }
          }
        }
        return true;
      },
      std::chrono::seconds(5)));
}

// The link itself is removed and its target keeps its contents. The feed folder was cleared before
// the work files were opened, so the old clip is gone although no script ran. The error block
// still shows the earlier run's text, as no new error file took its place.
TEST(FeedsmithProgramTest, WorkListThatIsALinkIsRemovedAndNoScriptRuns) {
  FeedTree tree;
  fs::remove(tree / "tmp/.yt_list");
  fs::create_symlink(tree / "sentinel/keep.txt", tree / "tmp/.yt_list");
  tree.Prepare("m.list", Record("Never"));
  tree.Run({"0", "0"});
  EXPECT_EQ(tree.Out(),
            "convert_list_to_file_user(): there is no (/tmp/.yt_list) file\n"
            "------------error message---------------\n"
            "an earlier run's error\n"
            "----------------------------------------\n");
  EXPECT_EQ(tree.ArgvLog(), "");
  EXPECT_FALSE(kvtest::Exists(tree / "tmp/.yt_list"));
  EXPECT_TRUE(tree.SentinelIntact());
  EXPECT_EQ(tree.YouTube().count("most_viewed/All/Old clip"), 0u);
}

// With the error file as the link, the block stays empty: the text of the file it points to is not
// printed.
TEST(FeedsmithProgramTest, ErrorFileThatIsALinkStopsTheRunToo) {
  FeedTree tree;
  fs::remove(tree / "tmp/.yt_error");
  fs::create_symlink(tree / "sentinel/keep.txt", tree / "tmp/.yt_error");
  tree.Prepare("m.list", Record("Never"));
  tree.Run({"0", "0"});
  EXPECT_EQ(tree.Out(),
            "convert_list_to_file_user(): there is no (/tmp/.yt_list) file\n"
            "------------error message---------------\n"
            "----------------------------------------\n");
  EXPECT_EQ(tree.ArgvLog(), "");
  EXPECT_TRUE(tree.SentinelIntact());
}

// The favourites file is looked for before anything is cleared, so the old entries stay, unlike
// with a missing user list. An error file that is missing too gives an empty block and no further
// message.
TEST(FeedsmithProgramTest, MissingFavouritesPrintTheErrorBlock) {
  struct Case {
    bool errorFile;
    std::string block;
  } cases[] = {
      {true, "an earlier run's error\n"},
      {false, ""},
  };
  for (const auto& c : cases) {
    FeedTree tree;
    fs::remove(tree / "etc/yt_fav");
    if (!c.errorFile) fs::remove(tree / "tmp/.yt_error");
    tree.Run({"0", "11"});
    EXPECT_EQ(tree.Out(), "build_yt_feed_favorite(): there is no (/etc/yt_fav) file\n"
                          "------------error message---------------\n" +
                              c.block + "----------------------------------------\n");
    EXPECT_TRUE(FeedTree::Base() == tree.YouTube()) << "nothing cleared";
  }
}

// The favourites go through the same checks as a script's list, but the messages carry this feed's
// name and path. The record before the damage is kept.
TEST(FeedsmithProgramTest, DamagedFavouritesUseTheirOwnMessages) {
  FeedTree tree;
  kvtest::WriteFile(tree / "etc/yt_fav", Record("Good") + "#####START#####\nBroken\n");
  tree.Run({"0", "11"});
  EXPECT_EQ(tree.Out(),
            "build_yt_feed_favorite() : (/etc/yt_fav) file is bad\n"
            "build_yt_feed_favorite() : read (2)(#####START)(Broken)(status=1) \n");
  EXPECT_EQ(tree.YouTube()["my_favorites/Good"], Entry("Good"));
}

TEST(FeedsmithProgramTest, EntryThatCannotBeWrittenIsRemovedAndTheNextIsWritten) {
  FeedTree tree;
  const std::string big(1000, 'b');
  kvtest::WriteFile(tree / "etc/yt_fav", Record("Too big", big) + Record("Small"));
  // A file-size limit for the run only; the program ignores SIGXFSZ.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit lim = old;
  // Only the soft limit is lowered, so the old one can be set again without privileges. The
  // 1000-byte description goes over 512 bytes, and the small entry stays below.
  lim.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  kv::RunResult r = tree.Run({"0", "11"});
  setrlimit(RLIMIT_FSIZE, &old);
  // An exit, not a death by signal, shows that the oversized write came back to the program as an
  // error.
  EXPECT_EQ(r.status.kind, Kind::Exited) << r.status.Describe();
  EXPECT_EQ(tree.Out(), "create_one_file(): create (/YouTube/my_favorites/Too big) file error\n");
  const TreeMap got = tree.YouTube();
  // No cut-off file may stay under the entry's name.
  EXPECT_EQ(got.count("my_favorites/Too big"), 0u);
  EXPECT_EQ(got.at("my_favorites/Small"), Entry("Small"));
}

}  // namespace

namespace {

// While SIGCHLD is ignored, the kernel discards the status of ended children and a wait for them
// fails. The program must cope with inheriting that, or it would lose track of its scripts.
TEST(FeedsmithProgramTest, ScriptsAreWaitedForEvenWhenSigchldCameIgnored) {
  FeedTree tree;
  tree.Prepare("m.list", Record("Waited for"));
  // A caller that ignores SIGCHLD hands that on through exec.
  std::vector<std::string> argv = tree.Argv({"0", "0"});
  // Here bash starts the program, not the runner, so without an emulator the first word has to be
  // the real path inside the temporary tree.
  if (!kvtest::UnderEmulator()) argv[0] = tree / "opt/youtube/feedsmith";
  // The second "bash" becomes $0, which leaves the program and its arguments for "$@". The exec
  // replaces the shell, so the ignored signal passes straight to the program.
  argv.insert(argv.begin(), {"bash", "-c", "trap '' CHLD; exec \"$@\"", "bash"});
  kv::RunOptions o;
  o.stdoutPath = "/fs.out";
  o.timeoutMs = 60000;
  EXPECT_TRUE(kv::Run(argv, o).status.Ok());
  EXPECT_EQ(tree.Out(), "");
  EXPECT_EQ(tree.YouTube()["most_viewed/All/Waited for"], Entry("Waited for"));
}

}  // namespace
