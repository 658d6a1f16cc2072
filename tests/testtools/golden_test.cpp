// Golden traces: the RUA calls of a tool's set-up, end of stream and
// clean-up equal a file written from the tool's step list. "@name" lines
// take in name.golden; '#' lines are comments.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "tool_run.h"

namespace {

// Returns the lines with the "@" parts spliced in where they stand, through recursion, so the
// order of calls is kept. Parts may take in further parts, but a file that takes in itself would
// recurse without end.
std::vector<std::string> ReadGolden(const std::string& name) {
  std::vector<std::string> lines;
  std::ifstream in(std::string(KV_TESTTOOLS_GOLDEN) + "/" + name + ".golden");
  // ASSERT cannot be used in a function that returns a value. A file that does not open is
  // therefore recorded as a failure and yields an empty list.
  EXPECT_TRUE(in.good()) << name;
  for (std::string line; std::getline(in, line);) {
    // The test for an empty line comes first, so that the checks of line[0] have a character to
    // look at.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      const std::vector<std::string> part = ReadGolden(line.substr(1));
      lines.insert(lines.end(), part.begin(), part.end());
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

struct GoldenCase {
  const char* tool;
  std::vector<std::string> args;
  const char* golden = nullptr;  // null: the tool's name
  std::vector<std::pair<std::string, std::string>> env = {};
  int code = 0;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << (c.golden ? c.golden : c.tool); }
// GoogleTest allows no '.' in a name, so "ts_demux_player.no_chip" becomes
// "ts_demux_player_no_chip". A second case for the same tool needs a golden name of its own, or
// the two names would clash.
std::string TestName(const testing::TestParamInfo<GoldenCase>& tp) {
  std::string name = tp.param.golden ? tp.param.golden : tp.param.tool;
  for (char& ch : name) {
    if (ch == '.') ch = '_';
  }
  return name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, TraceEqualsTheStepList) {
  const GoldenCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a[0] == '#' ? a.substr(1) : tttest::Media(a));
  const tttest::ToolRun run = tttest::RunTool(c.tool, args, c.env);
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(run.Exit("open_files"), "0");
  const std::vector<std::string> expected = ReadGolden(c.golden ? c.golden : c.tool);
  const std::vector<std::string> got = tttest::GoldenLines(run.trace);
  // Runs to the end of the longer list, so a call too few or too many shows up against
  // "(nothing)".
  for (size_t i = 0; i < expected.size() || i < got.size(); ++i) {
    const std::string e = i < expected.size() ? expected[i] : "(nothing)";
    const std::string g = i < got.size() ? got[i] : "(nothing)";
    // Stops at the first difference, since one lost call shifts those after it. The number counts
    // the lines after comments are dropped and "@" parts put in, so it need not be the line of the
    // .golden file.
    ASSERT_EQ(g, e) << "line " << i + 1;
  }
}

// The last three cases expect exit code 1 and compare the clean-up after the injected step.
INSTANTIATE_TEST_SUITE_P(Tools, Golden,
                         testing::Values(GoldenCase{"es_video_player_b", {"v.m2v"}},
                                         GoldenCase{"es_audio_player_a", {"a.mp2"}},
                                         GoldenCase{"ts_demux_player", {"#256", "#257", "t.ts"}},
                                         GoldenCase{"wav_pcm_player", {"w_bitexact.wav"}},
                                         GoldenCase{"es_video_player_a", {"v.h264"}},
                                         GoldenCase{"es_video_player_c", {"v.m2v"}},
                                         GoldenCase{"es_audio_player_b", {"a.ac3"}},
                                         GoldenCase{"es_audio_player_c", {"a.dts"}},
                                         GoldenCase{"asf_audio_player", {"a.wma"}},
                                         GoldenCase{"asf_video_player", {"v3.wmv"}},
                                         // clean-up after a failed step
                                         GoldenCase{"es_video_player_b", {"v.m2v"}, "es_video_player_b.no_video_memory",
                                                    {{"SIM_FAIL", "RUAExchangeProperty:26.4134"}}, 1},
                                         GoldenCase{"ts_demux_player", {"#256", "#257", "t.ts"}, "ts_demux_player.no_chip",
                                                    {{"SIM_FAIL", "RUACreateInstance"}}, 1},
                                         GoldenCase{"asf_audio_player", {"a.wma"}, "asf_audio_player.no_audio_open",
                                                    {{"SIM_FAIL", "RUASetProperty:28.4188"}}, 1}),
                         TestName);

}  // namespace
