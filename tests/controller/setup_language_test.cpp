// The language switch: the link re-pointed in one step, the script run, the
// description read again; refused codes and missing locales change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "setup_fixture.h"
#include "sim/sim_gfx.h"

namespace {

using setuptest::Has;
using setuptest::SetupTest;
namespace fs = std::filesystem;

class Language : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The locales where the working directory names them.
    fs::create_directory_symlink("../language", tree_.Host("/root/language"));
  }
  std::string Link() { return fs::read_symlink(tree_.Host("/etc/kelvaro_locale")).string(); }
};

TEST_F(Language, SwitchRepointsAndReloads) {
  const std::string out = Out([&] { EXPECT_EQ(G().p_SetLanguage("DE"), RM_OK); });
  EXPECT_EQ(Link(), fs::canonical(tree_.Host("/language")).string() + "/DE");
  EXPECT_TRUE(Has(Calls(), "/upgrade/setup_lang.sh 'DE'"));
  EXPECT_FALSE(fs::exists(tree_.Host("/etc/kelvaro_locale.new")));
  // The description was read again.
  EXPECT_NE(out.find("p_SetLanguage(DE)--\n"), std::string::npos);
  EXPECT_NE(G().Navigation(), nullptr);
}

TEST_F(Language, RefusedCodesAndMissingLocales) {
  const std::string before = Link();
  std::string out = Out([&] { EXPECT_EQ(G().p_SetLanguage("en"), RM_ERROR); });
  EXPECT_NE(out.find("unknown\n"), std::string::npos);
  EXPECT_EQ(Link(), before);
  fs::remove_all(tree_.Host("/language/FR"));
  out = Out([&] { EXPECT_EQ(G().p_SetLanguage("FR"), RM_ERROR); });
  EXPECT_EQ(Link(), before);
  EXPECT_TRUE(Calls().empty());
}

// The settings file gone at the reload: the values read before stay.
TEST_F(Language, MissingSettingsAtTheReloadKeepsTheOldValues) {
  const RMuint32 volume = G().Settings().volume;
  fs::remove(tree_.Host("/etc/SETUP"));
  Out([&] { EXPECT_EQ(G().p_SetLanguage("DE"), RM_OK); });
  EXPECT_EQ(G().Settings().volume, volume);
}

TEST_F(Language, PopupsByName) {
  Out([&] { EXPECT_EQ(G().ShowPopup("SecretFuncPopup"), RM_OK); });
  EXPECT_EQ(Nav().m_currentObject, Id("SecretFuncPopup"));
  Out([&] { EXPECT_EQ(G().RemovePopup("SecretFuncPopup"), RM_OK); });
  EXPECT_NE(Nav().m_currentObject, Id("SecretFuncPopup"));
  Out([&] { EXPECT_EQ(G().ShowPopup("NoSuchPopup"), RM_ERROR); });
  Out([&] { EXPECT_EQ(G().ShowPopup("SecretFuncPopup", 30u), RM_OK); });
  EXPECT_EQ(G().TimerTicks(TIMER_POPUP), 44u);
  Out([&] { EXPECT_EQ(G().ShowPopup("SecretFuncPopup", 0u), RM_ERROR); });
}

}  // namespace

namespace {

// The first-start language page: a static list whose rows carry the code.
TEST_F(Language, FirstStartPageRowsCarryTheirCode) {
  Out([&] { G().DisplayInitLangPage(); });
  const std::string out = Out([&] {
    G().SendKey(RM_HW_DOWN);
    G().SendKey(RM_HW_SELECT);
  });
  EXPECT_NE(out.find("SETUP_LANG_COMMAND (DE)\n"), std::string::npos) << out;
  EXPECT_EQ(Link(), fs::canonical(tree_.Host("/language")).string() + "/DE");
}

}  // namespace

#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <thread>

namespace {

std::map<std::string, std::vector<std::string>> SettingLines(const std::string& text) {
  std::map<std::string, std::vector<std::string>> keys;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)].push_back(line.substr(eq + 1));
  }
  return keys;
}

// kelvaro killed at any point of a dialog's writes leaves a settings file
// that parses, with every key once and each value the old or the new one,
// and a locale link that resolves.
TEST_F(Language, KilledDuringTheWritesLeavesWholeFiles) {
  const auto before = SettingLines(SetupFile());
  std::mt19937 random(20);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        G().p_SetLanguage(i % 2 ? "EN" : "DE");
        const_cast<typeKelvaroSettings&>(G().Settings()).activeVideoOutput = 290;
        G().p_SetHDMIAudio(i % 2 ? "2" : "9");
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 120));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The scripts the child had started finish on their own.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto after = SettingLines(SetupFile());
    for (const auto& [key, values] : after) {
      EXPECT_EQ(values.size(), 1u) << key;
      const std::string& v = values[0];
      if (key == "LANGUAGE") {
        EXPECT_TRUE(v == "EN" || v == "DE") << v;
      } else if (key == "HDMIRATE") {
        EXPECT_TRUE(v == "44100" || v == "192000" || (before.count(key) && v == before.at(key)[0])) << v;
      } else if (key == "HDMIABIT") {
        EXPECT_TRUE(v == "32" || v == "16" || (before.count(key) && v == before.at(key)[0])) << v;
      } else if (key != "LANGUAGESET") {
        ASSERT_TRUE(before.count(key)) << key;
        EXPECT_EQ(v, before.at(key)[0]) << key;
      }
    }
    for (const auto& [key, values] : before) EXPECT_TRUE(after.count(key)) << key;
    EXPECT_TRUE(fs::exists(tree_.Host("/etc/kelvaro_locale/message.def")));
  }
}

}  // namespace

namespace {

// The USB icon's pixels on the OSD (64 x 40 at 1170, 650 on the status pages).
std::vector<RMuint32> UsbIcon() {
  RMuint32 w = 0, h = 0;
  const RMuint32 target = sim_gfx_target(&w, &h);
  std::vector<RMuint32> px;
  for (RMuint32 y = 650; y < 690; ++y)
    for (RMuint32 x = 1170; x < 1234; ++x) px.push_back(sim_surface_pixel(target, x, y));
  return px;
}

// The description read again in another language keeps the icon of the
// storage seen before: it is not dimmed until the storage changes.
TEST_F(Language, UsbIconKeepsItsStateAcrossASwitch) {
  auto checkAndDraw = [&](const char* answer) {
    tree_.Write("/tmp/check_usb.answer", std::string(answer) + "\n");
    Out([&] {
      Nav().p_CheckUSB(1);
      G().DisplayMainPage();
    });
    return UsbIcon();
  };
  const std::vector<RMuint32> dim = checkAndDraw("absent");
  const std::vector<RMuint32> lit = checkAndDraw("present");
  ASSERT_NE(dim, lit);
  for (const char* code : {"DE", "EN"}) {
    SCOPED_TRACE(code);
    Out([&] { ASSERT_EQ(G().p_SetLanguage(code), RM_OK); });
    EXPECT_EQ(checkAndDraw("present"), lit);
  }
  // A change seen after the switch still shows.
  EXPECT_EQ(checkAndDraw("absent"), dim);
}

}  // namespace
