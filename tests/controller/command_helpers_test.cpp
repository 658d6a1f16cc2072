// The command table's small helpers in process: the region rows, the
// settings summary within its capacity, the DVD and video CD records from a
// settings file, the disc-menu, time-search and clear helpers and the rest
// of the small ones, and the whole send on a socket.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/command_helpers.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;

constexpr RMguiTimerType kEventTimer = TIMER_EVENT;

class CommandHelpers : public ControllerTest {
 protected:
  // The locale texts the summary names its items with (the shipped locale
  // leaves them out); one ends with a carriage return, as a file written on
  // another system would.
  void AddSummaryMessages() {
    // The summary's own texts replace the shipped ones of those numbers.
    const std::string path = tree_.Host("/language/EN/message.def");
    std::istringstream shipped(guitest::ReadFile(path));
    std::string kept;
    for (std::string line; std::getline(shipped, line);) {
      const std::string code = line.substr(0, 4);
      if (code != "1001" && code != "1002" && code != "1005") kept += line + "\n";
    }
    std::ofstream(path, std::ios::trunc)
        << kept << "1011 Language\r\n1005 Name\n1001 wired\n1002 wireless\n1013 Video\n1014 Audio\n1012 Preview\n"
           "1010 Settings\n";
  }
  // Inserts text into the description before (or after) the first `marker`.
  void EditDescription(const std::string& marker, const std::string& text, bool after = false) {
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    const std::size_t at = marker == "</RMPLAYER_GUI>" ? xml.rfind(marker) : xml.find(marker);
    ASSERT_NE(at, std::string::npos) << marker;
    xml.insert(after ? at + marker.size() : at, text);
    std::ofstream(path, std::ios::trunc) << xml;
  }
  // Global events whose commands tell which one ran ("Command handler: N");
  // the shipped description's global OnClear hides the popup (105).
  void AddGlobalEvents() {
    EditDescription("</RMPLAYER_GUI>",
               "<eventList><event name=\"OnDvdTimeSearch\" command=\"SET_SUBTITLE_COMMAND\"/>"
               "<event name=\"OnVcdTimeSearch\" command=\"HIDE_POPUP_IF_STOPPED_COMMAND\"/>"
               "<event name=\"OnAudioCDTimeSearch\" command=\"CLEAR_RESUME_COMMAND\"/>"
               "<event name=\"OnFileTimeSearch\" command=\"UPDATE_SETTINGS_COMMAND\"/>"
               "<event name=\"OnWmvHDTimeSearch\" command=\"SHOW_SELECT_COMMAND_MAIN_SERVICE\"/></eventList>\n");
  }
  void Settings(const std::string& text) { tree_.Write("/etc/SETUP", text); }
  // The controller reads this settings file again.
  bool Load(RMkelvaroGui& gui, const std::string& text) {
    Settings(text);
    testing::internal::CaptureStdout();
    const RMstatus status = gui.p_LoadSettings();
    testing::internal::GetCapturedStdout();
    return status == RM_OK;
  }
  RMstatus Command(RMkelvaroGui& gui, RMuint32 id, RMuint32 link, RMuint8 valid, std::string* out = nullptr) {
    typeCommandInfo info{id, link, valid, nullptr};
    testing::internal::CaptureStdout();
    const RMstatus r = gui.CommandHandler(&info);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return r;
  }
  guiPopupType* PopupRecord(RMuint32 id) {
    RMkelvaroGuiNavigation* nav = gui_->Navigation();
    for (RMuint16 i = 0; i < nav->PopupCount(); ++i) {
      guiPopupType* popup = nav->PopupAt(i);
      if (popup && popup->id == id) return popup;
    }
    return nullptr;
  }
  // Which command ran, from the command table's trace; -1: none.
  static void ExpectHandler(const std::string& out, int handler) {
    EXPECT_EQ(out.find("Command handler: ") != std::string::npos, handler >= 0) << out;
    if (handler >= 0) {
      EXPECT_NE(out.find("Command handler: " + std::to_string(handler) + "\n"), std::string::npos) << out;
    }
  }
};

// Each region row stores its region; with a link it shows the chosen
// button's text in the popup's string.
TEST_F(CommandHelpers, RegionRowsStoreTheRegionAndShowTheChoice) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 popup = nav->FixedPopup(FIXED_SECRET_FUNC_POPUP);
  ASSERT_EQ(Command(gui, 940, popup, 1), RM_OK);
  guiPopupType* record = PopupRecord(popup);
  ASSERT_NE(record, nullptr);
  guiStringType* title = record->strings[0];
  const std::string choice = record->buttons[0]->part.text;
  ASSERT_FALSE(choice.empty());
  ASSERT_NE(std::string(title->part.text), choice);
  struct Row {
    RMuint32 id;
    RMuint8 linked;
    RMuint8 region;
  } rows[] = {{400, 0, 0}, {402, 0, 2}, {405, 0, 5}, {401, 1, 1}, {403, 1, 3}, {404, 1, 4}, {406, 1, 6}};
  const std::string own = title->part.text;
  bool shown = false;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Command(gui, r.id, title->id, r.linked), RM_OK);
    EXPECT_EQ(gui.Settings().dvdRegion, r.region);
    shown = shown || r.linked;
    EXPECT_EQ(std::string(title->part.text), shown ? choice : own);
  }
  // Ids beside the rows never reach the record.
  for (RMuint32 id : {399u, 407u}) {
    typeCommandInfo info{id, 0, 0, nullptr};
    EXPECT_EQ(gui.SetDvdRegion(&info), RM_ERROR);
  }
  EXPECT_EQ(gui.SetDvdRegion(nullptr), RM_ERROR);
  EXPECT_EQ(gui.Settings().dvdRegion, 6);
}

// The summary appends whole items to what the text holds; a capacity too
// small keeps the items that fit, answers RM_ERROR and writes nothing
// beyond the capacity.
TEST_F(CommandHelpers, SettingsSummaryKeepsWholeItemsWithinItsCapacity) {
  AddSummaryMessages();
  RMkelvaroGui& gui = Started();
  struct Row {
    const char* settings;
    const char* text;
  } rows[] = {
      {"LANGUAGE=EN\nHOSTNAME=box\nIP=dhcp\nPREFERNET=wire\nTVSTANDARD=133\nTVTYPE=132\nACTIVEVIDEOOUTPUT=290\n"
       "HDDVIHDMI=217\nAUDIOOUT=151\nPREVIEW=1\n",
       "Language=EN,     Name=box,     IP=dhcp(wired),         TV=NTSC(16:9),        Video=HDMI(720p),     "
       "Audio/HDMI=digital,     Preview=On"},
      {"PREFERNET=wlan\nTVSTANDARD=134\nTVTYPE=130\nACTIVEVIDEOOUTPUT=293\nHDYBPROUT=236\nAUDIOOUT=150\n"
       "PREVIEW=0\n",
       "Language=EN,     Name=box,     IP=dhcp(wireless),         TV=PAL(4:3 LetterBox),        "
       "Video=Component(1080i),     Audio/HDMI=analog,     Preview=Off"},
      // The SD output has no resolution; values outside the tables.
      {"TVSTANDARD=1\nTVTYPE=7\nACTIVEVIDEOOUTPUT=286\nAUDIOOUT=3\nPREVIEW=2\n",
       "Language=EN,     Name=box,     IP=dhcp(wireless),         TV=..(..),        Video=SD,     "
       "Audio/HDMI=..,     Preview=.."},
      // An HDMI output with a component resolution; an output without a name.
      {"ACTIVEVIDEOOUTPUT=285\nHDDVIHDMI=229\n",
       "Language=EN,     Name=box,     IP=dhcp(wireless),         TV=..(..),        Video=HDMI(..),     "
       "Audio/HDMI=..,     Preview=.."},
      {"ACTIVEVIDEOOUTPUT=294\n",
       "Language=EN,     Name=box,     IP=dhcp(wireless),         TV=..(..),        Audio/HDMI=..,     Preview=.."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    ASSERT_TRUE(Load(gui, r.settings));
    char out[512] = "";
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.p_GetPlayerSettings(out, sizeof out), RM_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(r.text) + "\n");
    EXPECT_EQ(std::string(out), r.text);
  }
  // The last row's text after a prefix, in every capacity around it.
  const std::string full = std::string("info: ") + rows[4].text;
  const std::string firstItems = "info: Language=EN,     Name=box,     ";
  struct Cut {
    std::size_t capacity;
    RMstatus status;
    std::string text;
  } cuts[] = {
      {full.size() + 1, RM_OK, full},
      {full.size() + 2, RM_OK, full},
      {full.size(), RM_ERROR, full.substr(0, full.size() - std::strlen("Preview=.."))},
      {firstItems.size() + 1, RM_ERROR, firstItems},
      {firstItems.size(), RM_ERROR, "info: Language=EN,     "},
      {7, RM_ERROR, "info: "},
      {6, RM_ERROR, "info:"},  // already full: nothing is added
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.capacity);
    std::vector<char> buffer(c.capacity + 8, '#');
    const std::string prefix = "info: ";
    std::snprintf(buffer.data(), c.capacity, "%s", prefix.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.p_GetPlayerSettings(buffer.data(), c.capacity), c.status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(buffer.data()), c.text);
    for (std::size_t i = c.capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
  // A text without its end within the capacity is not touched.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(gui.p_GetPlayerSettings(unterminated, sizeof unterminated), RM_ERROR);
  EXPECT_EQ(std::string(unterminated, 4), "abcd");
  EXPECT_EQ(gui.p_GetPlayerSettings(nullptr, 16), RM_ERROR);
}

// The records players ask for, from what the settings file holds.
TEST_F(CommandHelpers, DvdAndVcdRecordsFollowTheSettingsFile) {
  struct Row {
    const char* name;
    const char* settings;
    RMuint32 discState;
    RMuint8 region, level;
    RMuint32 tvType;
    RMuint8 pbc;
    RMuint8 storedRegion;
  } rows[] = {
      {"a disc in", "DVDREGION=2\nDVDPARENTALLEVEL=114\nTVTYPE=132\nVCDPBC=141\n", 1, 2, 4, 2, 1, 2},
      {"no disc", "DVDREGION=5\nDVDPARENTALLEVEL=118\nTVTYPE=131\nVCDPBC=140\n", 0, 0, 8, 1, 0, 5},
      {"no region chosen becomes 1", "DVDREGION=0\nDVDPARENTALLEVEL=110\nTVTYPE=130\n", 1, 1, 0, 0, 0, 1},
      // No level and no TV type stored: 0, not a wrapped value.
      {"nothing stored", "DVDREGION=3\nDVDPARENTALLEVEL=0\nTVTYPE=0\nVCDPBC=0\n", 1, 3, 0, 0, 0, 3},
  };
  RMkelvaroGui& gui = Gui(false);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(Load(gui, r.settings));
    ctx_.discState = r.discState;
    typeKelvaroDvdParameters dvd{0xEE, 0xEE, 0xEE, 0, 0};
    ASSERT_EQ(gui.GetDvdParameters(&dvd), RM_OK);
    EXPECT_EQ(dvd.region, r.region);
    EXPECT_EQ(dvd.parentalLevel, r.level);
    EXPECT_EQ(dvd.tvType, r.tvType);
    EXPECT_EQ(dvd.countryCode, 0x5553u);
    EXPECT_EQ(dvd.languageCode, 0x656eu);
    EXPECT_EQ(gui.Settings().dvdRegion, r.storedRegion);
    typeKelvaroVcdParameters vcd{0xEE};
    ASSERT_EQ(gui.GetVcdParameters(&vcd), RM_OK);
    EXPECT_EQ(vcd.playbackControl, r.pbc);
  }
  EXPECT_EQ(gui.GetDvdParameters(nullptr), RM_ERROR);
  EXPECT_EQ(gui.GetVcdParameters(nullptr), RM_ERROR);
}

// The font size the settings hold, then the one the font command sets.
TEST_F(CommandHelpers, FontSizeFollowsTheSettingsAndTheFontCommand) {
  InstallFirmwareAndFastTime();
  Settings("FONTSIZE=18\n");
  RMkelvaroGui& gui = Started();
  EXPECT_EQ(setting_font_size, 18u);
  std::string text = "24";
  typeCommandInfo info{920, 0, 0, &text[0]};
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.CommandHandler(&info), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(setting_font_size, 24u);
  StopFastTime();
}

// The disc's time-search event by mode, disc and state, or a refusal with
// a short message.
TEST_F(CommandHelpers, TimeSearchRunsTheDiscsEventOrRefuses) {
  AddGlobalEvents();
  RMkelvaroGui& gui = Started();
  struct Row {
    const char* name;
    typeKelvaroMode mode;
    RMdiscType disc;
    RMuint8 wmvhd;
    typeMediaPlayerSate state;
    RMuint32 selection;
    RMstatus status;
    int handler;  // the global event's command, -1 none
    bool message;
  } rows[] = {
      {"nothing plays", KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 0, MEDIA_PLAYER_CLOSE, 161, RM_ERROR, -1, true},
      {"DVD", KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 0, MEDIA_PLAYER_PLAY, 161, RM_OK, 702, false},
      {"video CD", KELVARO_MODE_DISC, DISC_TYPE_VCD, 0, MEDIA_PLAYER_PAUSE, 161, RM_OK, 421, false},
      {"super video CD", KELVARO_MODE_DISC, DISC_TYPE_SVCD, 0, MEDIA_PLAYER_PLAY, 161, RM_OK, 421, false},
      {"audio CD", KELVARO_MODE_DISC, DISC_TYPE_CDDA, 0, MEDIA_PLAYER_PLAY, 162, RM_OK, 603, false},
      {"data disc", KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 0, MEDIA_PLAYER_PLAY, 161, RM_OK, 933, false},
      {"WMV-HD menu", KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 1, MEDIA_PLAYER_PLAY, 161, RM_OK, 164, false},
      {"disc without a search", KELVARO_MODE_DISC, DISC_TYPE_NO_DISC, 0, MEDIA_PLAYER_PLAY, 161, RM_ERROR, -1, false},
      {"a file", KELVARO_MODE_FILES, DISC_TYPE_NO_DISC, 0, MEDIA_PLAYER_PLAY, 161, RM_OK, 933, false},
      {"a stopped file", KELVARO_MODE_FILES, DISC_TYPE_NO_DISC, 0, MEDIA_PLAYER_STOP, 161, RM_ERROR, -1, true},
      {"pictures", KELVARO_MODE_FILES, DISC_TYPE_NO_DISC, 0, MEDIA_PLAYER_PLAY, 163, RM_ERROR, -1, true},
      {"the main page", KELVARO_MODE_MAIN, DISC_TYPE_NO_DISC, 0, MEDIA_PLAYER_PLAY, 161, RM_ERROR, -1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::internal::CaptureStderr();
    gui.SetPlayerMode(r.mode);
    testing::internal::GetCapturedStderr();
    gui.SetDiscType(r.disc);
    gui.Navigation()->m_wmvhdMode = r.wmvhd;
    Command(gui, r.selection, 0, 0);
    State(gui, r.state);
    gui.KillTimer(kEventTimer, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.HandleTimeSearch(), r.status);
    ExpectHandler(testing::internal::GetCapturedStdout(), r.handler);
    EXPECT_EQ(gui.TimerTicks(kEventTimer) != 0, r.message);
  }
}

// MENU on a WMV-HD menu leaves a skippable media and keeps its place;
// elsewhere it goes to the player.
TEST_F(CommandHelpers, MenuKeepsTheSkippableMediaItLeaves) {
  EditDescription("</RMPLAYER_GUI>",
             "<mediaList><media name=\"Feature\" file=\"/mnt/feature.wmv\" canskip=\"TRUE\" whenDone=\"MainPage\"/>"
             "<media name=\"Warning\" file=\"/mnt/warning.wmv\" canskip=\"FALSE\" whenDone=\"MainPage\"/></mediaList>\n");
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  RMuint32 feature = 0, warning = 0;
  ASSERT_EQ(nav->GetObjectIdByName("Feature", &feature), RM_OK);
  ASSERT_EQ(nav->GetObjectIdByName("Warning", &warning), RM_OK);
  const RMuint32 popup = nav->FixedPopup(FIXED_SECRET_FUNC_POPUP);
  struct Row {
    const char* name;
    RMuint8 wmvhd, sequence;
    typeMediaPlayerSate state;
    RMuint32 media;
    RMstatus status;
    bool kept;
  } rows[] = {
      {"outside the disc menu", 0, 1, MEDIA_PLAYER_PLAY, feature, RM_KEY_NOT_HANDLED, false},
      {"a skippable media plays", 1, 1, MEDIA_PLAYER_PLAY, feature, RM_OK, true},
      {"a media that may not be skipped", 1, 1, MEDIA_PLAYER_PLAY, warning, RM_OK, false},
      {"nothing plays", 1, 1, MEDIA_PLAYER_CLOSE, feature, RM_OK, false},
      {"no sequence", 1, 0, MEDIA_PLAYER_PLAY, feature, RM_OK, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::internal::CaptureStderr();
    gui.SetPlayerMode(KELVARO_MODE_DISC);
    testing::internal::GetCapturedStderr();
    State(gui, r.state);
    gui.menuResumeMedia = gui.menuResumeTime = 0;
    gui.fileInfo = typeKelvaroFileInfo{75, 0};
    gui.mediaSequence.active = r.sequence;
    gui.mediaSequence.current = r.media;
    nav->m_wmvhdMode = r.wmvhd;
    Command(gui, 940, popup, 1);
    ASSERT_EQ(nav->m_currentObject, popup);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.HandleMenu(), r.status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(nav->m_currentObject, popup);  // the popup goes in every case
    EXPECT_EQ(gui.menuResumeMedia, r.kept ? feature : 0u);
    EXPECT_EQ(gui.menuResumeTime, r.kept ? 75u : 0u);
    // The sequence stops when its media is kept.
    EXPECT_EQ(gui.mediaSequence.active, r.kept ? 0 : r.sequence) << out;
    if (r.kept) {
      EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
      EXPECT_EQ(Page(gui), "MainPage");
    }
  }
  nav->m_wmvhdMode = 0;
}

// A player that keeps whether it was closed.
class ClosingPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  RMstatus Close() override {
    ++closed;
    return closeAnswer;
  }
  int closed = 0;
  RMstatus closeAnswer = RM_OK;
};

// The small helpers: what each answers and what it changes.
TEST_F(CommandHelpers, SmallHelpersAnswerAndAct) {
  AddGlobalEvents();
  EditDescription("command=\"SHOW_SELECT_COMMAND_MAIN_VIDEO\" link=\"Server_list_page\"/>",
                  "<event name=\"OnClear\" command=\"UPDATE_SETTINGS_COMMAND\"/>", true);
  EditDescription("<string name=\"MainTitle\"",
                  "<string name=\"ClearableTime\" text=\"12:34:56\" x=\"120\" y=\"40\" width=\"160\" "
                  "height=\"30\" fontfile=\"KelvaroOSD112x20\" type=\"STRING_TIME_HMS\"></string>");
  AddSummaryMessages();
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  ClosingPlayer player(&ctx_);
  // Closing the current file: the player's answer, 9 without one.
  EXPECT_EQ(gui.StopAVFile(), RM_ERROR);
  ctx_.player = &player;
  player.closeAnswer = RM_PENDING;
  EXPECT_EQ(gui.StopAVFile(), RM_PENDING);
  EXPECT_EQ(player.closed, 1);
  ctx_.player = nullptr;
  // The refused and empty answers.
  EXPECT_EQ(gui.p_mkv_File_jump(30), RM_ERROR);
  EXPECT_EQ(gui.SendEvent(1), RM_ERROR);
  EXPECT_EQ(gui.GetFile(), 0u);
  // The jump message is a short message.
  gui.KillTimer(kEventTimer, 0);
  EXPECT_EQ(gui.p_jump_event(), RM_OK);
  EXPECT_NE(gui.TimerTicks(kEventTimer), 0u);
  // The settings as system information, under their caption.
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.ShowSetting(), RM_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("p_show_system_info(928)\n", 0), 0u);
  EXPECT_EQ(gui.ClearScreen(), RM_OK);
  // CLEAR: the focused object's own command, else the default clear of an
  // entry string, else the global one.
  RMuint32 video = 0;
  ASSERT_EQ(nav->GetObjectIdByName("VideoButton", &video), RM_OK);
  guiOsdPageType* page = nav->Page(nav->m_currentPage);
  ASSERT_NE(page, nullptr);
  guiStringType* field = nullptr;
  RMuint32 title = 0;
  for (RMuint16 i = 0; i < page->nbStrings; ++i) {
    if (std::string(page->strings[i]->name) == "ClearableTime") field = page->strings[i];
    if (std::string(page->strings[i]->name) == "MainTitle") title = page->strings[i]->id;
  }
  ASSERT_NE(field, nullptr);
  ASSERT_NE(title, 0u);
  struct Row {
    const char* name;
    RMuint32 focused;
    int handler;  // -1 none
  } rows[] = {{"its own command", video, 933}, {"an entry string", field->id, -1}, {"a plain string", title, 105}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    nav->m_currentObject = r.focused;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.HandleClear(), RM_OK);
    ExpectHandler(testing::internal::GetCapturedStdout(), r.handler);
  }
  EXPECT_EQ(std::string(field->part.text), "00:00:00");
  // The key time the screen saver counts from.
  nav->m_lastKeyTime = 0;
  const RMuint64 t0 = kv::MonotonicMillis();
  EXPECT_EQ(gui.kq_update_last_key_tick(), RM_OK);
  EXPECT_GE(nav->m_lastKeyTime, t0);
  EXPECT_LE(nav->m_lastKeyTime, kv::MonotonicMillis());
}

TEST(CommandHelperTexts, LineEndsAreCutOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"text\n", "text"}, {"text\r", "text"}, {"text\r\n", "text"}, {"a\nb", "a"},  {"ab\n\n", "ab"},
      {"text", "text"},   {"\n", ""},         {"", ""},             {"a\n\r", "a"},
  };
  for (const auto& [in, out] : cases) {
    char text[16];
    std::snprintf(text, sizeof text, "%s", in);
    filter_next_line_symbol(text);
    EXPECT_EQ(std::string(text), out) << in;
  }
  filter_next_line_symbol(nullptr);
}

// All bytes go out through short sends; a peer that went away gives 0, and
// the program lives on.
TEST(CommandHelperSend, SendsEverythingOrAnswersZero) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int small = 4096;
  ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string data(1 << 20, 'x');
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t n; (n = ::read(pair[1], buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
  });
  EXPECT_EQ(send(pair[0], data.data(), long(data.size())), 1);
  ::shutdown(pair[0], SHUT_WR);
  reader.join();
  EXPECT_EQ(received, data);
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_EQ(send(-1, "", 0), 1);  // nothing to send
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ::close(pair[1]);
  EXPECT_EQ(send(pair[0], "abc", 3), 0);
  ::close(pair[0]);
  EXPECT_EQ(send(-1, "abc", 3), 0);
  EXPECT_EQ(send(pair[0], nullptr, 3), 0);
}

}  // namespace
