/*
 * Runs ParseOptions on short word lists and checks its answer, the options it stores and what it
 * prints on each stream. Parse() makes the call for the tests below it: it builds an argv,
 * captures both streams and copies the device texts out, so that a test compares plain strings.
 * One table covers the options and paths; separate tests cover the usage text and the length limit
 * for folders.
 */
#include <string>
#include <vector>

#include "app/options.h"
#include "test_support.h"

namespace {

struct ParseRun {
  OptionsResult result;
  KelvaroOptions options;  // device pointers point into the parsed words
  std::string device;
  std::string remote;
  bool hasRemote;
  std::string out;
  std::string err;
};

ParseRun Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the loop goes by reference; a copy would be
  // gone before ParseOptions reads it. The null pushed next ends argv as it does for main() and is
  // not counted in args.size().
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ParseRun run{};
  testing::internal::CaptureStderr();
  run.out = CaptureStdout([&] {
    run.result = ParseOptions(static_cast<int>(args.size()), argv.data(), &run.options);
  });
  run.err = testing::internal::GetCapturedStderr();
  if (run.options.mediaDevice) run.device = run.options.mediaDevice;
  run.hasRemote = run.options.remoteDevice != nullptr;
  if (run.hasRemote) run.remote = run.options.remoteDevice;
  // args dies when this function returns and the pointers would dangle; by now device and remote
  // hold copies.
  run.options.mediaDevice = run.options.remoteDevice = nullptr;
  return run;
}

struct OptionCase {
  std::vector<std::string> args;
  OptionsResult result;
  const char* device;  // null: none
  const char* remote;
  unsigned board;
  int hdProfile;
  const char* out;  // expected on stdout (usage cases: checked elsewhere)
  const char* err;
};

// An option keeps its effect even when the run ends in Usage: "-sd -m 2" leaves profile 0 and
// board 2. In "-m /m /r" the word /m is taken as the number, giving board 0, so /r becomes the
// device.
TEST(Options, Table) {
  const OptionCase cases[] = {
      {{"kelvaro", "/media"}, OptionsResult::Ok, "/media", nullptr, 0, 1, "", ""},
      {{"kelvaro", "/dev/sda1", "/dev/ir"}, OptionsResult::Ok, "/dev/sda1", "/dev/ir", 0, 1, "", ""},
      {{"kelvaro", "/m", "/r", "extra"}, OptionsResult::Ok, "/m", "/r", 0, 1, "", ""},
      {{"kelvaro", "-m", "1", "/m"}, OptionsResult::Ok, "/m", nullptr, 1, 1, "board number 1\n", ""},
      {{"kelvaro", "-m", "0x10", "/m"}, OptionsResult::Ok, "/m", nullptr, 16, 1, "board number 16\n", ""},
      {{"kelvaro", "-m", "010", "/m"}, OptionsResult::Ok, "/m", nullptr, 8, 1, "board number 8\n", ""},
      // "-m" takes the next word whatever it is.
      {{"kelvaro", "-m", "/m", "/r"}, OptionsResult::Ok, "/r", nullptr, 0, 1, "board number 0\n", ""},
      {{"kelvaro", "-sd", "/m"}, OptionsResult::Ok, "/m", nullptr, 0, 0, "Use SD profile ...\n", ""},
      {{"kelvaro", "-di", "/m"}, OptionsResult::Ok, "/m", nullptr, 0, 1, "HDMI internal selected\n", ""},
      {{"kelvaro", "-x", "--y", "/m"}, OptionsResult::Ok, "/m", nullptr, 0, 1, "",
       "Unknown option : -x\nUnknown option : --y\n"},
      {{"kelvaro"}, OptionsResult::Usage, nullptr, nullptr, 0, 1, nullptr, ""},
      {{"kelvaro", "-m"}, OptionsResult::Usage, nullptr, nullptr, 0, 1, nullptr, ""},
      {{"kelvaro", "-sd", "-m", "2"}, OptionsResult::Usage, nullptr, nullptr, 2, 0, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ParseRun run = Parse(c.args);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.options.boardNumber, c.board);
    EXPECT_EQ(run.options.hdProfile, c.hdProfile);
    EXPECT_EQ(run.err, c.err);
    // Usage cases have a null out, which must not be compared with a std::string.
    if (c.result == OptionsResult::Ok) {
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.device, c.device);
      EXPECT_EQ(run.hasRemote, c.remote != nullptr);
      EXPECT_EQ(run.remote, c.remote ? c.remote : "");
    }
  }
}

TEST(Options, UsageTextMatchesGolden) {
  ParseRun run = Parse({"kelvaro"});
  EXPECT_EQ(run.out, ReadFixture("usage.txt"));
  // Options only: the usage text follows what the options printed.
  run = Parse({"kelvaro", "-sd"});
  EXPECT_EQ(run.out, "Use SD profile ...\n" + ReadFixture("usage.txt"));
}

TEST(Options, FolderLengthLimit) {
  // The slash and 1021 letters make 1022 characters, the longest folder accepted; one more letter
  // is refused.
  ParseRun ok = Parse({"kelvaro", "/" + std::string(1021, 'a')});
  EXPECT_EQ(ok.result, OptionsResult::Ok);
  ParseRun refused = Parse({"kelvaro", "/" + std::string(1022, 'a')});
  EXPECT_EQ(refused.result, OptionsResult::FolderTooLong);
  EXPECT_EQ(refused.err, "Folder path too long: 1023 characters (at most 1022)\n");
  // A device path is not a folder: never refused for its length.
  ParseRun device = Parse({"kelvaro", "/dev/" + std::string(2000, 'd')});
  EXPECT_EQ(device.result, OptionsResult::Ok);
}

}  // namespace
