// tools' guidesc_dump prints the expected table for the all-kinds fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "gui_test_tree.h"

#ifndef KV_GUIDESC_DUMP
#error "KV_GUIDESC_DUMP must name the tool"
#endif

namespace {

// The tool runs with the tree as its DEVICE_ROOT, started through env: the
// runner would map an absolute program path into the device tree.
std::vector<std::string> Command(const std::vector<std::string>& args, const std::string& root) {
  std::vector<std::string> argv = {"env", "DEVICE_ROOT=" + root};
  const std::string emulator = KV_EMULATOR_LIST;
  std::size_t start = 0;
  while (start < emulator.size()) {
    std::size_t end = emulator.find_first_of("; ", start);
    if (end == std::string::npos) end = emulator.size();
    if (end > start) argv.push_back(emulator.substr(start, end - start));
    start = end + 1;
  }
  argv.push_back(KV_GUIDESC_DUMP);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Runs with DEVICE_ROOT unset in this process, so that the runner's paths
// are host paths.
kv::RunResult RunTool(const std::vector<std::string>& args, kv::RunOptions o) {
  const std::string root = std::getenv("DEVICE_ROOT");
  ::unsetenv("DEVICE_ROOT");
  kv::RunResult r = kv::Run(Command(args, root), o);
  ::setenv("DEVICE_ROOT", root.c_str(), 1);
  return r;
}

TEST(GuidescDump, AllKindsTable) {
  guitest::DeviceTree tree;
  tree.Description(guitest::ReadFile(guitest::Fixture("all_kinds.xml")));
  tree.Locale(guitest::ReadFile(guitest::Fixture("all_kinds_locale.def")));
  tree.Write("/etc/kelvaro_locale/logo.png", "x");
  const std::string out = tree.Host("/dump.txt");
  kv::RunOptions o;
  o.stdoutPath = out;
  o.timeoutMs = 60000;
  const kv::RunResult r = RunTool({"gui/kelvaro.xml"}, o);
  ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  EXPECT_EQ(guitest::ReadFile(out), guitest::ReadFile(guitest::Fixture("all_kinds.dump")));
}

// A description that does not read exits 1 and says why: the reader's
// message for a document that does not load, the tool's own line where the
// reader is silent.
TEST(GuidescDump, FailedDescriptionsSayWhy) {
  struct Case {
    const char* description;
    const char* error;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<RMPLAYER_GUI mainPage=\"M\" initLangPage=\"L\" url=\"gui\">\n"
       "  <osdPageList x=\"1/>\n</RMPLAYER_GUI>\n",
       "Failed parsing gui/kelvaro.xml in (row, col) (3, 16)\n"},
      {"<rmplayer_gui mainPage=\"M\" initLangPage=\"L\" url=\"gui\"/>",
       "guidesc_dump: gui/kelvaro.xml: no RMPLAYER_GUI root element\n"},
      {"<RMPLAYER_GUI initLangPage=\"L\" url=\"gui\"/>",
       "guidesc_dump: gui/kelvaro.xml: the root element has no mainPage attribute\n"},
      {"<RMPLAYER_GUI mainPage=\"M\" url=\"gui\"/>",
       "guidesc_dump: gui/kelvaro.xml: the root element has no initLangPage attribute\n"},
      {"<RMPLAYER_GUI mainPage=\"M\" initLangPage=\"L\"/>",
       "guidesc_dump: gui/kelvaro.xml: the root element has no url attribute\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    guitest::DeviceTree tree;
    tree.Description(c.description);
    kv::RunOptions o;
    o.stdoutPath = "/dev/null";
    o.stderrPath = tree.Host("/err.txt");
    o.timeoutMs = 60000;
    const kv::RunResult r = RunTool({"gui/kelvaro.xml"}, o);
    EXPECT_EQ(r.status.kind, kv::ExitStatus::Kind::Exited);
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(guitest::ReadFile(tree.Host("/err.txt")), c.error);
  }
}

}  // namespace
