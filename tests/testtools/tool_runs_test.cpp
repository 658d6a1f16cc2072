// Each player run on media made by ffmpeg: what every module received
// equals ffmpeg's own extraction of the same stream.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "tool_run.h"

namespace {

using tttest::FileSha;
using tttest::Media;
using tttest::RunTool;

// Describes one run of a tool that must succeed, and what each listed module must have received by
// its end.
struct SinkCase {
  const char* name;
  const char* tool;
  std::vector<std::string> args;  // media names are resolved; "#..." is a literal argument
  std::vector<std::pair<unsigned long, std::string>> sinks;  // module, reference file ("" none)
  std::vector<std::pair<std::string, std::string>> env;
};
void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }

class Sinks : public testing::TestWithParam<SinkCase> {};

// Compares hashes rather than bytes, so long streams need not be held in the trace.
TEST_P(Sinks, EveryModuleGetsFfmpegsExtraction) {
  const SinkCase& c = GetParam();
  std::vector<std::string> args;
  // The mark is stripped and the rest passed on untouched, so "#256" becomes the argument 256.
  // Other names become paths in the media folder.
  for (const std::string& a : c.args) args.push_back(a[0] == '#' ? a.substr(1) : Media(a));
  const tttest::ToolRun run = RunTool(c.tool, args, c.env);
  EXPECT_EQ(run.code, 0) << run.out;
  for (const auto& s : c.sinks) {
    // An empty reference demands zero bytes. Otherwise the hashes must agree, and a module that
    // received nothing has an empty hash, which no file's hash equals.
    if (s.second.empty()) {
      EXPECT_EQ(run.Bytes(s.first), 0u) << "module " << s.first;
    } else {
      EXPECT_EQ(run.Sha(s.first), FileSha(Media(s.second))) << "module " << s.first;
    }
  }
  // The counts are text. Comparing with "0" also fails if the exit line or the field is absent, so
  // a leak check can't pass by default.
  EXPECT_EQ(run.Exit("instances"), "0");
  EXPECT_EQ(run.Exit("chip_blocks"), "0");
  EXPECT_EQ(run.Exit("open_files"), "0");
}

// An elementary stream must arrive unchanged, so its input is its own reference; the container
// cases compare with an extracted stream. 65792 is 65536 + 256 and must select the same video as
// 256. With the unmatched pid 300, module 44 still gets the whole file and 28 its audio, while 26
// gets nothing.
INSTANTIATE_TEST_SUITE_P(
    Peer, Sinks,
    testing::Values(
        SinkCase{"EsVideoAMpeg2", "es_video_player_a", {"v.m2v"}, {{26, "v.m2v"}}, {}},
        SinkCase{"EsVideoBH264", "es_video_player_b", {"v.h264"}, {{26, "v.h264"}}, {}},
        SinkCase{"EsVideoCMpeg2", "es_video_player_c", {"v.m2v"}, {{26, "v.m2v"}}, {}},
        SinkCase{"EsVideoEmpty", "es_video_player_b", {"empty.bin"}, {{26, ""}}, {}},
        SinkCase{"EsAudioAMp2", "es_audio_player_a", {"a.mp2"}, {{28, "a.mp2"}}, {}},
        SinkCase{"EsAudioBAc3", "es_audio_player_b", {"a.ac3"}, {{28, "a.ac3"}}, {}},
        SinkCase{"EsAudioCDts", "es_audio_player_c", {"a.dts"}, {{28, "a.dts"}}, {}},
        SinkCase{"EsAudioEmpty", "es_audio_player_a", {"empty.bin"}, {{28, ""}}, {}},
        SinkCase{"WavDefaultWithListChunk", "wav_pcm_player", {"w_default.wav"}, {{28, "w_default.ref"}}, {}},
        SinkCase{"WavBitexact", "wav_pcm_player", {"w_bitexact.wav"}, {{28, "w_bitexact.ref"}}, {}},
        SinkCase{"WavMonoU8", "wav_pcm_player", {"w_u8.wav"}, {{28, "w_u8.ref"}}, {}},
        SinkCase{"AsfAudioWma2", "asf_audio_player", {"a.wma"}, {{28, "a.wma.ref"}}, {}},
        SinkCase{"AsfVideoWmv3", "asf_video_player", {"v3.wmv"}, {{26, "v3.wmv.ref"}}, {}},
        SinkCase{"Ts", "ts_demux_player", {"#256", "#257", "t.ts"},
                 {{44, "t.ts"}, {26, "t.video.ref"}, {28, "t.audio.ref"}}, {}},
        SinkCase{"TsPidModulo65536", "ts_demux_player", {"#65792", "#257", "t.ts"},
                 {{44, "t.ts"}, {26, "t.video.ref"}, {28, "t.audio.ref"}}, {}},
        SinkCase{"TsWrongVideoPid", "ts_demux_player", {"#300", "#257", "t.ts"},
                 {{44, "t.ts"}, {26, ""}, {28, "t.audio.ref"}}, {}}),
    [](const testing::TestParamInfo<SinkCase>& tp) { return std::string(tp.param.name); });

// Refusals before the chip is touched: the text on standard output, -1.
struct RefusalCase {
  const char* name;
  const char* tool;
  std::vector<std::string> args;
  // The whole expected output; each %s stands for the path the tool was started with.
  const char* out;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Checks that a refusal comes before any instance is created, not merely that the tool fails.
TEST_P(Refusals, PrintTheTextAndTouchNoChip) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a[0] == '#' ? a.substr(1) : Media(a));
  const tttest::ToolRun run = RunTool(c.tool, args);
  // An exit status keeps only 8 bits, so -1 arrives as 255.
  EXPECT_EQ(run.code, 255);
  std::string out = c.out;
  const std::string program = std::string(KV_TESTTOOLS_DIR) + "/" + c.tool;
  // Repeats until no %s is left, which ends only because the program path itself contains none.
  for (std::size_t at; (at = out.find("%s")) != std::string::npos;) out.replace(at, 2, program);
  EXPECT_EQ(run.out, out);
  EXPECT_TRUE(run.Calls("RUACreateInstance").empty());
}

// A missing file is refused without any text. A pid must be plain decimal, so 0x100 gets the usage
// line although it equals 256, and "#" alone passes an empty argument. The two-file case is
// refused for its argument count, whatever the files hold.
INSTANTIATE_TEST_SUITE_P(
    Peer, Refusals,
    testing::Values(
        RefusalCase{"WavAlaw", "wav_pcm_player", {"w_alaw.wav"}, "This wave file is not PCM encoded !\n"},
        RefusalCase{"WavFloat", "wav_pcm_player", {"w_float.wav"}, "This wave file is not PCM encoded !\n"},
        RefusalCase{"WavNotRiff", "wav_pcm_player", {"a.mp2"}, "Not a valid WAV file!\n"},
        RefusalCase{"AsfWma1", "asf_audio_player", {"a1.wma"}, "Error parsing the ASF header!\n"},
        RefusalCase{"AsfRealWmv2", "asf_video_player", {"v2.wmv"}, "Error parsing the ASF header!\n"},
        RefusalCase{"AsfTwoStreams", "asf_video_player", {"av3.wmv"}, "Error parsing the ASF header!\n"},
        RefusalCase{"AsfAudioInVideoTool", "asf_video_player", {"a.wma"}, "Error parsing the ASF header!\n"},
        RefusalCase{"AsfNotAsf", "asf_audio_player", {"a.mp2"}, "Not a valid ASF file!\nError parsing the ASF header!\n"},
        RefusalCase{"MissingFile", "es_video_player_a", {"#/nonexistent/file"}, ""},
        RefusalCase{"MissingFileTs", "ts_demux_player", {"#256", "#257", "#/nonexistent/file"}, ""},
        RefusalCase{"UsageNoFile", "es_audio_player_b", {}, "Usage: %s file\n"},
        RefusalCase{"UsageTwoFiles", "asf_video_player", {"a.wma", "a.wma"}, "Usage: %s file\n"},
        RefusalCase{"UsageTs", "ts_demux_player", {"t.ts"}, "Usage: %s video_pid audio_pid file\n"},
        RefusalCase{"TsPidNotDecimal", "ts_demux_player", {"#0x100", "#257", "t.ts"},
                    "Usage: %s video_pid audio_pid file\n"},
        RefusalCase{"TsPidGarbage", "ts_demux_player", {"#abc", "#257", "t.ts"}, "Usage: %s video_pid audio_pid file\n"},
        RefusalCase{"TsPidEmpty", "ts_demux_player", {"#", "#257", "t.ts"}, "Usage: %s video_pid audio_pid file\n"}),
    [](const testing::TestParamInfo<RefusalCase>& tp) { return std::string(tp.param.name); });

// Splits each line at its first '=', so a value may contain more of them. Lines without one are
// skipped and a repeated key keeps its last value. A missing file gives an empty map, and at()
// then throws in the test that asks for a key.
std::map<std::string, std::string> Probe(const std::string& file) {
  std::map<std::string, std::string> m;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

// Reads n bytes of a hex dump as a little-endian number, from the last byte down. The offset
// counts bytes, two digits each: "44AC" at byte 0 with n = 2 gives 0xAC44, which is 44100. An
// offset beyond the text throws.
unsigned long Le(const std::string& hex, std::size_t byte, int n) {
  unsigned long v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | std::stoul(hex.substr(2 * (byte + i), 2), nullptr, 16);
  return v;
}

// Returns the value of the first matching write; later ones are ignored. An empty string means
// that the property was never set, which the callers' size checks then catch.
std::string ValueOf(const tttest::ToolRun& run, const std::string& module, const std::string& property) {
  for (const auto& o : run.Calls("RUASetProperty")) {
    if (o.at("module") == module && o.at("property") == property) return o.at("value");
  }
  return "";
}

TEST(AsfAudio, CodecRecordHoldsFfprobesStreamValues) {
  const tttest::ToolRun run = RunTool("asf_audio_player", {Media("a.wma")});
  ASSERT_EQ(run.code, 0);
  const auto probe = Probe(Media("a.wma.probe"));
  const std::string record = ValueOf(run, "28", "4213");
  ASSERT_GE(record.size(), 64u);
  // 0x161 is the format tag of Windows Media Audio 2.
  EXPECT_EQ(Le(record, 0, 2), 0x161u);
  EXPECT_EQ(Le(record, 4, 4), std::stoul(probe.at("sample_rate")));
  EXPECT_EQ(Le(record, 8, 1), std::stoul(probe.at("channels")));
  EXPECT_EQ(Le(record, 12, 4), std::stoul(probe.at("bit_rate")));  // bytes per second times 8
  EXPECT_EQ(Le(record, 32, 4), 3u);
  EXPECT_EQ(Le(record, 36, 4), 2u);
  // Digits 8 to 15 of the record are its bytes 4 to 7, the sample rate. Module 27 must get the
  // same rate at the start of its own property.
  EXPECT_EQ(ValueOf(run, "27", "4158").substr(0, 8), record.substr(8, 8));
}

TEST(AsfVideo, PictureRecordAndStampsFollowFfprobe) {
  const tttest::ToolRun run = RunTool("asf_video_player", {Media("v3.wmv")}, {{"SIM_TIME_SCALE", "0.01"}});
  ASSERT_EQ(run.code, 0) << run.out;
  const auto probe = Probe(Media("v3.wmv.probe"));
  const unsigned long width = std::stoul(probe.at("width"));
  const unsigned long height = std::stoul(probe.at("height"));
  const std::string picture = ValueOf(run, "26", "4117");
  // 24 digits are 12 bytes, exactly the five fields checked below.
  ASSERT_EQ(picture.size(), 24u);
  // ffprobe's hex dump of the extradata: "00000000: c8c3 b480 ..."
  std::ifstream in(Media("v3.wmv.probe"));
  std::string line, extradata;
  while (std::getline(in, line)) {
    // The key stands alone on its line with the dump on the next one, so the condition itself
    // reads that second line. Probe would see only an empty value here.
    if (line == "extradata=" && std::getline(in, line)) {
      // Skips the 8-digit offset, the colon and the space. The two groups that follow join to 8
      // digits, the 4 bytes of extradata.
      std::istringstream words(line.substr(10));
      std::string a, b;
      words >> a >> b;
      extradata = a + b;
    }
  }
  ASSERT_EQ(extradata.size(), 8u);
  EXPECT_EQ(Le(picture, 0, 4), std::stoul(extradata, nullptr, 16));  // the word big-endian
  EXPECT_EQ(Le(picture, 4, 2), width);
  EXPECT_EQ(Le(picture, 6, 2), height);
  // The picture size in blocks of 16, rounded up: a width of 320 gives 20 and 321 gives 21.
  EXPECT_EQ(Le(picture, 8, 2), (width + 15) / 16);
  EXPECT_EQ(Le(picture, 10, 2), (height + 15) / 16);

  // One stamped send per media object: ffprobe's packets, in order.
  std::vector<std::string> expected;
  std::ifstream packets(Media("v3.wmv.packets"));
  for (std::string p; std::getline(packets, p);) {
    // Keeps the text before the first comma as the time stamp. Both lists stay text, so the
    // comparison is exact and covers order and count.
    if (!p.empty()) expected.push_back(p.substr(0, p.find(',')));
  }
  std::vector<std::string> stamped;
  for (const auto& o : run.Calls("RUASendData")) {
    // Sends without the flag carry no stamp of their own and are passed over.
    if (o.at("pts_flags") == "1") stamped.push_back(o.at("pts"));
  }
  EXPECT_EQ(stamped, expected);
  ASSERT_FALSE(expected.empty());
  EXPECT_GT(run.Calls("RUASendData").size(), expected.size());  // objects cut over packets
}

// Runs the same tool on an 8-bit mono and a 16-bit stereo file, so each field that depends on the
// format is seen with two values. Exit codes are not looked at: a run that never set the property
// yields an empty record and stops at the size checks.
TEST(Wav, PcmRecordFollowsTheFormat) {
  const tttest::ToolRun mono = RunTool("wav_pcm_player", {Media("w_u8.wav")});
  const tttest::ToolRun stereo = RunTool("wav_pcm_player", {Media("w_bitexact.wav")});
  const std::string m = ValueOf(mono, "28", "4210");
  const std::string s = ValueOf(stereo, "28", "4210");
  ASSERT_EQ(m.size(), 88u);
  ASSERT_EQ(s.size(), 88u);
  EXPECT_EQ(Le(m, 0, 4), 0u);
  EXPECT_EQ(Le(m, 32, 1), 0u);
  EXPECT_EQ(Le(m, 4, 4), 8u);
  EXPECT_EQ(Le(s, 0, 4), 1u);
  EXPECT_EQ(Le(s, 32, 1), 1u);
  EXPECT_EQ(Le(s, 4, 4), 16u);
  EXPECT_EQ(Le(s, 8, 4), 44100u);
}

}  // namespace
