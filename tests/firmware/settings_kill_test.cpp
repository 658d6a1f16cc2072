// The settings stand-ins killed at random moments: the settings file they
// replace is always a whole old or a whole new one, and the temporary files
// of killed runs go with the next run.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kill_loop.h"
#include "standin_tree.h"

namespace {

namespace fs = std::filesystem;
using standin_test::Tree;

constexpr unsigned kSeed = 424242;
constexpr int kPadLines = 400;

// Settings with KEY=value among many lines, so rewriting takes a while.
std::string Settings(const std::string& value) {
  std::string s = "# factory\nIP=dhcp\n";
  for (int i = 0; i < kPadLines; ++i) s += "PAD" + std::to_string(i) + "=" + std::string(40, 'p') + "\n";
  return s + "TVSTANDARD=" + value + "\nLANGUAGE=EN\n";
}

const char* Value(int run) { return run % 2 ? "134" : "133"; }

// Temporary files beside `file` (a killed run's and this one's).
int TempsBeside(const fs::path& file) {
  int n = 0;
  const std::string prefix = file.filename().string() + ".tmp.";
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

struct Case {
  const char* name;
  const char* standIn;
  const char* file;  // the one it replaces
  // Prepares run i (-1: the timing run) and answers its arguments.
  std::function<std::vector<std::string>(Tree&, int)> prepare;
};

const Case kCases[] = {
    {"SettingsTool", "/etc/SETUP_set", "/etc/SETUP",
     [](Tree&, int i) { return std::vector<std::string>{"TVSTANDARD", Value(i < 0 ? 0 : i)}; }},
    {"SaveScript", "/upgrade/setup_save.sh", "/etc/SETUP.saved",
     [](Tree& t, int i) {
       t.Write("/etc/SETUP", Settings(Value(i < 0 ? 0 : i)));
       return std::vector<std::string>{};
     }},
};

TEST(SettingsKillTest, ReplacedFilesAreWholeAfterAKillAtAnyMoment) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    tree.Write(c.file, Settings(Value(0)));
    const fs::path file = tree.Path(c.file);
    const std::string whole[] = {Settings(Value(0)), Settings(Value(1))};
    kvtest::KillLoop loop;
    loop.seed = kSeed;
    loop.options.stderrPath = "/dev/null";
    loop.argv = [&](int i) {
      std::vector<std::string> argv{c.standIn};
      for (const std::string& a : c.prepare(tree, i)) argv.push_back(a);
      return argv;
    };
    loop.check = [&](int) -> std::string {
      const std::string now = tree.Read(c.file);
      if (now != whole[0] && now != whole[1]) return std::string(c.file) + " is cut (" + std::to_string(now.size()) + " bytes)";
      if (TempsBeside(file) > 1) return "temporary files of killed runs stay";
      return "";
    };
    EXPECT_EQ(loop.Run(), "");
    EXPECT_GT(loop.killed, loop.runs / 4) << "the kills fell after the runs";

    EXPECT_TRUE(kv::Run(loop.argv(0)).status.Ok());
    EXPECT_EQ(tree.Read(c.file), whole[0]);
    EXPECT_EQ(TempsBeside(file), 0);
  }
}

}  // namespace
