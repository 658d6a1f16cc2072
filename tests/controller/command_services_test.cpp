// The command table's rows that hand on to the setup, output, network,
// disc-menu, DVB, download, music and video-site services: what each
// answers, the state it changes, the settings tool's calls, and no screen
// change where none is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/time_scale.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class CommandServices : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    const fs::path from = fs::path(KV_SOURCE_DIR) / "firmware";
    for (const char* dir : {"lib", "upgrade", "etc", "usr"})
      fs::copy(from / dir, tree_.Host(std::string("/") + dir),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ::setenv("SIM_TIME_SCALE", "0.001", 1);
    kv::ReloadTimeScale();
    Patch();
    RMkelvaroGui& gui = Gui();
    ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
    testing::internal::CaptureStdout();
    gui.DisplayMainPage();
    testing::internal::GetCapturedStdout();
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  }
  // A test may add to the shipped description before the controller reads it.
  virtual void Patch() {}
  void TearDown() override {
    ControllerTest::TearDown();
    ::unsetenv("SIM_TIME_SCALE");
    kv::ReloadTimeScale();
  }
  RMstatus Command(RMuint32 id, RMuint32 link, const char* value, std::string* out) {
    std::string text = value ? value : "";
    typeCommandInfo info{id, link, link != 0, value ? &text[0] : nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const RMstatus r = gui_->CommandHandler(&info);
    testing::internal::GetCapturedStderr();
    *out = testing::internal::GetCapturedStdout();
    return r;
  }
  // The firmware calls since the last look.
  Names FirmwareCalls() {
    Names calls;
    std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    return calls;
  }
  RMkelvaroGuiNavigation& Nav() { return *gui_->Navigation(); }
  bool WaitForCall(const std::string& call) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
      for (std::string line; std::getline(in, line);) {
        if (line == call) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Rows that hand on to a service: each answers as the row gives (a failing
// service's answer, or 6 where the row answers 6) and leaves the screen as
// it was.
TEST_F(CommandServices, RowsHandOnToTheirServices) {
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  struct Case {
    RMuint32 id;
    RMuint32 link;  // 0: none
    const char* value;
    RMstatus status;
    const char* printed;  // also printed, or null
  } cases[] = {
      {18, page, nullptr, RM_OK, "DisplayDvdInfo() is removed\nDisplayDvdInfo() is removed\nDisplayDvdInfo() is removed\n"},
      {19, page, nullptr, RM_OK, "DisplayVcdInfo() is removed\nDisplayVcdInfo() is removed\nDisplayVcdInfo() is removed\n"},
      // No audio CD here, no WMV-HD disc: neither table applies.
      {20, page, nullptr, RM_ERROR, nullptr},
      {18, 0, nullptr, RM_ERROR, nullptr},
      {24, page, nullptr, RM_ERROR, nullptr},  // a page is no time-search popup
      {25, page, nullptr, RM_ERROR, nullptr},
      {604, 0, nullptr, RM_OK, nullptr},
      {701, 0x80000, "2", RM_ERROR, nullptr},  // the description has no media
      {701, 0x80000, nullptr, RM_OK, nullptr},
      {701, 0, "2", RM_OK, nullptr},
      {802, 0, nullptr, RM_ERROR, nullptr},
      {807, 0, nullptr, RM_ERROR, nullptr},
      {904, 0, nullptr, RM_ERROR, nullptr},
      {915, page, "2", RM_ERROR, nullptr},
      {915, 0, "1", RM_ERROR, nullptr},
      {929, 0, nullptr, RM_OK, "START_BACK_MUSIC_COMMAND \np_StartBGMusicCurrentDir() bad current directory\n"},
      {930, 0, nullptr, RM_OK, "STOP_BACK_MUSIC_COMMAND\n"},
      {931, 0, "0", RM_OK, "START_USB_MUSIC_COMMAND (0)\n"},
      {930, 0, nullptr, RM_OK, nullptr},  // the first folder's music ends before the next starts
      {931, 0, "1", RM_OK, nullptr},
      // The file opens with the background music stopped.
      {936, 0, "0", RM_OK, "REPLAY_VIDEO_COMMAND Resume(0)\n"},
      {936, 0, "1", RM_OK, "REPLAY_VIDEO_COMMAND Restart(1)\n"},
      {949, 0, nullptr, RM_ERROR, "LIST_ACTIVATE_ITEM_COMMAND_YT \n"},
      {950, 0, "7", RM_OK, "YT_USER_MANAGE_COMMAND(7)\n"},
      {950, 0, "9", RM_OK, "YT_USER_MANAGE_COMMAND(9)\n"},
      {951, 0, nullptr, RM_ERROR, nullptr},
      {957, 0, nullptr, RM_ERROR, nullptr},
      // Ids between the rows have no action.
      {287, 0, nullptr, RM_ERROR, nullptr},
      {805, 0, nullptr, RM_ERROR, nullptr},
      {1008, 0, nullptr, RM_ERROR, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.id << " value " << (c.value ? c.value : "(none)"));
    const RMuint32 pageBefore = Nav().m_currentPage, focusBefore = Nav().m_currentObject;
    std::string out;
    EXPECT_EQ(Command(c.id, c.link, c.value, &out), c.status) << out;
    if (c.printed) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
    EXPECT_EQ(Nav().m_currentPage, pageBefore);
    EXPECT_EQ(Nav().m_currentObject, focusBefore);
    EXPECT_EQ(gui_->GetPlayerMode(), KELVARO_MODE_MAIN);
  }
  // Only the music rows ran a firmware program: the scan of each folder.
  EXPECT_EQ(FirmwareCalls(), (Names{"/upgrade/scanmusic.sh '/USB/' '/tmp/.bg_music_list'",
                                    "/upgrade/scanmusic.sh '/SAMBA/' '/tmp/.bg_music_list'"}));
  // The video site's root is read and shown.
  std::string out;
  EXPECT_EQ(Command(948, 0, nullptr, &out), RM_OK) << out;
  EXPECT_EQ(gui_->GetPlayerMode(), KELVARO_MODE_YOUTUBE);
  EXPECT_EQ(Nav().m_currentPage, Nav().FixedPage(FIXED_YOUTUBE_PAGE));
}

// The information displays toggle the information text on the way.
TEST_F(CommandServices, InformationDisplaysToggleTheText) {
  std::string out;
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  for (RMuint32 id : {18u, 19u, 20u, 25u}) {
    const RMuint8 before = gui_->infoShown;
    Command(id, page, nullptr, &out);
    EXPECT_NE(gui_->infoShown, before) << id;
  }
}

// A refused password or address shows the row's popup.
TEST_F(CommandServices, RefusalsShowTheLinkPopup) {
  const RMuint32 popup = Nav().FixedPopup(FIXED_SECRET_FUNC_POPUP);
  for (RMuint32 id : {121u, 122u, 124u}) {
    std::string out;
    gui_->ShowPopup(popup, 0);
    EXPECT_EQ(Command(id, popup, nullptr, &out), RM_ERROR) << id;
    EXPECT_EQ(Nav().m_currentObject, popup) << id;
  }
  // The parental levels show their popup, nothing else.
  gui_->ShowPopup(popup, 0);
  std::string out;
  EXPECT_EQ(Command(115, popup, nullptr, &out), RM_OK);
  EXPECT_EQ(Nav().m_currentObject, popup);
  EXPECT_EQ(Command(112, 0, nullptr, &out), RM_ERROR);
}

// A standard, output or resolution change remembers what was, stores the
// new values in the record, applies and asks for confirmation; 298 keeps
// it, 299 undoes it.
TEST_F(CommandServices, OutputChangesRememberAndConfirm) {
  std::string out;
  const typeKelvaroSettings& s = gui_->Settings();
  const RMuint32 standard = s.tvStandard;
  const RMuint32 other = standard == 133 ? 134 : 133;
  // The current standard: only the short message.
  EXPECT_EQ(Command(standard, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->ResolutionPending(), 0);
  // The confirmation's input is closed: it answers 9 at once.
  EXPECT_EQ(Command(other, 0, nullptr, &out), RM_ERROR);
  EXPECT_EQ(s.tvStandard, other) << out;
  EXPECT_EQ(s.activeVideoOutput, other == 133 ? 286u : 291u);
  EXPECT_EQ(s.componentResolution, other == 133 ? 229u : 233u);
  EXPECT_EQ(s.hdmiResolution, other == 133 ? 216u : 211u);
  EXPECT_EQ(s.tvOut, other == 133 ? 260u : 263u);
  EXPECT_EQ(gui_->ResolutionPending(), 1);
  EXPECT_EQ(Command(298, 0, nullptr, &out), RM_OK);
  fs::remove(tree_.Host("/tmp/firmware-calls.log"));
  EXPECT_NE(out.find("RESOLUTION_CONFIRMED_COMMAND change TV standard\np_old_video_select="), std::string::npos)
      << out;
  EXPECT_EQ(gui_->ResolutionPending(), 0);
  EXPECT_EQ(gui_->ResolutionConfirmed(), 1);
  struct Row {
    RMuint32 id, output, hdmi, component;
  } rows[] = {
      {212, 290, 212, 0}, {217, 285, 217, 0}, {231, 288, 0, 231}, {235, 293, 0, 235}, {285, 285, 215, 0},
      {290, 290, 210, 0}, {288, 288, 0, 229}, {293, 293, 0, 233}, {286, 286, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Command(r.id, 0, nullptr, &out), RM_ERROR);
    EXPECT_EQ(s.activeVideoOutput, r.output) << out;
    if (r.hdmi) {
      EXPECT_EQ(s.hdmiResolution, r.hdmi);
    }
    if (r.component) {
      EXPECT_EQ(s.componentResolution, r.component);
    }
    EXPECT_EQ(gui_->ResolutionPending(), 1);
  }
  EXPECT_EQ(Command(299, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->ResolutionPending(), 0) << out;
  // Back to the record before the last change (293).
  EXPECT_EQ(s.activeVideoOutput, 293u);
  EXPECT_EQ(s.componentResolution, 233u);
  EXPECT_EQ(gui_->ResolutionConfirmed(), 0);
  // Nothing of it reaches the settings file before it is saved.
  for (const std::string& call : FirmwareCalls()) EXPECT_EQ(call.find("SETUP_set"), std::string::npos) << call;
}

// Rows that store a setting write it through the settings tool, then save;
// the setup pages show the changed record at once.
TEST_F(CommandServices, SettingRowsStoreWriteAndSave) {
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  std::string out;
  EXPECT_EQ(Command(946, page, "5", &out), RM_OK) << out;
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'SLIDETIME' '5'", "/upgrade/setup_save.sh"}));
  guiSetupValues v{};
  ASSERT_EQ(gui_->GetSetupValues(&v), RM_OK);
  EXPECT_EQ(v.slideTime, 5u);
  EXPECT_EQ(Nav().m_currentPage, page);
  // 120 s and more are refused: no call, the record unchanged.
  EXPECT_EQ(Command(946, page, "120", &out), RM_ERROR);
  EXPECT_TRUE(FirmwareCalls().empty());
  EXPECT_EQ(gui_->Settings().slideTime, 5u);
  EXPECT_EQ(Command(921, page, "on", &out), RM_OK) << out;
  EXPECT_EQ(gui_->Settings().previewOn, 1u);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'PREVIEW' '1'", "/upgrade/setup_save.sh"}));
  EXPECT_EQ(Command(926, page, "off", &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'PREVIEW' '0'", "/upgrade/setup_save.sh"}));
  ASSERT_EQ(gui_->GetSetupValues(&v), RM_OK);
  EXPECT_EQ(v.previewOn, 0u);
  EXPECT_EQ(gui_->MainSelect(), 165u);
  // The screen-saver delay, as the setup page shows it.
  EXPECT_EQ(Command(1007, page, "300", &out), RM_OK);
  ASSERT_EQ(gui_->GetSetupValues(&v), RM_OK);
  EXPECT_EQ(v.saverDelay, 300u);
  FirmwareCalls();
  // The font size is one argument; the change restarts the player.
  EXPECT_EQ(Command(920, 0, "24", &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'FONTSIZE' '24'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"}));
  EXPECT_EQ(Command(920, 0, "-n", &out), RM_ERROR);
  EXPECT_EQ(Command(920, 0, "1\nIP=1", &out), RM_ERROR);
  EXPECT_TRUE(FirmwareCalls().empty());
  // Video CD playback control: the record only.
  EXPECT_EQ(Command(141, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->Settings().vcdPbc, 141u);
  EXPECT_TRUE(FirmwareCalls().empty());
  // The factory settings, then a restart.
  EXPECT_EQ(Command(902, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/upgrade/restore_default.sh", "/upgrade/reboot.sh"}));
  // The sort order of a local list: name order flips to descending and back.
  EXPECT_EQ(Command(935, 0, "0", &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'SORT' '2'", "/upgrade/setup_save.sh"}));
  EXPECT_EQ(Command(935, 0, "0", &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'SORT' '1'", "/upgrade/setup_save.sh"}));
  // Any other value: date order.
  EXPECT_EQ(Command(935, 0, "1", &out), RM_OK);
  EXPECT_EQ(FirmwareCalls(), (Names{"/etc/SETUP_set 'SORT' '3'", "/upgrade/setup_save.sh"}));
}

// Downloads and the host-name and general popups.
TEST_F(CommandServices, DownloadsAndPopups) {
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  const RMuint32 popup = Nav().FixedPopup(FIXED_SECRET_FUNC_POPUP);
  std::string out;
  EXPECT_EQ(Command(904, popup, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->btDownloadMode, 1);
  EXPECT_EQ(Nav().m_currentObject, popup);
  EXPECT_EQ(Command(905, page, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->btDownloadMode, 0);
  EXPECT_EQ(Nav().m_currentPage, page);
  // The limits as stored go into the popup's fields, then back to the store.
  EXPECT_EQ(Command(915, page, "0", &out), RM_OK);
  EXPECT_EQ(Command(915, page, "1", &out), RM_OK);
  // 900 and 923: the general page named by the value, then the popup.
  gui_->DisplayMainPage();
  EXPECT_EQ(Command(923, popup, "Setup_general_page", &out), RM_OK);
  EXPECT_EQ(gui_->MainSelect(), 165u);
  EXPECT_EQ(Nav().m_currentObject, popup);
  RMuint32 general = 0;
  ASSERT_EQ(Nav().GetObjectIdByName("Setup_general_page", &general), RM_OK);
  EXPECT_EQ(Nav().m_currentPage, general);
  gui_->ShowPopup(popup, 0);
  EXPECT_EQ(Command(900, popup, "Serv_general_page", &out), RM_OK);
  EXPECT_EQ(Nav().m_currentObject, popup);
  EXPECT_EQ(Command(900, 0, nullptr, &out), RM_ERROR);
  EXPECT_EQ(Command(913, 0, nullptr, &out), RM_ERROR);
  // The system upgrade (of an image the stand-in is told of) blinks the LED
  // after it (on the blinker's thread).
  tree_.Write("/tmp/firmware-answer/system_upgrade_new.sh", "ok\n");
  EXPECT_EQ(Command(172, 0, nullptr, &out), RM_OK);
  EXPECT_TRUE(WaitForCall("/usr/bin/led_gpio_client '9'")) << out;
  const Names calls = FirmwareCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "/upgrade/system_upgrade_new.sh"), calls.end()) << out;
  // The language, then the main page.
  EXPECT_EQ(Command(914, 0, "DE", &out), RM_OK);
  EXPECT_NE(out.find("p_SetLanguage(DE)--\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SETUP_LANG_COMMAND (DE)\n"), std::string::npos);
  EXPECT_EQ(Page(*gui_), "MainPage");
}

// Background pictures belong to the photo selection.
TEST_F(CommandServices, BackgroundPictureRemoval) {
  tree_.Write("/root/bg/background.jpg", "jpeg");
  std::string out;
  EXPECT_EQ(Command(1002, 0, nullptr, &out), RM_OK);
  EXPECT_TRUE(fs::exists(tree_.Host("/root/bg/background.jpg")));
  Command(163, 0, nullptr, &out);  // photo selection
  EXPECT_EQ(Command(1002, 0, nullptr, &out), RM_OK);
  EXPECT_FALSE(fs::exists(tree_.Host("/root/bg/background.jpg")));
  // Outside the photo selection 1001 does nothing either.
  Command(161, 0, nullptr, &out);  // video selection
  EXPECT_EQ(Command(1001, 0, nullptr, &out), RM_OK);
}

// Command 701 chooses the audio stream of the media its event links.
class MediaCommands : public CommandServices {
 protected:
  void Patch() override {
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    const std::size_t end = xml.rfind("</RMPLAYER_GUI>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, "<mediaList><media name=\"Film\" file=\"/mnt/film.wmv\" whenDone=\"MainPage\"/></mediaList>\n");
    std::ofstream(path, std::ios::trunc) << xml;
  }
};

TEST_F(MediaCommands, AudioStreamGoesToTheLinkedMedia) {
  struct Case {
    RMuint32 link;
    const char* value;
    RMstatus status;
    RMuint8 stream;  // the media's stream afterwards
  } const cases[] = {
      {GUI_ID_MEDIA, "3", RM_OK, 3},
      {GUI_ID_MEDIA, "258", RM_OK, 2},       // 8 bits kept
      {GUI_ID_MEDIA, nullptr, RM_OK, 2},     // no value: nothing chosen
      {GUI_ID_MEDIA + 1, "4", RM_ERROR, 2},  // no such media
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Command(701, c.link, c.value, &out), c.status) << out;
    RMuint8 stream = 99;
    ASSERT_EQ(Nav().GetMediaAudioStream(GUI_ID_MEDIA, &stream), RM_OK);
    EXPECT_EQ(stream, c.stream) << (c.value ? c.value : "(none)");
  }
}

}  // namespace
