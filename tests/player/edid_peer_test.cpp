// edid-decode, a real EDID reader, accepts the EDIDs the simulated TVs send
// and finds the same preferred timing as the simulation's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/process_runner.h"
#include "sdk_test_support.h"
#include "sim/sim_hdmi.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, because the failed stream has nothing to
// copy. A missing report therefore shows up later as a search that finds nothing.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs edid-decode on a file; its report.
std::string Decode(const std::string& file, const std::string& dir, int* code) {
  kv::RunOptions o;
  o.stdoutPath = dir + "/report.txt";
  o.stderrToStdout = true;
  // Standard error goes into the same report, so the tool's complaints appear in the assertion
  // messages. An ending other than a normal exit, such as a signal, becomes -1 in `code`, which
  // keeps it apart from real exit codes.
  kv::RunResult r = kv::Run({"edid-decode", "-c", file}, o);
  *code = r.status.kind == kv::ExitStatus::Kind::Exited ? r.status.code : -1;
  return Slurp(o.stdoutPath);
}

// The ASSERT macros leave only this function, so after a fatal failure here the caller goes on
// with its next file. SCOPED_TRACE is what names the file in those failures.
void Compare(const std::string& file, const std::string& dir) {
  SCOPED_TRACE(file);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<RMuint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sim_edid_info info;
  ASSERT_EQ(sim_edid_parse(bytes.data(), static_cast<RMuint32>(bytes.size()), &info), RM_OK);
  int code = 0;
  const std::string report = Decode(file, dir, &code);
  ASSERT_EQ(code, 0) << report;
  // "DTD 1:  1920x1080   60.000000 Hz  16:9 ..." (the layout of edid-decode 2022)
  std::smatch m;
  // For the sample line above, the groups are 1920, 1080, an empty interlace mark and 60.000000. A
  // miss must be fatal, since the number conversions below would throw on empty groups.
  ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(DTD 1:\s+(\d+)x(\d+)(i?)\s+([0-9.]+) Hz)"))) << report;
  EXPECT_EQ(std::stoul(m[1]), info.preferred.width);
  EXPECT_NE(report.find("EDID conformity: PASS"), std::string::npos) << report;
  EXPECT_EQ(m[3], "");  // the fixtures' preferred timings are progressive
  EXPECT_EQ(std::stoul(m[2]), info.preferred.height);
  // The report gives hertz and the simulation gives millihertz: 60.000000 becomes 60000. The
  // tolerance of 2 mHz absorbs rounding in either reader.
  EXPECT_NEAR(std::stod(m[4]) * 1000.0, static_cast<double>(info.preferred.refreshMilliHz), 2.0);
}

TEST(EdidPeer, EdidDecodeAgreesOnTheFixturesAndTheDefaultTv) {
  sdktest::TempDir dir;
  int code = 0;
  // This run only probes for the tool. Its verdict on the empty input does not matter; just a
  // process that did not exit normally (-1) or the shell's "command not found" code (127) skips
  // the test.
  Decode("/dev/null", dir.Path(), &code);
  if (code == -1 || code == 127) GTEST_SKIP() << "edid-decode is not installed";
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(KV_PLAYER_FIXTURES) / "edid")) {
    if (e.path().extension() != ".bin") continue;
    // rfind with position 0 can match only at the start, so this tests for the prefix "bad".
    if (e.path().filename().string().rfind("bad", 0) == 0) {
      // Both readers refuse a broken one.
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<RMuint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      sim_edid_info info;
      EXPECT_EQ(sim_edid_parse(bytes.data(), static_cast<RMuint32>(bytes.size()), &info), RM_ERROR) << e.path();
      const std::string report = Decode(e.path().string(), dir.Path(), &code);
      EXPECT_EQ(report.find("EDID conformity: PASS"), std::string::npos) << report;
      continue;
    }
    Compare(e.path().string(), dir.Path());
    ++files;
  }
  // Without this bound, an empty fixture directory would let the loop pass with nothing compared.
  // The "bad" files leave the loop early and do not count.
  EXPECT_GE(files, 3u);
  // The default TV: plugged in through the environment's file.
  RMuint8 edid[256];
  // The count of 15 passed below has to match this list.
  const RMuint32 vics[] = {16, 4, 5, 31, 19, 20, 2, 3, 17, 18, 1, 6, 7, 21, 22};
  const RMuint32 n = sim_edid_build("KELVARO TV", 16, vics, 15, edid, sizeof edid);
  const std::string file = dir.Path() + "/default.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Compare opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(edid), n);
  Compare(file, dir.Path());
}

}  // namespace
