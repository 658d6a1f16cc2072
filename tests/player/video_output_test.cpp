// The output set-up against the output script's stand-in, the display
// library and the simulated TV.
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/video_output.h"
#include "player_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_hdmi.h"
#include "sim/sim_rua.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a fresh simulated TV and device tree. Setup runs the real set-up and captures
// what it prints, while the TV's state is changed by an update thread in the background. So
// results come from three places: the printed text, the script calls recorded in the tree, and the
// simulated display's state.
class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    sim_fail_set(nullptr);
    sim_hdmi_reset();
    tree_.reset(new playertest::DeviceTree("0.5"));
  }
  void TearDown() override {
    // Ends the update thread and releases its instance while the tree still exists, so no pass
    // runs on after the test has taken its surroundings down.
    uninit_video_command();
    sim_fail_set(nullptr);
    tree_.reset();
  }
  // The mode is kept in a file, so it stays in force for later set-ups until the next Answer. An
  // empty mode gives the normal line, and "text:" gives the words after it.
  void Answer(const std::string& mode) { tree_->Write("/tmp/firmware-answer/get_outports_cmdline.sh", mode + "\n"); }
  int Setup(std::string* out, int a = 0, int b = 0, int c = 0) {
    // 99 is none of the results the tests expect (0, 1 and -1), so a result that was never
    // assigned cannot pass for one.
    int r = 99;
    *out = playertest::Stdout([&] { r = init_video_command_std(a, b, c); });
    return r;
  }
  // Waits until an update pass saw what `done` looks for.
  template <typename F>
  bool WaitState(F done, std::chrono::milliseconds limit = 10s) {
    // Passes run on another thread, so the state is sampled every 5 ms until the limit. A state
    // that comes and goes between two samples can be missed, so wait for states that last.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      sim_display_state s{};
      sim_display_state_get(&s);
      if (done(s)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::unique_ptr<playertest::DeviceTree> tree_;
};

// Every single space separates two words, so "a  b" gives three words with an empty one in the
// middle, and an empty line gives one empty word rather than none.
TEST_F(OutputTest, SplitKeepsEmptyWordsAndAtMostTwenty) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  std::string many;
  std::vector<std::string> twenty;
  // Builds w0 to w24 but expects only w0 to w19; the last five words must be dropped without being
  // written past argv.
  for (int i = 0; i < 25; ++i) {
    many += (i ? " w" : "w") + std::to_string(i);
    if (i < 20) twenty.push_back("w" + std::to_string(i));
  }
  const Case cases[] = {{"a b", {"a", "b"}},
                        {"", {""}},
                        {"a  b", {"a", "", "b"}},
                        {" a ", {"", "a", ""}},
                        {many, twenty}};
  for (const auto& c : cases) {
    // The splitter takes a writable, terminated buffer, so each line is copied, and the copy
    // outlives the comparison of the words.
    std::vector<char> buf(c.line.begin(), c.line.end());
    buf.push_back('\0');
    char* argv[kOutportsMaxArgs];
    int argc = p_split_outports_answer(buf.data(), argv);
    // A wrong count has to stop the test here, because the loop below uses argc to index the
    // expected words.
    ASSERT_EQ(argc, static_cast<int>(c.words.size())) << c.line;
    for (int i = 0; i < argc; ++i) { EXPECT_EQ(argv[i], c.words[static_cast<size_t>(i)]); }
  }
}

struct AnswerCase {
  const char* name;
  std::string mode;
  std::string printed;                 // the "returned" text, "*": not checked
  std::vector<std::string> unknown;    // words printed as unknown
  // A bit for each output: the cases give 0x1 for -digital, 0x2 for -component and 0x10 for
  // -analog, so digital with analog is 0x11.
  RMuint32 outputs;
  // 48000 is also the rate when no -sf is given or its value is refused.
  RMuint32 rate;
  std::vector<std::string> refused = {};  // words a parser refused (bad or missing values)
};

// The cases share one fixture with no uninit between them, so each set-up must start from its own
// defaults: the 44100 of BadValues must not reach MissingValue, which expects 48000.
TEST_F(OutputTest, ScriptAnswers) {
  const std::string normal = "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000";
  // A refused value is reported twice. In BadValues, -f is refused because of HDMI_bogus, and
  // HDMI_bogus is then read as a word of its own and is unknown. The same happens to 1234, while
  // the later -sf 44100 is taken. A missing value, as in MissingValue, gives only the refusal.
  const AnswerCase cases[] = {
      {"Words", "text:a b", "a b", {"a", "b"}, 0, 48000},
      {"Normal", "", normal, {}, 0x11, 48000},
      {"NoFinalLineFeed", "no-newline", normal, {}, 0x11, 48000},
      {"Empty", "empty", "", {""}, 0, 48000},
      {"OverTwentyWords", "many-words", "*", {}, 0x11, 48000},
      {"Over255Characters", "long", "*", {"LLLL"}, 0x11, 48000},
      {"UnknownWords", "unknown", normal + " -frobnicate loud", {"-frobnicate", "loud"}, 0x11, 48000},
      {"BadValues", "text:-digital -f HDMI_bogus -sf 1234 -component -sf 44100", "*",
       {"HDMI_bogus", "1234"}, 0x3, 44100, {"-f", "-sf"}},
      {"MissingValue", "text:-analog -f", "*", {}, 0x10, 48000, {"-f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.mode);
    std::string out;
    ASSERT_EQ(Setup(&out), 0) << out;
    EXPECT_NE(out.find("init_video_command() called: standard=0 actvid=0 resol=0\n"), std::string::npos);
    if (c.printed != "*") { EXPECT_NE(out.find("get_outports_cmdline returned [" + c.printed + "]\n"), std::string::npos) << out; }
    // The count catches extra reports, which the search for each expected word would not notice.
    EXPECT_EQ(playertest::CountOf(out, "Unknown argument: ["), c.unknown.size()) << out;
    for (const auto& w : c.unknown) {
      if (w == "LLLL") {
        EXPECT_NE(out.find("Unknown argument: [LLLL"), std::string::npos) << out;
        EXPECT_EQ(out.find(std::string(250, 'L')), std::string::npos) << "cut at 255 characters";
      } else {
        EXPECT_NE(out.find("Unknown argument: [" + w + "]\n"), std::string::npos) << out;
      }
    }
    EXPECT_EQ(playertest::CountOf(out, "Refused argument: ["), c.refused.size()) << out;
    for (const auto& w : c.refused) {
      EXPECT_NE(out.find("Refused argument: [" + w + "] (RM_INVALID_PARAMETER)\n"), std::string::npos) << out;
    }
    sim_display_state s{};
    sim_display_state_get(&s);
    EXPECT_EQ(s.outputs, c.outputs);
    EXPECT_EQ(s.sampleRate, c.rate);
  }
  // One call per case shows that the script is asked again at every set-up. With all three values
  // 0 it is called without arguments.
  const auto calls = tree_->Calls("/upgrade/get_outports_cmdline.sh");
  EXPECT_EQ(calls.size(), sizeof cases / sizeof cases[0]);
  if (!calls.empty()) { EXPECT_EQ(calls.back(), "/upgrade/get_outports_cmdline.sh"); }
}

// Values other than 0 go to the script as quoted words in the order standard, actvid, resol, and
// the answer then differs from the normal line.
TEST_F(OutputTest, ExplicitValuesAreThreeArguments) {
  std::string out;
  ASSERT_EQ(Setup(&out, 134, 288, 235), 0) << out;
  EXPECT_NE(out.find("init_video_command() called: standard=134 actvid=288 resol=235"), std::string::npos);
  EXPECT_NE(out.find("get_outports_cmdline returned [-component -f 720p50 -analog -audio_engine 0 -sf 48000]"),
            std::string::npos)
      << out;
  EXPECT_EQ(tree_->Calls("/upgrade/get_outports_cmdline.sh").back(),
            "/upgrade/get_outports_cmdline.sh '134' '288' '235'");
}

TEST_F(OutputTest, ScriptFailuresChangeNothing) {
  std::string out;
  ASSERT_EQ(Setup(&out), 0);
  ASSERT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 1), 1);
  // Counted while the first set-up's instance is alive, so an equal count later means it was
  // neither lost nor doubled.
  const RMuint32 instances = sim_rua_instance_count();

  // Missing script: 1, and the running thread goes on.
  std::rename(tree_->Path("/upgrade/get_outports_cmdline.sh").c_str(), tree_->Path("/upgrade/moved.sh").c_str());
  EXPECT_EQ(Setup(&out), 1);
  EXPECT_EQ(out.find("get_outports_cmdline returned"), std::string::npos);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 1), 1);
  sim_display_state before{};
  sim_display_state_get(&before);
  // At least three further passes prove that the thread still works and is not merely present.
  EXPECT_TRUE(WaitState([&](const sim_display_state& s) { return s.passes > before.passes + 2; }));
  std::rename(tree_->Path("/upgrade/moved.sh").c_str(), tree_->Path("/upgrade/get_outports_cmdline.sh").c_str());

  // A script that stalls is ended within the limit (10 s, scaled to 1 s here) and reaped.
  tree_->SetScale("0.1");
  tree_->Write("/tmp/firmware-delay/get_outports_cmdline.sh", "100\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Setup(&out), 1);
  // The bound leaves a slow machine room above the scaled 1 s, yet stays below the unscaled 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  int status = 0;
  // With WNOHANG, a child still running would give 0 and an unreaped one its pid. Only -1 with
  // ECHILD means that no child is left.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 1), 1);
  EXPECT_EQ(sim_rua_instance_count(), instances);
  std::remove(tree_->Path("/tmp/firmware-delay/get_outports_cmdline.sh").c_str());
  tree_->SetScale("0.5");

  // A failing script still answers a line (empty here): the set-up goes on.
  tree_->Write("/tmp/firmware-fail/get_outports_cmdline.sh", "3\n");
  EXPECT_EQ(Setup(&out), 0);
  EXPECT_NE(out.find("get_outports_cmdline returned []"), std::string::npos);
  std::remove(tree_->Path("/tmp/firmware-fail/get_outports_cmdline.sh").c_str());
}

// Unlike a script failure, a display failure gives up the output that was running: the old thread
// ends and its instance is released.
TEST_F(OutputTest, DisplayFailuresLeaveNoThread) {
  std::string out;
  // Counted before the first set-up, so the equality below also covers the instance that this
  // set-up created.
  const RMuint32 instances = sim_rua_instance_count();
  ASSERT_EQ(Setup(&out), 0);
  sim_fail_set("rmdisplay_apply_options");
  EXPECT_EQ(Setup(&out), -1);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 0), 0);
  EXPECT_FALSE(video_output_thread_running());
  EXPECT_EQ(sim_rua_instance_count(), instances);
  sim_fail_set("RUACreateInstance");
  EXPECT_EQ(Setup(&out), -1);
  // The part after the colon limits the failure to the thread of that name. Setting it also
  // replaces the earlier failure, so the instance can be created again.
  sim_fail_set("RMCreateThreadWithPriority:HDMIUpdateThread");
  const int r = Setup(&out);
  EXPECT_EQ(r, 0);  // a thread that cannot start still answers 0
  EXPECT_FALSE(video_output_thread_running());
  sim_fail_set(nullptr);
  ASSERT_EQ(Setup(&out), 0);
  EXPECT_TRUE(video_output_thread_running());
}

TEST_F(OutputTest, RepeatedSetupsKeepOneThreadAndOneInstance) {
  const RMuint32 instances = sim_rua_instance_count();
  std::string out;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Setup(&out), 0) << i;
    // Checked in every round, so the first set-up that keeps its predecessor's instance is named
    // by i.
    ASSERT_EQ(sim_rua_instance_count(), instances + 1) << i;
  }
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 1), 1);
  uninit_video_command();
  EXPECT_EQ(sim_rua_instance_count(), instances);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 0), 0);
}

TEST_F(OutputTest, UpdatePassesFollowTheTv) {
  // Capturing starts before the set-up so that the first pass is in the trace too.
  sdktest::TraceCapture trace;
  Answer("text:-digital -f HDMI_1080p50 -audio_engine 0");
  std::string out;
  ASSERT_EQ(Setup(&out), 0);
  // The default TV takes 1080p50.
  EXPECT_TRUE(WaitState([](const sim_display_state& s) { return s.format == 63; }));
  // Unplugged: no format; plugged into a 720p TV without 1080p50: its preferred.
  sim_hdmi_unplug();
  EXPECT_TRUE(WaitState([](const sim_display_state& s) { return s.format == 0; }));
  // Room for two EDID blocks of 128 bytes, the base block and one extension.
  RMuint8 edid[256];
  const RMuint32 vics[] = {4, 19, 2};
  const RMuint32 n = sim_edid_build("SMALL TV", 4, vics, 3, edid, sizeof edid);
  ASSERT_EQ(n, 256u);
  sim_hdmi_plug(edid, n);
  EXPECT_TRUE(WaitState([](const sim_display_state& s) { return s.format == 34; }));
  // A broken EDID: the safe mode.
  edid[20] ^= 0xff;
  // Inverting a byte x changes the block's sum by 255 - 2x, which is odd, so the sum can no longer
  // be 0 modulo 256 as the EDID checksum demands.
  sim_hdmi_plug(edid, n);
  EXPECT_TRUE(WaitState([](const sim_display_state& s) { return s.safeMode && s.format == 30; }));
  // Stops the thread first, so that the list of passes read next is complete.
  uninit_video_command();
  // Each change was noticed once and its flags were cleared by the next pass.
  const auto passes = trace.Calls("rmdisplay_update");
  ASSERT_GE(passes.size(), 4u);
  int changes = 0;
  for (size_t i = 0; i < passes.size(); ++i) {
    // A pass with both flags set counts as one change.
    const bool changed = passes[i].at("sink_changed") == "1" || passes[i].at("format_changed") == "1";
    if (changed) ++changes;
    EXPECT_EQ(passes[i].at("flags_in"), "0") << i;
  }
  // Four changes are certain: the default TV, the unplugging, the small TV and the broken EDID.
  // The upper bound allows two more, but a flag that stuck would be counted on every pass and
  // exceed it.
  EXPECT_GE(changes, 4);
  EXPECT_LE(changes, 6);
}

}  // namespace
