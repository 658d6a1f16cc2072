// Against libavcodec and ffmpeg themselves: the committed oracle dumps are
// what libavcodec makes of the fixtures today; fresh streams from its
// encoder decode to its records; ffmpeg's remux to 192-byte packets gives
// the same records.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/process_runner.h"
#include "loaded_api.h"
#include "oracle_compare.h"

namespace dvbsub_test {
namespace {

// Each test works in a scratch directory of its own, made in SetUp and deleted in TearDown, so the
// streams, dumps and stderr text of one test cannot be picked up by the next.
class dvbsubPeer : public NoLeakTest {
 protected:
  void SetUp() override {
    NoLeakTest::SetUp();
    setenv("DEVICE_ROOT", "", 1);
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char dir[] = "/tmp/dvbsub-peer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    kv::Run({"rm", "-rf", "--", dir_}, {});
    NoLeakTest::TearDown();
  }
  // Runs a program with its output into `out`; false when it failed.
  bool RunTo(const std::vector<std::string>& argv, const std::string& out) {
    kv::RunOptions o;
    o.stdoutPath = out;
    // Each run writes the same stderr file, so the failure message has to read it before another
    // program is started.
    o.stderrPath = dir_ + "/stderr";
    o.timeoutMs = 60000;
    kv::RunResult r = kv::Run(argv, o);
    if (!r.status.Ok()) ADD_FAILURE() << argv[0] << ": " << r.status.Describe() << "\n" << ReadText(dir_ + "/stderr");
    return r.status.Ok();
  }
  // Decodes a whole file with a fresh decoder in a single Send and returns its records as text,
  // one line each. The type must match the file's packet size: TS188 for .ts, TS192 for the
  // remuxed .m2ts.
  std::string Ours(const std::string& file, unsigned demuxType = RM_VDEMUX_TYPE_TS188) {
    Bytes data = ReadFile(file);
    Decoder d(Loaded(), 1, 2, 0, demuxType);
    d.Send(data);
    return FormatAll(d.records());
  }
  std::string dir_;
};

const char* const kFixtures[] = {"sub2bit", "sub4bit", "sub8bit", "sub4bit_hd"};

TEST_F(dvbsubPeer, OracleDumpsAreCurrent) {
  for (const char* name : kFixtures) {
    std::string out = dir_ + "/" + name + ".avdump";
    ASSERT_TRUE(RunTo({DVBSUB_AVDUMP, Fixture(std::string(name) + ".ts")}, out));
    EXPECT_EQ(ReadText(out), ReadText(Fixture(std::string(name) + ".avdump"))) << name;
  }
}

TEST_F(dvbsubPeer, FreshEncoderStreamsMatchTheDecoder) {
  struct Stream {
    const char* colours;
    const char* regions;
    const char* display;
    const char* seed;
  } streams[] = {
      {"4", "3", nullptr, "101"},       {"16", "3", nullptr, "102"},  {"256", "2", nullptr, "103"},
      {"16", "2", "1280x720", "104"},   {"256", "3", "1920x1080", "105"}, {"4", "1", "720x480", "106"},
  };
  for (const Stream& s : streams) {
    SCOPED_TRACE(std::string(s.colours) + " colours, seed " + s.seed);
    std::string ts = dir_ + "/fresh.ts";
    std::vector<std::string> argv = {DVBSUB_MKSTREAM, ts, "--colours", s.colours, "--sets", "6",
                                     "--regions", s.regions, "--seed", s.seed};
    if (s.display) {
      argv.push_back("--display");
      argv.push_back(s.display);
    }
    // The files in the scratch directory are overwritten in each round. Stopping at a failed
    // program keeps the comparison from using the previous round's stream or dump.
    ASSERT_TRUE(RunTo(argv, dir_ + "/mkstream.out"));
    ASSERT_TRUE(RunTo({DVBSUB_AVDUMP, ts}, dir_ + "/fresh.avdump"));
    std::vector<DumpLine> oracle = ParseDump(ReadText(dir_ + "/fresh.avdump"));
    // Without this check, a stream that yields no records on either side could pass as a match.
    ASSERT_FALSE(oracle.empty());
    EXPECT_EQ(CompareWithOracle(ParseDump(Ours(ts)), oracle), "");
  }
}

TEST_F(dvbsubPeer, FfmpegRemuxTo192BytePackets) {
  for (const char* name : {"sub4bit", "sub8bit"}) {
    std::string m2ts = dir_ + "/" + name + ".m2ts";
    // Stream copy leaves the subtitle payload as it was and -copyts keeps the input time stamps,
    // so start and end times can be compared exactly. The m2ts mode puts four extra bytes before
    // each 188-byte packet.
    ASSERT_TRUE(RunTo({"ffmpeg", "-nostdin", "-v", "error", "-y", "-copyts", "-i", Fixture(std::string(name) + ".ts"),
                       "-map", "0", "-c", "copy", "-streamid", "0:0x1200", "-f", "mpegts", "-mpegts_m2ts_mode", "1",
                       "-muxdelay", "0", m2ts},
                      dir_ + "/ffmpeg.out"));
    std::string want = Ours(Fixture(std::string(name) + ".ts"));
    ASSERT_NE(want, "");
    EXPECT_EQ(Ours(m2ts, RM_VDEMUX_TYPE_TS192), want) << name;
  }
}

}  // namespace
}  // namespace dvbsub_test
