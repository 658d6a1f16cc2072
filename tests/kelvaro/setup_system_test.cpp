// kelvaro's setup pages by remote keys only: the language switched and
// back, HDMI audio, system information, the upgrade, the hidden service
// items; each checks the firmware calls it makes.
#include <fstream>
#include <string>
#include <vector>

#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kDown = 19, kRight = 21, kSelect = 22, kReturn = 24, kGo = 11;

// Base of SetupKeys and Parental, which inherit both helpers. OpenSetupRow counts key presses from
// the main page's first entry, so it needs a started kelvaro with the focus there.
class SetupSystem : public kelvarotest::KeySession {
 protected:
  // From the main page to the setup menu's row `row`, opened.
  void OpenSetupRow(int row) {
    for (int i = 0; i < 4; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "SHOW_PAGE_COMMAND_SETUP\n");
    for (int i = 0; i < row; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "DisplayPage() pageId=");
  }
  // Answers one value of the stored settings, or an empty text when the key is absent, so a
  // missing key and an empty value look alike. The newline put in front lets a key on the file's
  // first line match and keeps a key from matching the tail of a longer one: with VOLUME=5 first
  // in the file, at is 0, from is 8 and the answer is 5.
  std::string Setting(const std::string& key) {
    const std::string text = "\n" + tree_.ReadFile("/etc/SETUP");
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    // On a last line without a newline find gives npos, and substr cuts the huge count down to the
    // end of the text.
    return text.substr(from, text.find('\n', from) - from);
  }
};

TEST_F(SetupSystem, LanguageToGermanAndBack) {
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  const std::string english = Snapshot();
  OpenSetupRow(0);                                // System
  Expect(kSelect, "DisplayPage() pageId=");       // Language choices
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "p_SetLanguage(DE)--\n");
  Expect(0, "DisplayPage() pageId=0\n");
  // Polled, because the page text does not prove that the setting has reached the file yet.
  ASSERT_TRUE(Eventually([&] { return Setting("LANGUAGE") == "DE"; })) << tree_.ReadFile("/etc/SETUP");
  // The main page drawn again in German.
  WaitIdle();
  const std::string german = Snapshot();
  EXPECT_FALSE(german.empty());
  EXPECT_NE(german, english);
  const std::vector<std::string> calls = tree_.Calls("/upgrade/setup_lang.sh");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "/upgrade/setup_lang.sh 'DE'");
  OpenSetupRow(0);
  Expect(kSelect, "DisplayPage() pageId=");
  // No down key this time: the list opens on its first row, EN, although DE is the language in
  // use.
  Expect(kSelect, "p_SetLanguage(EN)--\n");
  Expect(0, "DisplayPage() pageId=0\n");
  ASSERT_TRUE(Eventually([&] { return Setting("LANGUAGE") == "EN"; }));
  // The main page comes back as it was in English (a timed message drawn
  // meanwhile may still be going when the loop is first idle).
  WaitIdle();
  std::string last;
  const bool same = Eventually([&] { return (last = Snapshot()) == english; }, 30s);
  if (!same) {
    const std::string kept = testing::TempDir() + "language-";
    std::ofstream(kept + "before.png", std::ios::binary) << english;
    std::ofstream(kept + "after.png", std::ios::binary) << last;
  }
  EXPECT_TRUE(same) << "the English main page differs: " << testing::TempDir() << "language-{before,after}.png";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

// Unnamed namespaces in one source file are all the same namespace, so the key names defined above
// cannot be defined again here; hence kDown2, kRight2 and kSelect2 for the same codes.
constexpr unsigned kUp = 18, kDown2 = 19, kRight2 = 21, kLeft = 20, kSelect2 = 22, kVolPlus = 25, kClear = 54;

class SetupKeys : public SetupSystem {};

// Compares whole lines, quotes and arguments included. Position and repeats do not matter, which
// suits logs that hold other calls too.
bool HasCall(const std::vector<std::string>& calls, const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

TEST_F(SetupKeys, HdmiAudioChoiceIsStoredAndRestarts) {
  Start();
  OpenSetupRow(3);                                  // Audio
  Expect(kDown2, "InterpretCommand(19)->(19)");     // HDMI audio
  Expect(kSelect2, "DisplayPage() pageId=");
  for (int i = 0; i < 8; ++i) Expect(kDown2, "InterpretCommand(19)->(19)");  // 192 kHz 16 bit
  Expect(kSelect2, "p_SetHDMIAudio() now=");
  // The reboot is awaited first, since the stores checked below might not be logged yet if they
  // were read sooner.
  ASSERT_TRUE(Eventually([&] { return !tree_.Calls("/upgrade/reboot.sh").empty(); })) << run_->Output().substr(at_);
  const auto calls = tree_.Calls("/etc/SETUP_set");
  EXPECT_TRUE(HasCall(calls, "/etc/SETUP_set 'HDMIABIT' '16'"));
  EXPECT_TRUE(HasCall(calls, "/etc/SETUP_set 'HDMIRATE' '192000'"));
  EXPECT_EQ(Setting("HDMIRATE"), "192000");
}

TEST_F(SetupKeys, SystemInformationSoftwareAndNoWirelessCard) {
  tree_.WriteFile("/tmp/firmware-answer/wireless_load", "nocard\n");  // the loader finds no card
  Start();
  OpenSetupRow(0);                                  // System
  Expect(kDown2, "InterpretCommand(19)->(19)");
  Expect(kDown2, "InterpretCommand(19)->(19)");     // System information
  Expect(kSelect2, "DisplayPage() pageId=");
  Expect(kSelect2, "p_show_system_info(176)\n");
  ASSERT_TRUE(Eventually([&] { return !tree_.Calls("/upgrade/get_sys_info_sw.sh").empty(); }));
  Expect(kSelect2, "HandleActivation(22)");         // the box's OK
  for (int i = 0; i < 4; ++i) Expect(kDown2, "InterpretCommand(19)->(19)");  // Wireless network
  Expect(kSelect2, "p_check_wireless_card() no wireless card\n");
  // Means something only after the message above: by then the card check has given its answer and
  // must not have gone on to the network script.
  EXPECT_TRUE(tree_.Calls("/upgrade/get_sys_info_net.sh").empty());
}

TEST_F(SetupKeys, UpgradeUnderTheProgressPopup) {
  tree_.WriteFile("/tmp/firmware-answer/system_upgrade_new.sh", "ok\n");  // an image to take
  Start();
  OpenSetupRow(6);                                  // General
  Expect(kDown2, "InterpretCommand(19)->(19)");     // Upgrade
  Expect(kSelect2, "HandleActivation(22)");
  Expect(kSelect2, "p_SystemUpgrade()\n");
  Expect(0, "Wait...Never PowerOff !!\n");
  ASSERT_TRUE(Eventually([&] { return !tree_.Calls("/usr/bin/led_gpio_client").empty(); }));
  EXPECT_EQ(tree_.Calls("/upgrade/system_upgrade_new.sh").size(), 1u);
  EXPECT_EQ(run_->Output().find("is failed", at_), std::string::npos);
}

TEST_F(SetupKeys, ResolutionConfirmedThenExpired) {
  Start();
  OpenSetupRow(5);                                  // Video output
  Expect(kSelect2, "DisplayPage() pageId=");        // HDMI resolutions
  // Two selects are needed: one picks the resolution and brings the question, the next answers it.
  // Only then is the setting expected in the file.
  Expect(kSelect2, "p_ConfirmResolutionChange 1\n");
  Expect(kSelect2, "p_SaveNewResolution()\n");
  Expect(0, "p_ConfirmResolutionChange 5\n");
  ASSERT_TRUE(Eventually([&] { return Setting("HDDVIHDMI") == "215"; })) << tree_.ReadFile("/etc/SETUP");
  // The next one is left alone: after 10 s the previous one is back.
  Expect(kDown2, "InterpretCommand(19)->(19)");
  Expect(kSelect2, "p_ConfirmResolutionChange 1\n");
  Expect(0, "p_RestorePreviousResolution()\n", 60s);
  // 215 is the value confirmed above, so the resolution that expired has left no trace in the
  // settings.
  EXPECT_EQ(Setting("HDDVIHDMI"), "215");
}

TEST_F(SetupKeys, VolumeToItsLastStep) {
  Start();
  for (int i = 0; i < 10; ++i) Expect(kVolPlus, "slider.object.stepnumber: ");
  Expect(kVolPlus, "slider.object.stepnumber: 31\n");
  // 2147483648 is 2 to the 31st, one more than a signed 32-bit int can hold, so a value that
  // turned negative in such an int would fail here.
  ASSERT_TRUE(Eventually([&] { return Setting("VOLUME") == "2147483648"; }, 60s)) << tree_.ReadFile("/etc/SETUP");
}

TEST_F(SetupKeys, HiddenItemsSweepAndUrl) {
  // The fourth hidden item takes its URL from this file; the expected request shows it without the
  // newline that ends the line.
  tree_.WriteFile("/tmp/http", "http://198.18.0.1/none.mp4\n");
  Start({{"SIM_TIME_SCALE", "0.05"}});
  // The popup needs five CLEAR presses: the first four are reported as invalid and the fifth opens
  // it.
  for (int i = 0; i < 4; ++i) Expect(kClear, "invalid key(54)\n");
  Expect(kClear, "p_secret_popup(2)\n");
  Expect(kSelect2, "SECRET_POPUP_COMMAND (1)\n");
  Expect(0, "p_set_hdmi2(1080p120)\n");
  Expect(kSelect2, "p_secret_popup(3)\n", 60s);
  EXPECT_TRUE(HasCall(tree_.Calls("set_outports"),
                      "set_outports '-digital' '-f' 'HDMI_1080p120' '-analog' '-audio_engine' '0'"));
  // The count has started anew, so four presses are refused again before the popup opens.
  for (int i = 0; i < 4; ++i) Expect(kClear, "invalid key(54)\n");
  Expect(kClear, "p_secret_popup(2)\n");
  for (int i = 0; i < 3; ++i) Expect(kDown2, "InterpretCommand(19)");
  Expect(kSelect2, "SECRET_POPUP_COMMAND (4)\n");
  Expect(0, "get (http://198.18.0.1/none.mp4) \n");
  (void)kUp;
  (void)kRight2;
  (void)kLeft;
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kKey1 = 39, kDn = 19, kUpKey = 18, kOk = 22;

class Parental : public SetupSystem {
 protected:
  // Sends a password digit by digit. The keys 1 to 9 have the codes 39 to 47, but 0 comes after
  // them as 48: the digit 5 gives 39 + 4 = 43. Other characters would give wrong keys, so pass
  // digits only.
  void Type(const std::string& digits) {
    for (char c : digits) {
      const unsigned key = c == '0' ? 48 : kKey1 + unsigned(c - '1');
      Expect(key, "InterpretCommand(" + std::to_string(key) + ")");
    }
  }
};

TEST_F(Parental, ChangeCheckAndLevel) {
  // Gives the change dialog an old password to check. The added line stands alone only if the file
  // already ends with a newline.
  tree_.WriteFile("/etc/SETUP", tree_.ReadFile("/etc/SETUP") + "DVDPARENTALPASSW=1234\n");
  Start();
  OpenSetupRow(0);                                   // System
  Expect(kDn, "InterpretCommand(19)->(19)");         // Parental control
  Expect(kOk, "DisplayPage() pageId=");
  for (int i = 0; i < 8; ++i) Expect(kDn, "InterpretCommand(19)->(19)");
  Expect(kOk, "HandleActivation(22)");               // Change password
  Type("1234");
  Expect(kDn, "InterpretCommand(19)->(19)");
  Type("5678");
  Expect(kDn, "InterpretCommand(19)->(19)");
  Type("5678");
  Expect(kDn, "InterpretCommand(19)->(19)");         // OK
  Expect(kOk, "Command handler: 121\n");
  ASSERT_TRUE(Eventually([&] { return Setting("DVDPARENTALPASSW") == "5678"; })) << tree_.ReadFile("/etc/SETUP");
  // The new password must not be printed. The echoed key codes cannot trip this, as 5678 is echoed
  // as 43, 44, 45 and 46.
  EXPECT_EQ(run_->Output().find("5678"), std::string::npos);
  // The check through its modal loop.
  Expect(kDn, "InterpretCommand(19)->(19)");         // Check password
  Expect(kOk, "Command handler: 123\n");
  Type("5678");
  Expect(kDn, "InterpretCommand(19)->(19)");
  Expect(kOk, "Command handler: 124\n");
  // A level, stored once its password is right.
  for (int i = 0; i < 4; ++i) Expect(kUpKey, "InterpretCommand(18)->(18)");  // Level 6
  Expect(kOk, "Command handler: 116\n");
  Type("5678");
  Expect(kDn, "InterpretCommand(19)->(19)");
  Expect(kOk, "Command handler: 122\n");
  // The value stored is the number of the level's command, 116, not the 6 of its label.
  ASSERT_TRUE(Eventually([&] { return Setting("DVDPARENTALLEVEL") == "116"; })) << run_->Output().substr(at_);
}

}  // namespace
