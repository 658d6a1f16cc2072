// The settings store: the reader over the file's bytes, the load from the
// device tree, and the writer through the real settings tool stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/test_support.h"
#include "controller/settings.h"

namespace {

namespace fs = std::filesystem;

// Checks the settings in three stages: text parsed into the structure, a file loaded through a
// device path, and values written by the settings tool. The reader tests pass fixture files or
// literal text straight to the parser, often with members filled beforehand to show which ones it
// leaves alone. The tree tests copy the firmware folders into a temporary directory and point
// DEVICE_ROOT at it, then judge a write by its status, its printed line, the tool's call log and
// the resulting file.
std::string Fixture(const std::string& name) { return kvtest::ReadFile(std::string(KV_CONTROLLER_FIXTURES) + "/" + name); }

// Starts from a zeroed structure, so a member whose key is missing from the text reads as 0 or
// empty.
typeKelvaroSettings Parsed(const std::string& text, const typeSettingsHooks* hooks = nullptr) {
  typeKelvaroSettings s{};
  ParseSettings(text.data(), text.size(), &s, hooks);
  return s;
}

TEST(SettingsReader, LinesCommentsAndValues) {
  typeKelvaroSettings s{};
  // A value set beforehand separates a member that was left alone from one that was written as
  // empty.
  std::strcpy(s.netIP, "kept");
  s.saturation = 9;
  const std::string text = Fixture("mixed.txt");
  ParseSettings(text.data(), text.size(), &s);
  EXPECT_STREQ(s.language, "DE");
  EXPECT_EQ(s.languageSet, 1u) << "present with the value 0 still counts";
  EXPECT_EQ(s.volume, 268435456u) << "a carriage return after the number";
  EXPECT_EQ(s.saturation, 128u) << "only the spelling SATUTATION is the key";
  EXPECT_EQ(s.contrast, 200u) << "the value after the last \"=\"";
  EXPECT_EQ(s.brightness, -12);
  EXPECT_EQ(s.jpegDecode, 145u);
  EXPECT_EQ(s.tvStandard, 134u) << "a last line without a line feed";
  EXPECT_STREQ(s.netIP, "kept") << "a line without \"=\" is ignored";
}

TEST(SettingsReader, ALongLineIsOneLineAndTextsAreCut) {
  // The long HOSTNAME line ends "IP=6.6.6.6": read whole, its value is the
  // text after its last "=", and no piece of it is read as a line of its own.
  typeKelvaroSettings s = Parsed(Fixture("long_line.txt"));
  EXPECT_STREQ(s.hostName, "6.6.6.6");
  EXPECT_STREQ(s.netIP, "") << "the tail of the long line set IP";
  // The text is cut to 19 characters and still terminated; without the terminator, building this
  // string would read on past the member.
  EXPECT_EQ(std::string(s.netDNS), std::string(19, 'd'));
  EXPECT_STREQ(s.parentalPassword, "1234");
}

TEST(SettingsReader, NumbersInTheMembersWidth) {
  typeKelvaroSettings s{};
  // Not 0, so the check below shows that a value without a number overwrites the member instead of
  // being skipped.
  s.slideTime = 7;
  const std::string text = Fixture("numbers.txt");
  ParseSettings(text.data(), text.size(), &s);
  // The signed form of this volume is -2147483648, which has the same 32 bits as 2147483648.
  EXPECT_EQ(s.volume, 2147483648u) << "the old signed form of a large volume";
  EXPECT_EQ(s.hdmiResolution, 2147483648u);
  // Only the low byte is kept: 300 - 256 = 44.
  EXPECT_EQ(s.brightness, static_cast<RMint8>(300 & 0xff));
  EXPECT_EQ(s.dvdRegion, 255u);
  EXPECT_EQ(s.slideTime, 0u) << "no number reads as 0";
  EXPECT_EQ(s.fontSize, 24u);
}

// Lines end at the line feed alone, so a text from a file with CR LF endings keeps the carriage
// return, whereas a number simply stops before it.
TEST(SettingsReader, TextValuesKeepACarriageReturn) {
  typeKelvaroSettings s = Parsed("LANGUAGE=EN\r\nHOSTNAME=box\r\n");
  EXPECT_STREQ(s.language, "EN\r");
  EXPECT_STREQ(s.hostName, "box\r");
}

TEST(SettingsReader, SortAndVideoSiteGoToTheirHooks) {
  struct Seen {
    std::vector<RMuint32> sorts;
    std::vector<std::string> youtube;
  } seen;
  // The lambdas capture nothing; they reach seen through the user pointer given as the last
  // member.
  typeSettingsHooks hooks{[](void* u, RMuint32 m) { static_cast<Seen*>(u)->sorts.push_back(m); },
                          [](void* u, const char* v) { static_cast<Seen*>(u)->youtube.push_back(v); }, &seen};
  // The sort hook gets a number, so x arrives as 0, and it is called once for each line in file
  // order. The video site hook gets the raw text.
  Parsed("SORT=3\nYOUTUBE=17\nSORT=x\n", &hooks);
  EXPECT_EQ(seen.sorts, (std::vector<RMuint32>{3, 0}));
  EXPECT_EQ(seen.youtube, (std::vector<std::string>{"17"}));
  Parsed("SORT=3\n");  // without hooks nothing is called
}

// Gives each test its own copy of the firmware folders, so the tool can run and change files
// without touching the source tree.
class SettingsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"upgrade", "lib", "etc"}) {
      fs::copy(fs::path(KV_SOURCE_DIR) / "firmware" / dir, fs::path(dir_.path()) / dir, fs::copy_options::recursive);
    }
    fs::create_directories(fs::path(dir_.path()) / "tmp");
    fs::remove(Host("/etc/SETUP.default"));
  }
  std::string Host(const std::string& device) const { return dir_.path() + device; }
  // Replaces the whole file and creates missing parent folders, which the failure switch under
  // /tmp/firmware-fail depends on.
  void Write(const std::string& device, const std::string& text) const {
    fs::create_directories(fs::path(Host(device)).parent_path());
    std::ofstream(Host(device), std::ios::binary) << text;
  }
  // One element for each logged run, in order. A log that was removed and not written again gives
  // an empty list, which is how a refused value is shown to have started nothing.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::istringstream in(kvtest::ReadFile(Host("/tmp/firmware-calls.log")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  kvtest::TempDir dir_;
  // Declared after dir_ because it needs the path at construction; members are destroyed in
  // reverse order, so it also goes before the directory does.
  kvtest::ScopedEnv root_{"DEVICE_ROOT", dir_.path()};
};

// Loading writes only the keys it finds: the second file has no HOSTNAME, so first stays while the
// volume goes from 5 to 6. The failed third load leaves both values in place.
TEST_F(SettingsTree, ReloadKeepsWhatTheFileNoLongerHolds) {
  typeKelvaroSettings s{};
  Write("/etc/SETUP", "HOSTNAME=first\nVOLUME=5\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(LoadSettingsFile("/etc/SETUP", &s), RM_OK);
  Write("/etc/SETUP", "VOLUME=6\n");
  ASSERT_EQ(LoadSettingsFile("/etc/SETUP", &s), RM_OK);
  fs::remove(Host("/etc/SETUP"));
  EXPECT_EQ(LoadSettingsFile("/etc/SETUP", &s), RM_ERROR);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(s.hostName, "first");
  EXPECT_EQ(s.volume, 6u);
  EXPECT_NE(out.find("LoadSettings()\nLoadSettings() error, open /etc/SETUP failed\n"), std::string::npos) << out;
}

// Values reach the tool as one argument each: the file holds them as they
// were typed and no shell ever sees them; values the tool would misread
// are refused before any run.
TEST_F(SettingsTree, ValuesReachTheToolAsOneArgument) {
  struct Case {
    std::string value;
    bool accepted;
    std::string logged;  // the call log's quoted argument
  } cases[] = {
      {"a;touch " + Host("/tmp/P"), true, "'a;touch " + Host("/tmp/P") + "'"},
      {"$(id)", true, "'$(id)'"},
      {"`id`", true, "'`id`'"},
      {"say \"hi\" it's", true, "'say \"hi\" it\\'s'"},
      {"-n", false, ""},
      {"x\nIP=1", false, ""},
      {"x\rY", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Log and settings file are reset for every value, so the expected contents hold exactly one
    // run and one added line.
    fs::remove(Host("/tmp/firmware-calls.log"));
    Write("/etc/SETUP", "IP=dhcp\n");
    testing::internal::CaptureStdout();
    const RMstatus status = SetupSetText("HOSTNAME", c.value, "exec1");
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.accepted) {
      EXPECT_EQ(status, RM_OK);
      // The log shows the argument quoted, with an inner quote escaped, while the settings file
      // and the printed line carry the value unchanged.
      EXPECT_EQ(Calls(), std::vector<std::string>{"/etc/SETUP_set 'HOSTNAME' " + c.logged});
      EXPECT_EQ(kvtest::ReadFile(Host("/etc/SETUP")), "IP=dhcp\nHOSTNAME=" + c.value + "\n");
      EXPECT_NE(out.find("exec1 /etc/SETUP_set HOSTNAME " + c.value + "\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(status, RM_ERROR);
      EXPECT_TRUE(Calls().empty());
      EXPECT_EQ(kvtest::ReadFile(Host("/etc/SETUP")), "IP=dhcp\n");
    }
    // The first value names this file in a touch command; it would exist if a shell had
    // interpreted the text after the semicolon.
    EXPECT_FALSE(fs::exists(Host("/tmp/P")));
  }
}

TEST_F(SettingsTree, NumbersAndTheSaveScript) {
  fs::remove(Host("/tmp/firmware-calls.log"));
  testing::internal::CaptureStdout();
  // The argument's type picks signed or unsigned printing: -12 keeps its sign, and 2147483648 must
  // not come out negative.
  EXPECT_EQ(SetupSetNumber("BRIGHTNESS", RMint32{-12}), RM_OK);
  EXPECT_EQ(SetupSetNumber("VOLUME", RMuint32{2147483648u}, "exec1"), RM_OK);
  EXPECT_EQ(SetupSave(), RM_OK);
  // A failing tool is printed and answered, nothing more.
  Write("/tmp/firmware-fail/SETUP_set", "3\n");
  // The file written just above makes the tool exit with 3. The run is still logged, so the call
  // list below has four entries, the save script among them without arguments.
  EXPECT_EQ(SetupSetNumber("CONTRAST", RMuint32{1}), RM_ERROR);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"/etc/SETUP_set 'BRIGHTNESS' '-12'",
                                               "/etc/SETUP_set 'VOLUME' '2147483648'", "/upgrade/setup_save.sh",
                                               "/etc/SETUP_set 'CONTRAST' '1'"}));
  EXPECT_NE(out.find("exec1 /etc/SETUP_set VOLUME 2147483648\n"), std::string::npos) << out;
  EXPECT_NE(out.find("/etc/SETUP_set: exit 3"), std::string::npos) << out;
}

}  // namespace
