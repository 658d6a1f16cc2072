// The demo as a newcomer uses it: kelvaro in a tmux session, keys typed one
// by one (no Enter), the demo keys on. SETUP reaches the picture sliders and
// PAGE_DOWN pages a folder of 40 clips.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/process_runner.h"
#include "kelvaro_harness.h"

namespace {

using namespace std::chrono_literals;

bool Have(const char* program) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run({"sh", "-c", std::string("command -v ") + program}, o).status.Ok();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command) {
    name_ = "kvtest-" + std::to_string(getpid());
    Tmux({"new-session", "-d", "-s", name_, "-x", "160", "-y", "50", command});
  }
  ~TmuxSession() { Tmux({"kill-session", "-t", name_}); }
  // Types the characters one by one, as a user does, without Enter.
  void Type(const std::string& keys) {
    for (char c : keys) {
      Tmux({"send-keys", "-t", name_, "-l", std::string(1, c)});
      std::this_thread::sleep_for(150ms);
    }
  }
  // Waits until the file (a host path) holds `text` after `from`.
  size_t WaitFor(const std::string& path, const std::string& text, size_t from = 0,
                 std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const size_t at = ReadAll(path).find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (std::chrono::steady_clock::now() > end) return std::string::npos;
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  void Tmux(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"tmux", "-L", "kvtest"};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::RunOptions o;
    o.timeoutMs = 10000;
    kv::Run(argv, o);
  }
  std::string name_;
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

TEST(KelvaroDemoKeys, TmuxSessionReachesTheSlidersAndPagesABigFolder) {
  if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
  DeviceTree tree;
  for (int i = 1; i <= 40; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/media/sample/Videos/Many Clips/Clip %02d.mp4", i);
    tree.WriteFile(name, "x");
  }
  ASSERT_EQ(symlink("media/sample", tree.Path("/USB").c_str()), 0);
  const std::string out = tree.Path("/tmp/out.log"), trace = tree.Path("/tmp/trace.jsonl");
  std::string command = "cd " + Quoted(tree.Root()) + " && exec env DEVICE_ROOT=" + Quoted(tree.Root()) +
                        " KELVARO_DEMO_KEYS=1 SIM_WINDOW=off SIM_TRACE=" + Quoted(trace);
  for (const std::string& a : KelvaroCommand({"/media/sample"})) command += " " + Quoted(a);
  command += " >" + Quoted(out) + " 2>&1";
  TmuxSession tmux(command);
  size_t at = tmux.WaitFor(out, "DisplayPage() pageId=0\n");
  ASSERT_NE(at, std::string::npos) << ReadAll(out);
  EXPECT_NE(ReadAll(out).find("DEMO KEYS:"), std::string::npos);

  // SETUP: the brightness slider, then the next ones.
  tmux.Type("S");
  at = tmux.WaitFor(out, "Key pressed : SETUP\n", at);
  ASSERT_NE(at, std::string::npos) << ReadAll(out);
  EXPECT_NE(tmux.WaitFor(trace, "\"call\":\"p_gfxDrawSlider\""), std::string::npos) << ReadAll(out).substr(at);
  tmux.Type("R");  // RETURN closes the slider
  at = tmux.WaitFor(out, "Key pressed : RETURN\n", at);
  ASSERT_NE(at, std::string::npos);

  // VIDEOS, the USB row, Videos, Many Clips, then the next page.
  const struct {
    const char* keys;
    const char* then;
  } steps[] = {{"V", "DisplayPage() pageId=3\n"},
               {"ds", "DisplayPage() pageId=28\n"},
               {"ds", "LIST_ACTIVATE_ITEM_COMMAND ()\n"},
               {"ds", "LIST_ACTIVATE_ITEM_COMMAND ()\n"}};
  for (const auto& step : steps) {
    tmux.Type(step.keys);
    at = tmux.WaitFor(out, step.then, at);
    ASSERT_NE(at, std::string::npos) << step.keys << "\n" << ReadAll(out);
  }
  const size_t tracedBefore = ReadAll(trace).size();
  tmux.Type("]");
  at = tmux.WaitFor(out, "Key pressed : PAGE_DOWN\n", at);
  ASSERT_NE(at, std::string::npos) << ReadAll(out);
  EXPECT_NE(tmux.WaitFor(out, "InterpretCommand(28)->(28)", at), std::string::npos) << ReadAll(out).substr(at);
  // The second page drawn, its first row focused.
  EXPECT_NE(tmux.WaitFor(trace, "\"call\":\"gfxDrawList\"", tracedBefore), std::string::npos);
  const std::string drawn = ReadAll(trace).substr(tracedBefore);
  EXPECT_NE(drawn.find("\"focus\":0"), std::string::npos) << drawn;
}

}  // namespace
