// The key path, the command table and the key handlers on the shipped
// description, the simulated chip and the real firmware stand-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/time_scale.h"
#include "controller/command_helpers.h"
#include "controller_fixture.h"
#include "rmremote.h"

namespace {

using controllertest::FirmwareControllerTest;
namespace fs = std::filesystem;

// A decoder that takes every picture and volume value and keeps the calls.
class SettingsDecoder : public controllertest::ChipDecoder {
 public:
  using ChipDecoder::ChipDecoder;
  RMstatus SetBrightness(RMint8 v) override { return Keep("brightness", v); }
  RMstatus SetContrast(RMuint8 v) override { return Keep("contrast", v); }
  RMstatus SetSaturation(RMuint8 v) override { return Keep("saturation", v); }
  RMstatus SetVolume(RMuint32 v) override { return Keep("volume", static_cast<long long>(v)); }
  std::vector<std::string> calls;

 private:
  // The value is widened to long long so that one helper serves the signed brightness and the
  // unsigned settings. The text has the form "brightness 7", and calls.back() is the value applied
  // last.
  RMstatus Keep(const char* name, long long v) {
    calls.push_back(std::string(name) + " " + std::to_string(v));
    return RM_OK;
  }
};

// A player that keeps each key with the number it came with.
class NumberPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  RMstatus InterpretCommand(RMremoteKey key, void* parameter) override {
    keys.push_back(key);
    // A key without a parameter is stored as 0, which keeps keys and numbers the same length, so
    // one index reads both.
    numbers.push_back(parameter ? *static_cast<RMuint32*>(parameter) : 0);
    return RM_OK;
  }
  std::vector<RMuint32> numbers;
};

class KeysTest : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    // The context pointer is cleared first because the assignment to decoder_ destroys whatever
    // decoder it held; the context must not keep pointing at that object.
    ctx_.decoder = nullptr;
    decoder_ = std::make_unique<SettingsDecoder>(&ctx_);
    ctx_.decoder = decoder_.get();
  }
  // The cast holds because SetUp put a SettingsDecoder into decoder_; a test that replaces
  // decoder_ with another type must not call this.
  SettingsDecoder& Decoder() { return *static_cast<SettingsDecoder*>(decoder_.get()); }
  // Sends keys, answers what was printed.
  std::string Keys(RMkelvaroGui& gui, std::initializer_list<RMremoteKey> keys, std::vector<RMstatus>* results = nullptr) {
    testing::internal::CaptureStdout();
    for (RMremoteKey k : keys) {
      // Answers are appended in key order, so results[0] belongs to the first key.
      const RMstatus r = gui.SendKey(k);
      if (results) results->push_back(r);
    }
    return testing::internal::GetCapturedStdout();
  }
  std::vector<std::string> Calls(const std::string& program) {
    std::vector<std::string> out;
    // A log that does not exist reads as no lines, so a test may remove the file and start
    // counting from zero.
    std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) {
      if (line.compare(0, program.size(), program) == 0) out.push_back(line);
    }
    return out;
  }
  // The settings tool's and the save script's calls, in order.
  std::vector<std::string> SettingsCalls() {
    std::vector<std::string> out;
    // The prefix "/" takes each call logged with an absolute path; the filter below then drops the
    // other programs, such as the LED client that runs for keys.
    for (const std::string& line : Calls("/")) {
      if (line.rfind("/etc/SETUP_set", 0) == 0 || line.rfind("/upgrade/setup_save.sh", 0) == 0) out.push_back(line);
    }
    return out;
  }
  RMuint32 Popup(RMkelvaroGui& gui, GuiFixedPopup row) { return gui.Navigation()->FixedPopup(row); }
  RMstatus Command(RMkelvaroGui& gui, RMuint32 id, RMuint32 link, RMuint8 valid, const char* value,
                   std::string* out = nullptr) {
    // The command gets a writable copy of the value that lives until this helper returns. A null
    // value stays null and does not become an empty string, because the table test tells a missing
    // value from a given one.
    std::string text = value ? value : "";
    typeCommandInfo info{id, link, valid, value ? &text[0] : nullptr};
    testing::internal::CaptureStdout();
    const RMstatus r = gui.CommandHandler(&info);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return r;
  }
};

TEST_F(KeysTest, CommandTableAnswersAndEffects) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 serverList = nav->FixedPage(FIXED_SERVER_LIST_PAGE);
  struct Case {
    RMuint32 id, link;
    RMuint8 valid;
    const char* value;
    RMstatus status;
  } cases[] = {
      {0, 0, 0, nullptr, RM_ERROR},          {15, 0, 0, nullptr, RM_OK},
      {100, 0, 0, nullptr, RM_OK},           {702, 0, 0, nullptr, RM_OK},
      {1012, 0, 0, "3", RM_OK},              {1013, 0, 0, "3", RM_ERROR},
      {0xFFFFFFFFu, 0, 0, nullptr, RM_ERROR}, {999, 0, 0, nullptr, RM_ERROR},
      // No link where one is needed; no value where one is read.
      {11, 0, 0, nullptr, RM_ERROR},         {166, 0, 0, nullptr, RM_ERROR},
      {940, 0, 0, nullptr, RM_ERROR},        {700, 0, 0, nullptr, RM_ERROR},
      {941, 0, 0, nullptr, RM_ERROR},        {1007, 0, 0, nullptr, RM_ERROR},
      {922, 0, 0, nullptr, RM_ERROR},        {947, 0, 0, nullptr, RM_ERROR},
      {53, 0, 0, nullptr, RM_ERROR},
      // No list row focused: the main list's activation does nothing more.
      {55, 0, 0, nullptr, RM_OK},
  };
  // The cases share one controller and run in order. Each must print its own id first, whatever
  // its status, so refused ids are checked for the trace line as well.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Command(gui, c.id, c.link, c.valid, c.value, &out), c.status) << c.id;
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // prefix test.
    EXPECT_EQ(out.rfind("Command handler: " + std::to_string(static_cast<long>(c.id)) + "\n", 0), 0u) << out;
  }
  // Main selections and the pages they show.
  EXPECT_EQ(Command(gui, 12, serverList, 1, nullptr), RM_OK);
  // Command 12 selects 161, not its own number, and follows the link to the server list.
  EXPECT_EQ(gui.MainSelect(), 161u);
  EXPECT_EQ(Page(gui), "Server_list_page");
  std::string out;
  // The server list is still shown from the step before, so reaching MainPage proves that 162
  // changed the page.
  EXPECT_EQ(Command(gui, 162, 0, 1, nullptr, &out), RM_OK);
  EXPECT_EQ(gui.MainSelect(), 162u);
  EXPECT_EQ(Page(gui), "MainPage") << out;
  EXPECT_EQ(Command(gui, 165, 0, 0, nullptr), RM_OK);
  EXPECT_EQ(gui.MainSelect(), 165u);
  EXPECT_EQ(Command(gui, 166, serverList, 1, nullptr, &out), RM_OK);
  // 166 follows its link while the main selection still reads 165, as the command before left it.
  EXPECT_EQ(gui.MainSelect(), 165u) << out;
  EXPECT_EQ(Page(gui), "Server_list_page");
  // A popup by link, hidden by 105.
  const RMuint32 secret = Popup(gui, FIXED_SECRET_FUNC_POPUP);
  EXPECT_EQ(Command(gui, 940, secret, 1, nullptr), RM_OK);
  EXPECT_EQ(nav->m_currentObject, secret);
  EXPECT_EQ(Command(gui, 105, 0, 0, nullptr), RM_OK);
  EXPECT_NE(nav->m_currentObject, secret);
}

TEST_F(KeysTest, ScreenSaverDelayIsStoredAndWrittenThenSaved) {
  RMkelvaroGui& gui = Started();
  // The log is emptied after the start, so the calls made while starting are not compared below.
  fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  const RMuint32 page = gui.Navigation()->FixedPage(FIXED_SETUP_PAGE);
  EXPECT_EQ(Command(gui, 1007, page, 1, "300"), RM_OK);
  EXPECT_EQ(gui.Settings().saverDelay, 300u);
  // Comparing the whole list checks that the value is written before the save script runs, and
  // that neither call is made twice.
  EXPECT_EQ(SettingsCalls(), (std::vector<std::string>{"/etc/SETUP_set 'SCREENSAVERDELAY' '300'", "/upgrade/setup_save.sh"}));
  EXPECT_EQ(gui.MainSelect(), 165u);
  EXPECT_EQ(gui.Navigation()->m_currentPage, page);
}

TEST_F(KeysTest, ArrowsMoveTheFocusAndPageKeysJump) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 before = nav->m_currentObject;
  // The clock is read before and after the key, so the stored time has to lie between the two
  // readings.
  const std::uint64_t t0 = kv::MonotonicMillis();
  std::string out = Keys(gui, {RM_HW_DOWN});
  // The key time is the monotonic clock's, in 64 bits.
  EXPECT_GE(nav->m_lastKeyTime, t0);
  EXPECT_LE(nav->m_lastKeyTime, kv::MonotonicMillis());
  EXPECT_NE(nav->m_currentObject, before) << out;
  out = Keys(gui, {RM_HW_VIDEOS});
  EXPECT_EQ(Page(gui), "Server_list_page") << out;
  EXPECT_EQ(gui.MainSelect(), 161u);
  // RETURN on a file list goes one folder up (the filter's rewrite): not
  // the page's own RETURN, which would show the main page.
  out = Keys(gui, {RM_HW_RETURN});
  EXPECT_NE(out.find("p_Handle_GOUP()"), std::string::npos) << out;
  EXPECT_EQ(Page(gui), "Server_list_page") << out;
  out = Keys(gui, {RM_HW_GO});
  EXPECT_EQ(Page(gui), "MainPage") << out;
  std::vector<RMstatus> r;
  // Both keys must be refused here; the answers are collected because Keys itself returns just the
  // printed text.
  out = Keys(gui, {RM_HW_TV_MODE, RM_HW_KEY_1}, &r);
  EXPECT_EQ(r, (std::vector<RMstatus>{RM_ERROR, RM_ERROR}));
  EXPECT_NE(out.find("invalid key(39)"), std::string::npos) << out;
}

TEST_F(KeysTest, SetupCyclesThePictureSlidersAndRightChangesBrightness) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  std::vector<RMuint32> shown;
  // Four presses for three sliders: the fourth shows the wrap back to 0x101. The volume slider,
  // 0x100, is not part of this cycle.
  for (int i = 0; i < 4; ++i) {
    Keys(gui, {RM_HW_SETUP});
    shown.push_back(nav->m_currentObject);
  }
  EXPECT_EQ(shown, (std::vector<RMuint32>{0x101, 0x102, 0x103, 0x101}));
  const RMint8 start = gui.Settings().brightness;
  std::string out = Keys(gui, {RM_HW_RIGHT});
  // Integer division drops the remainder, so 256 / 33 gives a step of 7: a start of 10 would
  // become 17. The sum is an int while the decoder takes an RMint8, so the checks below need a
  // start of at most 120.
  const RMint32 step = 256 / 33;
  EXPECT_EQ(gui.Settings().brightness, start + step) << out;
  ASSERT_FALSE(Decoder().calls.empty());
  EXPECT_EQ(Decoder().calls.back(), "brightness " + std::to_string(start + step));
  // VOL+ on the slider armed the save timer; its expiry writes the four
  // keys in order, then saves.
  EXPECT_EQ(gui.TimerTicks(12), 50u);
  fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  testing::internal::CaptureStdout();
  // The 50 ticks use up exactly the count checked above, and Update follows so that the expired
  // timer's writes are in the log before it is read.
  Tick(gui, 50);
  gui.Update();
  out = testing::internal::GetCapturedStdout();
  const std::string b = std::to_string(start + step);
  EXPECT_EQ(SettingsCalls(), (std::vector<std::string>{
                            "/etc/SETUP_set 'BRIGHTNESS' '" + b + "'",
                            "/etc/SETUP_set 'CONTRAST' '" + std::to_string(gui.Settings().contrast) + "'",
                            "/etc/SETUP_set 'SATUTATION' '" + std::to_string(gui.Settings().saturation) + "'",
                            "/etc/SETUP_set 'VOLUME' '" + std::to_string(gui.Settings().volume) + "'",
                            "/upgrade/setup_save.sh"}))
      << out;
  // The slider's own timer ran out too and removed it. Any other key on a
  // slider leaves it and stores again.
  EXPECT_FALSE(nav->m_currentObject >= 0x100u && nav->m_currentObject <= 0x1FFu) << out;
  // With the slider removed, SETUP begins the cycle again at 0x101 and does not go on to 0x102.
  Keys(gui, {RM_HW_SETUP});
  ASSERT_EQ(nav->m_currentObject, 0x101u);
  // The log is emptied again so that the calls counted at the end come from the UP key and not
  // from the timer's earlier save.
  fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  std::vector<RMstatus> r;
  out = Keys(gui, {RM_HW_UP}, &r);
  // UP is answered with RM_ERROR although it has an effect: the slider is gone and the settings
  // are stored.
  EXPECT_EQ(r[0], RM_ERROR);
  EXPECT_FALSE(nav->m_currentObject >= 0x100u && nav->m_currentObject <= 0x1FFu) << out;
  // Five calls are the four settings and the save script.
  EXPECT_EQ(SettingsCalls().size(), 5u) << out;
}

TEST_F(KeysTest, VolumeKeysStepTheVolumeSlider) {
  RMkelvaroGui& gui = Started();
  std::string out = Keys(gui, {RM_HW_VOL_PLUS});
  EXPECT_EQ(gui.Navigation()->m_currentObject, 0x100u) << out;
  // The volume keys arm the same timer 12 as the picture sliders, with the same 50 ticks.
  EXPECT_EQ(gui.TimerTicks(12), 50u);
  ASSERT_FALSE(Decoder().calls.empty());
  // The name alone is checked, so the test does not depend on the size of the volume step.
  EXPECT_EQ(Decoder().calls.back().rfind("volume ", 0), 0u);
}

TEST_F(KeysTest, FiveClearPressesOpenTheHiddenPopupAndReturnClosesIt) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 secret = Popup(gui, FIXED_SECRET_FUNC_POPUP);
  // UP breaks the run after four presses, so the last CLEAR counts as the first of a new run.
  std::string out = Keys(gui, {RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_UP, RM_HW_CLEAR});
  EXPECT_NE(nav->m_currentObject, secret) << out;  // a broken run
  // Four more presses complete that new run: 1 + 4 = 5.
  out = Keys(gui, {RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR});
  EXPECT_EQ(nav->m_currentObject, secret) << out;
  EXPECT_EQ(gui.p_secret_menu, 1);
  // LEFT is sent with the popup open, and RETURN must still close it and set p_secret_menu back to
  // 0.
  out = Keys(gui, {RM_HW_LEFT, RM_HW_RETURN});
  EXPECT_EQ(gui.p_secret_menu, 0) << out;
  EXPECT_NE(nav->m_currentObject, secret) << out;
}

TEST_F(KeysTest, NumericInputTakesSixDigitsAndSelectSendsThemWhilePlaying) {
  RMkelvaroGui& gui = Started();
  NumberPlayer player(&ctx_);
  ctx_.player = &player;
  // The digits go straight to the handler and not through SendKey, so no other step of the key
  // path can clear them between presses.
  for (RMremoteKey k : {RM_HW_KEY_1, RM_HW_KEY_2, RM_HW_KEY_3, RM_HW_KEY_4, RM_HW_KEY_5, RM_HW_KEY_0})
    EXPECT_EQ(gui.HandleNumericInput(k), RM_OK);
  EXPECT_STREQ(gui.NumericInputText(), "123450");
  EXPECT_EQ(gui.TimerTicks(14), 30u);
  // A digit too many is not just ignored: the six digits already entered are dropped and their
  // timer is stopped.
  EXPECT_EQ(gui.HandleNumericInput(RM_HW_KEY_7), RM_ERROR);  // the seventh
  EXPECT_STREQ(gui.NumericInputText(), "");
  EXPECT_EQ(gui.TimerTicks(14), 0u);
  // Another key forgets the digits; SELECT keeps them.
  gui.HandleNumericInput(RM_HW_KEY_4);
  EXPECT_EQ(gui.CheckNumericInput(RM_HW_SELECT), RM_OK);
  EXPECT_EQ(gui.CheckNumericInput(RM_HW_UP), RM_ERROR);
  EXPECT_STREQ(gui.NumericInputText(), "");
  gui.HandleNumericInput(RM_HW_KEY_4);
  gui.HandleNumericInput(RM_HW_KEY_2);
  // The player state is set to playing before SELECT, since the digits are sent to the player
  // while a file plays.
  State(gui, MEDIA_PLAYER_PLAY);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.HandleActivation(RM_HW_SELECT), RM_OK);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(player.keys.size(), 1u);
  EXPECT_EQ(player.keys[0], 55);
  // The digits 4 and 2 arrive as the one number 42, and the text is empty once it has been sent.
  EXPECT_EQ(player.numbers[0], 42u);
  EXPECT_STREQ(gui.NumericInputText(), "");
  // The player is a local object, so the context must let go of it before the test body ends and
  // the fixture is torn down.
  ctx_.player = nullptr;
}

TEST_F(KeysTest, NextInAStoppedListDoesNothing) {
  RMkelvaroGui& gui = Started();
  controllertest::KeyPlayer player(&ctx_);
  ctx_.player = &player;
  // The list is active but the player is stopped. Both handlers then answer RM_OK, print nothing
  // and send the player no key.
  gui.playList.active = 1;
  State(gui, MEDIA_PLAYER_STOP);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.HandleNext(), RM_OK);
  EXPECT_EQ(gui.HandlePrevious(), RM_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(player.keys.empty());
  ctx_.player = nullptr;
}

TEST_F(KeysTest, BusyGatesDropKeys) {
  ::setenv("SIM_TIME_SCALE", "0.1", 1);  // 15 s nominal: 1.5 s
  // The scale is reloaded before the controller starts, so the start and the waits below run on
  // the same scale.
  kv::ReloadTimeScale();
  RMkelvaroGui& gui = Started();
  // A media-server request without answer in the server mode.
  p_UPNP_lock = 1;
  testing::internal::CaptureStderr();
  // The mode change prints to the error stream, which is captured here to keep it out of the
  // test's output.
  gui.SetPlayerMode(KELVARO_MODE_FILES);
  testing::internal::GetCapturedStderr();
  std::vector<RMstatus> r;
  std::string out = Keys(gui, {RM_HW_DOWN}, &r);
  EXPECT_EQ(r[0], RM_ERROR);
  size_t n = 0;
  // The search moves on one character after each hit and so counts every place the text occurs; a
  // single refused key prints it three times.
  for (size_t at = 0; (at = out.find("reject commands at UPNP mode(waiting response!!)", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 3u) << out;
  // The lock is a global, so it is released before the next part; otherwise the first gate would
  // still refuse the keys meant for the second.
  p_UPNP_lock = 0;
  // A file opening: refused until the decoder reports, or 15 s nominal.
  gui.p_HandlePrePlay_job();
  out = Keys(gui, {RM_HW_DOWN});
  EXPECT_NE(out.find("reject commands at pre-Playing mode(waiting response!!)"), std::string::npos) << out;
  // 15500000 nominal microseconds at a scale of 0.1 are 1.55 s of real time, just past the limit's
  // 1.5 s.
  kv::SleepNominalMicros(15500000);  // past the 15 s limit
  out = Keys(gui, {RM_HW_DOWN});
  EXPECT_NE(out.find("pre-Playing wait over 15 s without an answer: ended"), std::string::npos) << out;
  // The key that finds the wait too old also ends it, so the flag is back at 0.
  EXPECT_EQ(gui.prePlayWait.load(), 0);
}

TEST_F(KeysTest, BootErrorsShowTheirBoxesThenTheUpgradePopup) {
  RMkelvaroGui& gui = Started();
  tree_.Write("/upgrade/sys_boot_error.txt", "3\n17\n");
  // The flag is set by hand after the file is written, so the next key runs the boot check and
  // finds both codes.
  gui.bootCheckPending = 1;
  const std::string out = Keys(gui, {RM_HW_DOWN});
  EXPECT_NE(out.find("p_BootCheck(): Boot Status Checking!"), std::string::npos);
  const size_t first = out.find("Boot Error Code=3\n");
  ASSERT_NE(first, std::string::npos) << out;
  // The search starts at the first code's position, so 17 has to be printed after 3, in the order
  // of the file.
  EXPECT_NE(out.find("Boot Error Code=17\n", first), std::string::npos) << out;
  EXPECT_EQ(gui.Navigation()->m_currentObject, Popup(gui, FIXED_UPGRADE_POPUP)) << out;
  EXPECT_EQ(gui.bootCheckPending, 0);
}

TEST_F(KeysTest, EveryKeyBlinksTheLedWithoutWaiting) {
  RMkelvaroGui& gui = Started();
  fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  Keys(gui, {RM_HW_DOWN, RM_HW_UP, RM_HW_DOWN});
  // Finished blinks are reaped; only then has each client written the LED.
  const std::uint64_t until = kv::MonotonicMillis() + 30000;
  // Both conditions are needed, because nothing pending is also true before the blinks have
  // started.
  while ((gui.LedBlinksStarted() < 3 || gui.PendingLedBlinks() > 0) && kv::MonotonicMillis() < until)
    usleep(20000);
  EXPECT_EQ(gui.PendingLedBlinks(), 0u);
  EXPECT_EQ(gui.LedBlinksStarted(), 3u);
  EXPECT_EQ(Calls("/usr/bin/led_gpio_client"), std::vector<std::string>(3, "/usr/bin/led_gpio_client '3'"));
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/led.current")), "3\n");
}

// A remote that always has another key waiting: dropping the waiting keys
// polls, takes at most 64 and returns.
TEST_F(KeysTest, DroppingWaitingKeysPollsAndStops) {
  RMkelvaroGui& gui = Started();
  struct Endless {
    static RMint32 Read(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs) {
      // The file pointer is the first argument given to RMFremoteOpenEx, here the vector in the
      // test body, so each read leaves its time-out there.
      auto* reads = static_cast<std::vector<RMint64>*>(file);
      reads->push_back(timeoutUs);
      if (size < 4) return 0;
      // A key is handed over as four bytes with the low byte first; the other three are zero.
      buffer[0] = RM_HW_DOWN;
      buffer[1] = buffer[2] = buffer[3] = 0;
      return 4;
    }
    static RMint32 Flush(void*) { return 0; }
    // A key is reported as waiting each time, so the stream never runs dry and p_CleanRemote has
    // to stop by its own limit.
    static RMbool Available(void*) { return 1; }
  };
  std::vector<RMint64> reads;
  ctx_.remote = RMFremoteOpenEx(&reads, Endless::Read, Endless::Flush, nullptr, Endless::Available);
  ASSERT_NE(ctx_.remote, nullptr);
  // Reads made while opening the remote are forgotten, so the count below belongs to p_CleanRemote
  // alone.
  reads.clear();
  gui.p_CleanRemote();
  EXPECT_EQ(reads.size(), 64u);
  for (RMint64 t : reads) EXPECT_GE(t, 0) << "a read without a time-out";
  // The handle is released while the vector its callbacks write to still exists, and the context
  // pointer is cleared so that nothing uses the released handle.
  RMFremoteRelease(ctx_.remote);
  ctx_.remote = nullptr;
  gui.p_CleanRemote();  // the keyboard as the remote: no handle, nothing to do
  EXPECT_FALSE(gui.p_if_there_is_Remote());
}

TEST(CommandHelpers, TimeTextsAndCrc) {
  RMuint32 out = 7;
  struct Case {
    const char* text;
    RMuint32 seconds;
  } cases[] = {{"01:02:03", 3723}, {"00:00:00", 0}, {"99:59:59", 359999}, {"01:02", 0},
               {"", 0},             {"0a:00:00", 0}, {"01:02:0x", 0},       {"01:02:03:04", 3723}};
  // Worked values: 1 * 3600 + 2 * 60 + 3 = 3723 and 99 * 3600 + 59 * 60 + 59 = 359999. Too few
  // fields or a letter among the digits give 0, while a fourth field is ignored.
  for (const Case& c : cases) {
    ConvertToSeconds(&out, c.text);
    EXPECT_EQ(out, c.seconds) << c.text;
  }
  // The case before left 3723 in out, so the 0 shows that a null text also writes the result.
  ConvertToSeconds(&out, nullptr);
  EXPECT_EQ(out, 0u);
  RMuint32 h, m, s, total = 3723;
  ConvertToTime(&total, &h, &m, &s);
  // The three parts are packed into one number to compare them at once: 1 * 10000 + 2 * 100 + 3 =
  // 10203.
  EXPECT_EQ(h * 10000 + m * 100 + s, 10203u);
  const unsigned char check[] = "123456789";
  // This is the well-known CRC-32 check value for these nine digits; the length 9 leaves out the
  // string's closing zero byte.
  EXPECT_EQ(CalculateCRC(check, 9), 0xCBF43926u);
  EXPECT_EQ(CalculateCRC(check, 0), 0u);
}

}  // namespace
