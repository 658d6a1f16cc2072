// Faults: injected failures at every set-up step of every tool, waits that
// never end, hostile ASF files through the players, and ramtrawl's
// command line.
#include <gtest/gtest.h>

#include <ostream>
#include <cctype>
#include <regex>

#include "asf_writer.h"
#include "sdk_test_support.h"
#include "sim/sim_rua.h"
#include "tool_run.h"

namespace {

using tttest::Media;
using tttest::RunTool;

// A tool with its arguments still unresolved: an entry that starts with '#' is a literal argument,
// any other is the name of a media file. Args turns both into what the tool gets.
struct ToolFile {
  const char* tool;
  std::vector<std::string> args;
};

const ToolFile kEsVideo{"es_video_player_b", {"v.m2v"}};
const ToolFile kEsVideoA{"es_video_player_a", {"v.h264"}};
const ToolFile kEsAudio{"es_audio_player_a", {"a.mp2"}};
const ToolFile kWav{"wav_pcm_player", {"w_bitexact.wav"}};
const ToolFile kAsfAudio{"asf_audio_player", {"a.wma"}};
const ToolFile kAsfVideo{"asf_video_player", {"v3.wmv"}};
const ToolFile kTs{"ts_demux_player", {"#256", "#257", "t.ts"}};

// "#256" becomes "256", and "t.ts" becomes the path that Media returns. The mark is needed because
// ts_demux_player takes two numbers before its file.
std::vector<std::string> Args(const ToolFile& t) {
  std::vector<std::string> args;
  for (const std::string& a : t.args) args.push_back(a[0] == '#' ? a.substr(1) : Media(a));
  return args;
}

// Steps shared by the tools and the steps of each.
const std::vector<std::string> kInstance = {"RUACreateInstance", "RUAOpenPool", "RUASetProperty:23.1064"};
// A step is the text handed to SIM_FAIL: the call and then, for the property calls,
// module.property. Module 25 gets its memory through 4102 here, and the same property is written
// again at the clean-up, which the Injected test has to allow for.
const std::vector<std::string> kModule25 = {"RUASetProperty:25.1067", "RUAGetProperty:25.4102", "RUASetProperty:25.4102"};
const std::vector<std::string> kModule27 = {"RUAExchangeProperty:27.4175", "RUAGetProperty:27.4176",
                                            "RUASetProperty:27.4176"};
// Module 65548 is input 1 of the mixer, module 12: (1 << 16) + 12 = 65548. The input number is the
// mixer's answer to 12.6067, so these four steps match only while the simulated mixer answers 1.
const std::vector<std::string> kChain = {
    "RUAGetProperty:26.6019", "RUASetProperty:6.6019",  "RUASetProperty:6.6021",      "RUASetProperty:6.6038",
    "RUASetProperty:6.6023",  "RUASetProperty:6.6018",  "RUASetProperty:6.6016",      "RUASetProperty:12.6066",
    "RUAExchangeProperty:12.6067", "RUASetProperty:65548.6068", "RUASetProperty:65548.6069",
    "RUASetProperty:65548.6018", "RUASetProperty:65548.6016", "RUASetProperty:15.4051", "RUASetProperty:15.6018",
    "RUASetProperty:15.6016", "RUASetProperty:19.6101", "RUASetProperty:19.6090", "RUASetProperty:19.6018",
    "RUASetProperty:19.6016"};
const std::vector<std::string> kVideoOpen = {"RUAExchangeProperty:26.4133", "RUAExchangeProperty:26.4134",
                                             "RUASetProperty:26.4135", "RUASetProperty:26.4108",
                                             "RUASetProperty:26.4136"};
const std::vector<std::string> kAudioOpen = {"RUAExchangeProperty:28.4187", "RUASetProperty:28.4188",
                                             "RUASetProperty:28.4193", "RUASetProperty:28.4196",
                                             "RUASetProperty:28.4228"};

// Appends the lists in the order given and keeps duplicates. A step may stand just once in a
// tool's joined list, because two equal steps would yield two cases of one name, which GoogleTest
// rejects.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct FailCase {
  std::string name;
  ToolFile tool;
  // The value of SIM_FAIL with its punctuation intact; name holds the cleaned form.
  std::string fail;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in its messages. Without
// it the struct would be shown as raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Pairs each tool with its own steps. EsVideoB gives 3 + 3 + 2 + 5 + 20 + 3 = 36 cases, so a step
// added to a shared list adds a case to each tool that joins that list.
std::vector<FailCase> FailCases() {
  struct Tool {
    const char* name;
    ToolFile file;
    std::vector<std::string> steps;
  };
  const std::vector<Tool> tools = {
      {"EsVideoB", kEsVideo,
       Join({kInstance, kModule25, {"RUASetProperty:42.4386", "RUAMalloc:2"}, kVideoOpen, kChain,
             {"RUASetProperty:26.4113", "RUASetProperty:42.4397", "RUASendData:26"}})},
      {"EsVideoA", kEsVideoA, {"RUAGetProperty:25.4101", "RUASetProperty:25.4101", "RUAMalloc:2", "RUAMalloc:3"}},
      {"EsAudioA", kEsAudio,
       Join({kInstance, kModule27, {"RUASetProperty:27.4159", "RUASetProperty:42.4386", "RUAMalloc:2"}, kAudioOpen,
             {"RUASetProperty:28.4212", "RUASetProperty:42.4397", "RUASendData:28", "RUASetProperty:28.4114"}})},
      {"Wav", kWav, {"RUASetProperty:27.4158", "RUASetProperty:28.4210", "RUASendData:28"}},
      {"AsfAudio", kAsfAudio, {"RUAOpenPool", "RUASetProperty:27.4158", "RUASetProperty:28.4213", "RUASendData:28"}},
      {"AsfVideo", kAsfVideo,
       {"RUACreateInstance", "RUAMalloc:2", "RUASetProperty:26.4117", "RUASetProperty:42.4397", "RUASendData:26",
        "RUAGetProperty:26.4128", "RUAGetProperty:6.6060", "RUAExchangeProperty:12.6067"}},
      {"Ts", kTs,
       Join({kInstance, {"RUAExchangeProperty:44.4440", "RUAMalloc:3", "RUASetProperty:44.4441", "RUASetProperty:44.4447",
              "RUASetProperty:44.4493", "RUAGetProperty:44.4459", "RUASetProperty:44.4462", "RUASetProperty:44.4466",
              "RUASetProperty:44.4464", "RUAExchangeProperty:26.4133", "RUAExchangeProperty:28.4187",
              "RUASetProperty:45.4544", "RUASetProperty:45.4551", "RUASetProperty:301.4546", "RUASetProperty:28.4206",
              "RUASetProperty:44.4444", "RUASendData:44"},
             {"RUASetProperty:6.6016"}})},
  };
  std::vector<FailCase> cases;
  for (const Tool& t : tools) {
    for (const std::string& step : t.steps) {
      std::string name = std::string(t.name) + "_" + step;
      // Parameter names may hold only letters, digits and underscores, so
      // "EsVideoB_RUASetProperty:23.1064" becomes "EsVideoB_RUASetProperty_23_1064". Two steps
      // that differ in punctuation alone would collide.
      for (char& ch : name) {
        // The cast is needed because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      cases.push_back({name, t.file, step});
    }
  }
  return cases;
}

// The parameterised cases run as Steps/Injected. The plain TESTs named Injected do not derive from
// this class, so they form a suite of their own and have no GetParam.
class Injected : public testing::TestWithParam<FailCase> {};

TEST_P(Injected, CleansUpEverythingAndExitsWithOne) {
  const FailCase& c = GetParam();
  const tttest::ToolRun run = RunTool(c.tool.tool, Args(c.tool), {{"SIM_FAIL", c.fail}, {"SIM_TIME_SCALE", "0.01"}});
  EXPECT_EQ(run.code, 1) << run.out;
  // Exit returns text, and "no exit line" when a run left no report, so the comparison with "0"
  // also proves that the report was written.
  EXPECT_EQ(run.Exit("instances"), "0");
  EXPECT_EQ(run.Exit("pools"), "0");
  // The memory writes are also the closing writes: a failed one keeps its memory.
  const bool closingFails = c.fail == "RUASetProperty:25.4102" || c.fail == "RUASetProperty:25.4101" ||
                            c.fail == "RUASetProperty:27.4176";
  // When 25.4102 fails, the write after the allocation and the closing write both fail, which
  // leaves one block. The decoders' closing writes, 26.4106 and 28.4191, differ from the steps
  // listed here, so no case of this suite keeps decoder memory.
  EXPECT_EQ(run.Exit("chip_blocks"), closingFails ? "1" : "0");
  EXPECT_EQ(run.Exit("open_files"), "0");
  // The block count alone does not tell whether a free was refused, so the status of each one is
  // checked too. A run without frees passes.
  for (const auto& f : run.Calls("RUAFree")) EXPECT_EQ(f.at("status"), "RM_OK");
  if (c.fail == "RUACreateInstance") {  // nothing is asked of a chip that is not there
    EXPECT_TRUE(run.Calls("RUASetProperty").empty());
    EXPECT_TRUE(run.Calls("RUAClosePool").empty());
    EXPECT_TRUE(run.Calls("RUADestroyInstance").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Injected, testing::ValuesIn(FailCases()),
                         [](const testing::TestParamInfo<FailCase>& tp) { return tp.param.name; });

// 26.4106 is written at the clean-up, so this failure strikes when the playing is over. It may
// cost the decoder's block but neither the exit code nor the release of the instance.
TEST(Injected, AFailedClosingWriteKeepsOnlyThatMemory) {
  const tttest::ToolRun run = RunTool("es_video_player_b", Args(kEsVideo), {{"SIM_FAIL", "RUASetProperty:26.4106"}});
  EXPECT_EQ(run.code, 0);  // every step of the playing succeeded
  EXPECT_EQ(run.Exit("chip_blocks"), "1");
  EXPECT_EQ(run.Exit("instances"), "0");
}

// Scripted chip answers: a second-memory word the decoder of B must not
// report, a scaler the mixer does not know, a demultiplexer without memory.
TEST(Injected, ChipAnswersThatRefuseTheSetUp) {
  struct Row {
    ToolFile tool;
    // Text for SIM_RUA_EXCHANGE: module.property, '=', and then the words of the answer separated
    // by colons, or "status:" with a result code.
    const char* answers;
    // Property of the last exchange in the trace. Once 26.4133 is refused, for example, the next
    // question of the opening, 26.4134, must not appear.
    const char* lastExchange;
  };
  // The third word of the 4133 answer is the second memory, so 32768 in that place must stop
  // decoder B. The answer 0:0 leaves the demultiplexer without a size to allocate.
  for (const Row& r : {Row{kEsVideo, "26.4133=16384:4096:32768", "4133"}, Row{kEsVideo, "12.6067=status:9", "6067"},
                       Row{kTs, "44.4440=0:0", "4440"}}) {
    const tttest::ToolRun run = RunTool(r.tool.tool, Args(r.tool), {{"SIM_RUA_EXCHANGE", r.answers}});
    EXPECT_EQ(run.code, 1) << r.answers;
    const auto exchanges = run.Calls("RUAExchangeProperty");
    // back() on an empty list is undefined, hence an ASSERT. It leaves the whole test, so the rows
    // after a failing one are not run.
    ASSERT_FALSE(exchanges.empty());
    EXPECT_EQ(exchanges.back().at("property"), r.lastExchange) << r.answers;
    EXPECT_EQ(run.Exit("chip_blocks"), "0");
  }
}

// ---- waits that never end -------------------------------------------------

struct WaitCase {
  const char* name;
  ToolFile tool;
  std::vector<std::pair<std::string, std::string>> env;
  // True where the wait for the end of playing gives up, which prints the line. A command left
  // without its event ends the tool with 1 and no output.
  bool timeOutLine;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class Waits : public testing::TestWithParam<WaitCase> {};

TEST_P(Waits, EndWithTheTimeOutAndTheCleanUp) {
  const WaitCase& c = GetParam();
  auto env = c.env;
  // The 60 s limit is simulated time: at a scale of 0.001 it passes in about 0.06 s, though the
  // printed text still says 60.
  env.push_back({"SIM_TIME_SCALE", "0.001"});
  const tttest::ToolRun run = RunTool(c.tool.tool, Args(c.tool), env);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, c.timeOutLine ? "Time-out: no progress for 60 s, terminating program...\n" : "");
  EXPECT_EQ(run.Exit("instances"), "0");
  EXPECT_EQ(run.Exit("open_files"), "0");
}

// Both variables take a module number. For the demultiplexer player, stalling 28 holds up the
// audio decoder behind it, while withholding 44 leaves the demultiplexer's own command unanswered.
INSTANTIATE_TEST_SUITE_P(
    Never, Waits,
    testing::Values(WaitCase{"VideoEndOfStreamWithheld", kEsVideo, {{"SIM_RUA_STALL", "26"}}, true},
                    WaitCase{"AudioEndOfStreamWithheld", kEsAudio, {{"SIM_RUA_STALL", "28"}}, true},
                    WaitCase{"WmaEndOfStreamWithheld", kAsfAudio, {{"SIM_RUA_STALL", "28"}}, true},
                    WaitCase{"TsEndOfStreamWithheld", kTs, {{"SIM_RUA_STALL", "28"}}, true},
                    WaitCase{"DisplayedTimeFrozen", kAsfVideo, {{"SIM_RUA_STALL", "26"}}, true},
                    WaitCase{"CommandEventWithheld", kEsVideo, {{"SIM_RUA_WITHHOLD", "26"}}, false},
                    WaitCase{"DemuxCommandWithheld", kTs, {{"SIM_RUA_WITHHOLD", "44"}}, false}),
    [](const testing::TestParamInfo<WaitCase>& tp) { return std::string(tp.param.name); });

// ---- hostile ASF files through the players ---------------------------------

tttest::AsfPayloadSpec Payload(uint8_t stream, uint32_t offset, uint32_t time, size_t bytes) {
  tttest::AsfPayloadSpec p;
  // Bit 0x80 marks a key frame and the low bits are the stream number, so 0x81 is a key frame of
  // stream 1.
  p.stream = stream;
  // Zero starts a media object; a larger offset continues one.
  p.objectOffset = offset;
  p.time = time;
  // The fill byte follows the time: 40 & 15 = 8 gives 0x38. Times 16 apart share a byte.
  p.data = std::string(bytes, static_cast<char>(0x30 + (time & 15)));
  return p;
}

// The size must equal the packetSize of the file layout. That is why the cases with 512 and 65536
// byte packets set packetSize as well.
std::string GoodPacket(uint8_t stream, uint32_t time, uint32_t size) {
  tttest::AsfPacketLayout s;
  s.payloads = {Payload(stream, 0, time, 100)};
  return tttest::BuildPacket(s, size);
}

struct HostileCase {
  const char* name;
  bool video;
  tttest::AsfFileLayout layout;
  // 0 when the file is played, 1 when a packet stops the player, 255 when the header is refused.
  int code;
  const char* out;
  size_t sends;
  size_t cutBytes;  // bytes cut off the end of the file
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// The change runs last, so it can override the fields set here; null leaves them alone. A plain
// function pointer is enough because the lambdas capture nothing.
tttest::AsfFileLayout Packets(bool video, std::vector<std::string> packets, void (*change)(tttest::AsfFileLayout&) = nullptr) {
  tttest::AsfFileLayout s;
  s.video = video;
  s.packets = std::move(packets);
  if (change) change(s);
  return s;
}

// The change must not be null. It runs after the payload is in place, so it may alter payloads[0]
// as well as the packet's own fields.
std::string BadPacket(void (*change)(tttest::AsfPacketLayout&)) {
  tttest::AsfPacketLayout s;
  s.payloads = {Payload(0x81, 0, 0, 100)};
  change(s);
  return tttest::BuildPacket(s, 256);
}

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, IsRefusedOrSentAsFarAsItIsSound) {
  const HostileCase& c = GetParam();
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.asf";
  std::string bytes = tttest::BuildAsf(c.layout);
  // cutBytes must not exceed the file size, or the unsigned difference wraps. Cutting 10 bytes
  // leaves 246 of the last 256-byte packet, and PartialLastPacket expects that only the whole one
  // before it is sent.
  bytes.resize(bytes.size() - c.cutBytes);
  tttest::WriteFile(path, bytes);
  const tttest::ToolRun run =
      RunTool(c.video ? "asf_video_player" : "asf_audio_player", {path}, {{"SIM_TIME_SCALE", "0.01"}});
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.Calls("RUASendData").size(), c.sends);
  // A player that stops on a bad packet must not go on to wait for the end of playing, which would
  // read properties over and over. The limit of 20 leaves room for the reads of the set-up.
  if (c.code == 1) {
    EXPECT_LT(run.Calls("RUAGetProperty").size(), 20u);  // no end poll
  }
  EXPECT_EQ(run.Exit("chip_blocks"), c.code == 255 ? "no exit line" : "0");
}

constexpr const char* kPacketError = "Packet error! Terminating program...\n";

// OpaqueData puts a good packet first to show that it is still sent. In ASF a replicated length of
// 1 means compressed data and 2 to 7 are invalid, hence the different messages for 1 and 3. A
// padding of 250 plus the payload of 100 cannot fit in 256 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, Hostile,
    testing::Values(
        HostileCase{"Sound", false, Packets(false, {GoodPacket(1, 0, 256), GoodPacket(1, 40, 256)}), 0, "", 2, 0},
        HostileCase{"OpaqueData", false,
                    Packets(false, {GoodPacket(1, 0, 256), BadPacket([](tttest::AsfPacketLayout& s) { s.errorCorrectionFlags = 0x92; })}),
                    1, "Opaque data encountered.  Cannot handle! Terminating program...\n", 1, 0},
        HostileCase{"Compressed", true, Packets(true, {BadPacket([](tttest::AsfPacketLayout& s) { s.payloads[0].replicated = 1; })}),
                    1, "Compressed data encountered! Cannot handle! Terminating program...\n", 0, 0},
        HostileCase{"ReplicatedBelowEight", true,
                    Packets(true, {BadPacket([](tttest::AsfPacketLayout& s) { s.payloads[0].replicated = 3; })}), 1, kPacketError, 0, 0},
        HostileCase{"NoReplicatedLength", false,
                    Packets(false, {BadPacket([](tttest::AsfPacketLayout& s) { s.property = 0x5C; })}), 1, kPacketError, 0, 0},
        HostileCase{"PaddingPastThePacket", false,
                    Packets(false, {BadPacket([](tttest::AsfPacketLayout& s) { s.padding = 250; })}), 1, kPacketError, 0, 0},
        HostileCase{"PartialLastPacket", false, Packets(false, {GoodPacket(1, 0, 256), GoodPacket(1, 40, 256)}), 0, "", 1, 10},
        HostileCase{"BroadcastCountZero", false,
                    Packets(false, {GoodPacket(1, 0, 256), GoodPacket(1, 40, 256), GoodPacket(1, 80, 256)},
                            [](tttest::AsfFileLayout& s) { s.countPackets = false; }),
                    0, "", 3, 0},
        HostileCase{"BroadcastNoDataSize", false,
                    Packets(false, {GoodPacket(1, 0, 256), GoodPacket(1, 40, 256)},
                            [](tttest::AsfFileLayout& s) { s.countPackets = false; s.dataSizeZero = true; }),
                    0, "", 2, 0},
        HostileCase{"LargestPacketSize", false,
                    Packets(false, {GoodPacket(1, 0, 65536)}, [](tttest::AsfFileLayout& s) { s.packetSize = 65536; }), 0, "", 1, 0},
        HostileCase{"PacketSizeZero", false, Packets(false, {}, [](tttest::AsfFileLayout& s) { s.packetSize = 0; }), 255,
                    "Error parsing the ASF header!\n", 0, 0},
        HostileCase{"NoDataObject", true, Packets(true, {}, [](tttest::AsfFileLayout& s) { s.dataObject = false; }), 255,
                    "Error parsing the ASF header!\n", 0, 0}),
    [](const testing::TestParamInfo<HostileCase>& tp) { return std::string(tp.param.name); });

// The preroll is taken off each time and the result stops at zero: 100 - 3000 gives 0, not a
// wrapped value, and 3500 - 3000 gives 500.
TEST(Hostile, TimeBelowPrerollIsStampedZero) {
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.asf";
  tttest::WriteFile(path, tttest::BuildAsf(Packets(true, {GoodPacket(0x81, 100, 256), GoodPacket(0x81, 3500, 256)},
                                                   [](tttest::AsfFileLayout& s) { s.preroll = 3000; })));
  const tttest::ToolRun run = RunTool("asf_video_player", {path}, {{"SIM_TIME_SCALE", "0.01"}});
  EXPECT_EQ(run.code, 0);
  const auto sends = run.Calls("RUASendData");
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].at("pts"), "0");
  EXPECT_EQ(sends[1].at("pts"), "500");
}

TEST(Hostile, StampsOnlyAtObjectStartsAfterAKeyFrame) {
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.asf";
  tttest::AsfPacketLayout cut;
  cut.multiple = true;
  // In order: an object start before the first key frame, so no stamp; a key frame, stamped 80;
  // its continuation at offset 50, no stamp; a new object, stamped 120. The unstamped payloads are
  // sent all the same.
  cut.payloads = {Payload(1, 0, 40, 50), Payload(0x81, 0, 80, 50), Payload(1, 50, 80, 50), Payload(1, 0, 120, 50)};
  tttest::WriteFile(path, tttest::BuildAsf(Packets(true, {tttest::BuildPacket(cut, 512)},
                                                   [](tttest::AsfFileLayout& s) { s.packetSize = 512; })));
  const tttest::ToolRun run = RunTool("asf_video_player", {path}, {{"SIM_TIME_SCALE", "0.01"}});
  EXPECT_EQ(run.code, 0);
  std::vector<std::string> flags;
  for (const auto& s : run.Calls("RUASendData")) flags.push_back(s.at("pts_flags") + "@" + s.at("pts"));
  EXPECT_EQ(flags, (std::vector<std::string>{"0@0", "1@80", "0@0", "1@120"}));
}

// ---- hostile WAV files through wav_pcm_player --------------------------------

void Le(std::string* out, uint64_t v, int bytes) {
  // Low byte first, as WAV needs it: 8000 is 0x1F40 and goes out as 40 1F 00 00. Bits above the
  // given width are dropped.
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// A negative sizeField writes the true body size; any other value is written as it stands, so a
// header can lie about its data. The 64-bit type lets 0xFFFFFFFF pass as a positive number.
std::string WavChunk(const std::string& id, const std::string& body, int64_t sizeField = -1) {
  std::string c = id;
  Le(&c, sizeField >= 0 ? static_cast<uint64_t>(sizeField) : body.size(), 4);
  c += body;
  // RIFF chunks start at even offsets. The pad byte is not in the size field: "odd" has size 3 and
  // takes 4 bytes.
  if (body.size() & 1) c.push_back('\0');
  return c;
}

// The fields agree with each other: 2 channels of 16 bits make 4 bytes a frame, and 8000 frames
// make 32000 bytes a second. The body is 16 bytes long.
std::string WavFormat() {
  std::string f;
  for (uint64_t v : {1u, 2u}) Le(&f, v, 2);  // PCM, 2 channels
  Le(&f, 8000, 4);
  Le(&f, 32000, 4);
  Le(&f, 4, 2);
  Le(&f, 16, 2);
  return f;
}

// The explicit length keeps the four zero bytes, which a plain literal would end at. Files with
// this zero RIFF size are still expected to play.
std::string Riff(const std::string& chunks) { return "RIFF" + std::string("\x00\x00\x00\x00", 4) + "WAVE" + chunks; }

struct WavFileCase {
  const char* name;
  std::string file;
  int code;
  const char* out;
  std::string sent;  // what module 28 gets
};
void PrintTo(const WavFileCase& c, std::ostream* os) { *os << c.name; }

const std::string kPcm(5000, '\x42');

class HostileWav : public testing::TestWithParam<WavFileCase> {};

TEST_P(HostileWav, SendsExactlyTheDataChunk) {
  const WavFileCase& c = GetParam();
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.wav";
  tttest::WriteFile(path, c.file);
  const tttest::ToolRun run = RunTool("wav_pcm_player", {path});
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(run.out, c.out);
  if (c.code != 0) return;
  char hex[65];
  sim_sha256_hex(c.sent.data(), c.sent.size(), hex);
  // When nothing was sent Sha gives an empty string, whereas the hash of no bytes is still 64
  // digits, so EmptyData needs its own branch.
  EXPECT_EQ(run.Sha(28), c.sent.empty() ? "" : hex);
  EXPECT_EQ(run.Bytes(28), c.sent.size());
}

// Truncated keeps 30 bytes: 12 of the RIFF header, 8 of the chunk header and 10 of the 16 format
// bytes. In DataSizeBeyondTheFile the end of the file, not the size field, ends the sending.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileWav,
    testing::Values(
        WavFileCase{"DataSizeBeyondTheFile", Riff(WavChunk("fmt ", WavFormat()) + WavChunk("data", kPcm, 0xFFFFFFFF)), 0,
                    "", kPcm},
        WavFileCase{"ChunkAfterTheData",
                    Riff(WavChunk("fmt ", WavFormat()) + WavChunk("data", kPcm) + WavChunk("LIST", "trailing")), 0, "",
                    kPcm},
        WavFileCase{"OddChunkBeforeTheFormat",
                    Riff(WavChunk("junk", "odd") + WavChunk("fmt ", WavFormat()) + WavChunk("data", kPcm)), 0, "", kPcm},
        WavFileCase{"EmptyData", Riff(WavChunk("fmt ", WavFormat()) + WavChunk("data", "")), 0, "", ""},
        WavFileCase{"DataBeforeTheFormat", Riff(WavChunk("data", kPcm) + WavChunk("fmt ", WavFormat())), 255,
                    "Not a valid WAV file!\n", ""},
        WavFileCase{"Truncated", Riff(WavChunk("fmt ", WavFormat())).substr(0, 30), 255, "Not a valid WAV file!\n", ""}),
    [](const testing::TestParamInfo<WavFileCase>& tp) { return std::string(tp.param.name); });

// ---- ramtrawl's command line ------------------------------------------------

struct TrawlRun {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* out;  // regular expression; %p stands for the program
};
void PrintTo(const TrawlRun& c, std::ostream* os) { *os << c.name; }

class Ramtrawl : public testing::TestWithParam<TrawlRun> {};

TEST_P(Ramtrawl, PrintsItsLinesAndExits) {
  const TrawlRun& c = GetParam();
  const tttest::ToolRun run = RunTool("ramtrawl", c.args);
  EXPECT_EQ(run.code, c.code);
  std::string pattern = c.out;
  // Puts a backslash before each character that is special in a regular expression, so a '.' or
  // '+' in the build path matches only itself.
  const std::string program = std::regex_replace(std::string(KV_TESTTOOLS_DIR) + "/ramtrawl",
                                                 std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  // Replaces the first %p until none is left. The program path must not contain %p itself, or the
  // loop would not end.
  for (std::size_t at; (at = pattern.find("%p")) != std::string::npos;) pattern.replace(at, 2, program);
  // regex_match has to cover the whole output, so an extra line fails the test.
  EXPECT_TRUE(std::regex_match(run.out, std::regex(pattern))) << run.out;
}

#define ADDR "0x[0-9A-F]+"
// 1 MB is 1048576 bytes. 4096 MB is 2^32 bytes, one more than 32 bits can hold, and is refused
// like 0 and -1. A pass count is not refused: "abc" counts as 0, and -1 is printed back.
INSTANTIATE_TEST_SUITE_P(
    Lines, Ramtrawl,
    testing::Values(
        TrawlRun{"OneMbThreePasses", {"1", "3"}, 0,
                 "%p 1\\(MB\\) LOOP=3\nramtrawl\\(" ADDR ",1048576,0,LOOP=3\\)\ntest 1048576B is passed for 3 times\n"},
        TrawlRun{"TwoMbOnePass", {"2", "1"}, 0,
                 "%p 2\\(MB\\) LOOP=1\nramtrawl\\(" ADDR ",2097152,0,LOOP=1\\)\ntest 2097152B is passed for 1 times\n"},
        TrawlRun{"ZeroPasses", {"1", "0"}, 0,
                 "%p 1\\(MB\\) LOOP=0\nramtrawl\\(" ADDR ",1048576,0,LOOP=0\\)\ntest 1048576B is passed for 0 times\n"},
        TrawlRun{"NegativePasses", {"2", "-1"}, 0,
                 "%p 2\\(MB\\) LOOP=-1\nramtrawl\\(" ADDR ",2097152,0,LOOP=-1\\)\ntest 2097152B is passed for -1 times\n"},
        TrawlRun{"NonNumericPasses", {"1", "abc"}, 0,
                 "%p 1\\(MB\\) LOOP=0\nramtrawl\\(" ADDR ",1048576,0,LOOP=0\\)\ntest 1048576B is passed for 0 times\n"},
        TrawlRun{"OneArgument", {"1"}, 255, "Usage: %p num\\(MB\\) loop\n"},
        TrawlRun{"ThreeArguments", {"1", "2", "3"}, 255, "Usage: %p num\\(MB\\) loop\n"},
        TrawlRun{"ZeroMb", {"0", "1"}, 1, "%p 0\\(MB\\) LOOP=1\nCannot test 0\\(MB\\)\n"},
        TrawlRun{"NegativeMb", {"-1", "1"}, 1, "%p -1\\(MB\\) LOOP=1\nCannot test -1\\(MB\\)\n"},
        TrawlRun{"FourGigabytes", {"4096", "1"}, 1, "%p 4096\\(MB\\) LOOP=1\nCannot test 4096\\(MB\\)\n"}),
    [](const testing::TestParamInfo<TrawlRun>& tp) { return std::string(tp.param.name); });

}  // namespace
