// The language switch: the link re-pointed in one step, the script run, the
// description read again; refused codes and missing locales change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include "setup_fixture.h"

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
