// Navigation set-up: the fixed-object table, the answers of Init, ReInit
// without leaks, the video-output lists and the numbered messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nav_fixture.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"

using namespace guitest;

namespace {

// Checks what the navigation builds from a description and what it releases again. Most tests
// assemble XML from the small string helpers, load it with the fixture's Start and compare the
// navigation's answers with positions in that text. Resource tests read the simulators' counters
// before and after, and inject failures there. The message tests skip Start, because a bare
// navigation object and a message file are enough for them. This string holds the root attributes
// that name the special pages and the message popup.
const char* kRoot =
    "mainPage=\"MainPage\" initLangPage=\"LangPage\" url=\"gui\" messagePopup=\"MsgPopup\" "
    "setupPage=\"SetupPage\" splashPage=\"Splash\" screenSaverPage=\"Saver\"";

std::string Screen() { return "<screenFormat width=\"1280\" height=\"720\" default=\"TRUE\"/>\n"; }

// The items go in unescaped, so they must already be well-formed menuitem elements, as OutItem
// makes them.
std::string Menu(const std::string& name, const std::string& items) {
  return "<menuList><menu name=\"" + name + "\" x=\"10\" y=\"10\" width=\"200\" height=\"100\"><menuitemList>" +
         items + "</menuitemList></menu></menuList>";
}

// The item's own text is its name, while the button carries a different text. A list entry that
// shows the button's text therefore proves where it was read from.
std::string OutItem(const std::string& name, const std::string& text, const std::string& command) {
  return "<menuitem name=\"" + name + "\" index=\"0\" text=\"" + name + "\"><buttonList><button name=\"B" + name +
         "\" x=\"1\" y=\"1\" width=\"5\" height=\"5\" text=\"" + text +
         "\"><eventList><event name=\"OnActivate\" command=\"" + command +
         "\"/></eventList></button></buttonList></menuitem>";
}

}  // namespace

TEST_F(NavTest, FixedObjectsResolveByNameWithTheLastPageOfANameWinning) {
  // Indices follow this order from 0. Setup_s is 6 and SETUP_S is 8, and the setup row below
  // expects 8, so names match without regard to case and the later page replaces the earlier one.
  const std::string pages = NavPage("MainPage") + NavPage("LangPage") + NavPage("server_list_page") +
                            NavPage("Splash") + NavPage("Saver") + NavPage("SetupPage") + NavPage("Setup_s") +
                            NavPage("YoutubePage") + NavPage("SETUP_S");
  // The same rule for popups: ListPopup is 1 and listpopup is 4, so the list popup row ends at 4.
  const std::string popups = Popup("MsgPopup") + Popup("ListPopup") + Popup("InstantFuncPopup3") +
                             Popup("GenListPopup") + Popup("listpopup");
  const std::string tables =
      "<textTableList><textTable name=\"PhotoInfoTable_s\" x=\"1\" y=\"1\" width=\"10\" height=\"10\" columns=\"1\" "
      "backgroundcolor=\"0\"/>"
      "</textTableList>";
  ASSERT_EQ(Start(Doc(Screen() + "<osdPageList>" + pages + "</osdPageList><popupList>" + popups + "</popupList>" +
                      tables, kRoot)),
            RM_OK);
  // The last two rows have no page in the document and answer 0, which is also the index of
  // MainPage. An index of 0 therefore does not tell a missing page from the first one.
  struct Row {
    GuiFixedPage row;
    RMuint32 index;
  } const rows[] = {{FIXED_MAIN_PAGE, 0},       {FIXED_INIT_LANG_PAGE, 1}, {FIXED_SERVER_LIST_PAGE, 2},
                    {FIXED_SPLASH_PAGE, 3},     {FIXED_SCREEN_SAVER_PAGE, 4}, {FIXED_SETUP_PAGE, 5},
                    {FIXED_SETUP_S, 8},         {FIXED_YOUTUBE_PAGE, 7},   {FIXED_SETUP_P, 0},
                    {FIXED_DLNA_FILE_LIST_PAGE, 0}};
  for (const Row& r : rows) EXPECT_EQ(nav->FixedPage(r.row), r.index) << "row " << r.row;
  EXPECT_EQ(nav->FixedPopup(FIXED_MESSAGE_POPUP), GUI_ID_POPUP + 0);
  EXPECT_EQ(nav->FixedPopup(FIXED_LIST_POPUP), GUI_ID_POPUP + 4);
  // The two additions are unrelated: on the row it is popup number 3 counted from the first, on
  // the id it is the position in the document.
  EXPECT_EQ(nav->FixedPopup(GuiFixedPopup(FIXED_INSTANT_FUNC_POPUP + 2)), GUI_ID_POPUP + 2);
  EXPECT_EQ(nav->FixedPopup(FIXED_GEN_LIST_POPUP), GUI_ID_POPUP + 3);
  EXPECT_EQ(nav->FixedPopup(FIXED_REPLAY_POPUP), 0u);
  // The table named with _s fills only its own row, not the one without the suffix.
  EXPECT_EQ(nav->FixedTextTable(FIXED_PHOTO_INFO_TABLE), 0u);
  EXPECT_EQ(nav->FixedTextTable(FIXED_PHOTO_INFO_TABLE_S), GUI_ID_TEXT_TABLE + 0);
  EXPECT_EQ(nav->GlobalEventsId(), 0x8000u);
}

TEST_F(NavTest, InitAnswersAndTheRowsOfEdgeDescriptions) {
  // A splash of -1 means that no page was found, whether the root has no splashPage or names a
  // page that is absent. Zero cannot serve for this, as the second case has Splash at index 0. In
  // the first case the two MessageBoxPopup entries are at 1 and 2 and the first of them is taken,
  // while the keyboard popup stays 0 although it is in the document.
  struct Case {
    const char* what;
    std::string xml;
    RMstatus status;
    RMuint32 splash, messagePopup, keyboard;
  } const cases[] = {
      {"no messagePopup: only MessageBoxPopup resolves",
       Doc(Screen() + "<osdPageList>" + NavPage("MainPage") + "</osdPageList><popupList>" + Popup("Keyboard_b_Popup") +
               Popup("MessageBoxPopup") + Popup("MessageBoxPopup") + "</popupList>",
           "mainPage=\"MainPage\" initLangPage=\"LangPage\" url=\"gui\""),
       RM_OK, RMuint32(-1), GUI_ID_POPUP + 1, 0},
      {"none of the thirteen names: 9 though the rest resolves",
       Doc(Screen() + "<osdPageList>" + NavPage("Splash") + NavPage("Saver") + NavPage("LocalFileListPage") +
               "</osdPageList>",
           kRoot),
       RM_ERROR, 0, 0, 0},
      {"no screenFormat", Doc("<osdPageList>" + NavPage("MainPage") + "</osdPageList>", kRoot), RM_OK, RMuint32(-1), 0,
       0},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Start(c.xml), c.status) << c.what << output;
    // Must run before the next pass, since gtest allows one capture of stderr at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nav->FixedPage(FIXED_SPLASH_PAGE), c.splash) << c.what;
    EXPECT_EQ(nav->FixedPopup(FIXED_MESSAGE_POPUP), c.messagePopup) << c.what;
    EXPECT_EQ(nav->FixedPopup(FIXED_KEYBOARD_B_POPUP), c.keyboard) << c.what;
    // A missing screenFormat does not stop the set-up: the format reads 0 by 0, a message naming
    // the element goes to stderr, and the surface is still made at 1280 by 720.
    if (std::strcmp(c.what, "no screenFormat") == 0) {
      guiScreenFormatType f{};
      nav->GetScreenFormat(&f);
      EXPECT_EQ(f.width, 0);
      EXPECT_EQ(f.height, 0);
      EXPECT_NE(err.find("screenFormat"), std::string::npos) << err;
      RMuint32 w = 0, h = 0;
      ASSERT_EQ(sim_surface_size(nav->NavigationSurface(), &w, &h), RM_OK);
      EXPECT_EQ(w, 1280u);
      EXPECT_EQ(h, 720u);
    }
  }
}

TEST_F(NavTest, VideoOutListsSkipTheFirstItemAndCutTexts) {
  const std::string longText(100, 'x');
  // Four items give two entries: n0 is skipped as the first, and n3 is dropped because its command
  // is not in the command list.
  const std::string ntsc = Menu("NTSCVideoSettingsMenu", OutItem("n0", "Title", "TV_NTSC_COMMAND") +
                                                             OutItem("n1", "NTSC 480i", "TV_NTSC_COMMAND") +
                                                             OutItem("n2", longText, "TV_PAL_COMMAND") +
                                                             OutItem("n3", "unknown", "NO_SUCH_COMMAND"));
  // The ids in the list come from here: the button's command name is looked up to give 133 or 134.
  const std::string commands =
      "<commandList><command name=\"TV_NTSC_COMMAND\" id=\"133\"/><command name=\"TV_PAL_COMMAND\" id=\"134\"/>"
      "</commandList>";
  ASSERT_EQ(Start(Doc(Screen() + commands + "<osdPageList>" + NavPage("MainPage") + NavPage("SetupPage", ntsc) +
                      "</osdPageList>", kRoot)),
            RM_OK);
  // The lists exist only after this call; loading the description alone is not relied on to make
  // them.
  ASSERT_EQ(nav->MakeVideoOutCommandList(), RM_OK);
  typeVideoOutCommands list;
  ASSERT_EQ(nav->GetVideoOutCommandList(&list, GUI_TV_NTSC), RM_OK);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.name[0], "NTSC 480i");
  EXPECT_EQ(list.commandId[0], 133u);
  // The 100 characters are cut to 79, which with the terminator makes 80 bytes.
  EXPECT_EQ(std::strlen(list.name[1]), 79u);
  EXPECT_EQ(list.commandId[1], 134u);
  // The list is chosen by its menu, not by the commands inside it: the NTSC menu holds a PAL
  // command, yet no PAL list results.
  EXPECT_EQ(nav->GetVideoOutCommandList(&list, GUI_TV_PAL), RM_ERROR);
  EXPECT_EQ(nav->GetVideoOutCommandList(&list, 135), RM_ERROR);
}

TEST_F(NavTest, AOneItemNtscMenuGivesNoList) {
  const std::string ntsc = Menu("NTSCVideoSettingsMenu", OutItem("n0", "only", "TV_NTSC_COMMAND"));
  ASSERT_EQ(Start(Doc(Screen() + "<commandList><command name=\"TV_NTSC_COMMAND\" id=\"133\"/></commandList>" +
                      "<osdPageList>" + NavPage("MainPage") + NavPage("SetupPage", ntsc) + "</osdPageList>", kRoot)),
            RM_OK);
  // Skipping the first item leaves nothing. Making the lists still succeeds, and only asking for
  // the list fails.
  ASSERT_EQ(nav->MakeVideoOutCommandList(), RM_OK);
  typeVideoOutCommands list;
  EXPECT_EQ(nav->GetVideoOutCommandList(&list, GUI_TV_NTSC), RM_ERROR);
}

TEST_F(NavTest, ReInitTwoHundredTimesKeepsSourcesSurfacesAndBuffersFlat) {
  ASSERT_EQ(Start(Doc(Screen() + "<osdPageList>" + NavPage("MainPage") + "</osdPageList>", kRoot)), RM_OK);
  // The baselines are taken after the first set-up, so the loop must return to exactly these
  // counts and not to zero.
  const RMuint32 sources = sim_dcc_osd_sources();
  const RMuint32 open = sim_dcc_open_count();
  EXPECT_EQ(sources, 2u);  // the navigation OSD and the screen-saver surface
  testing::internal::CaptureStdout();
  // The assertion stops at the first failing round, since later counts would mean nothing.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(nav->ReInit("gui/kelvaro.xml"), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim_dcc_osd_sources(), sources);
  EXPECT_EQ(sim_dcc_open_count(), open);
  EXPECT_EQ(sim_dcc_stale_uses(), 0u);
  EXPECT_EQ(sim_rua_locked_ranges(), 0u);
  nav.reset();
  EXPECT_EQ(sim_dcc_osd_sources(), 0u);
}

TEST_F(NavTest, EveryFailingSetUpStepAnswersItsStatusAndLeavesNothingOpen) {
  const std::string xml = Doc(Screen() + "<osdPageList>" + NavPage("MainPage") + "</osdPageList>", kRoot);
  for (const char* fail : {"DCCOpenOSDVideoSource", "DCCSetSurfaceSource", "gfxInit", "gfxSetOSDParams"}) {
    // Makes the named call fail until the name is cleared.
    sim_fail_set(fail);
    EXPECT_NE(Start(xml), RM_OK) << fail;
    // Cleared before the checks and the reset, so that neither the destructor nor the next round
    // meets the injected failure.
    sim_fail_set(nullptr);
    // Checked while the object still exists: the failed Start itself has to release what it
    // opened, not the destructor.
    EXPECT_EQ(sim_dcc_osd_sources(), 0u) << fail;
    EXPECT_FALSE(nav->Initialized()) << fail;
    nav.reset();
  }
}

TEST_F(NavTest, CloseRetriesAPendingSourceClose) {
  ASSERT_EQ(Start(Doc(Screen() + "<osdPageList>" + NavPage("MainPage") + "</osdPageList>", kRoot)), RM_OK);
  sim_dcc_close_pending(3);
  nav->Close();
  EXPECT_EQ(sim_dcc_osd_sources(), 0u);
  // The setting belongs to the simulator and not to this navigation, so it is put back for the
  // tests that follow.
  sim_dcc_close_pending(0);
}

// ---- numbered messages ------------------------------------------------------------

TEST_F(NavTest, LocaleMessagesByCode) {
  // The line is 600 characters long. Of the 511 that are kept, five are the code and its
  // separator, which leaves 506 of text.
  const std::string longLine = "0042 " + std::string(595, 'y');
  tree.Write("/etc/kelvaro_locale/message.def",
             "# comment 0007 x\n0001 One\r\n00\n0002\n0003 \n" + longLine + "\n0044 after long\n0005Xfive\n");
  nav.reset(new RMkelvaroGuiNavigation(&host.context));
  struct Case {
    RMuint32 code;
    std::string text;
  } const cases[] = {
      {1, "One\r"},                        // only the line feed goes
      {2, "Unknow message code 2\n"},      // 4 characters never match
      {3, ""},                             // exactly 5: empty
      {42, std::string(506, 'y')},         // 511 characters kept
      {44, "after long"},                  // the rest of the long line is skipped
      {5, "five"},                         // any fifth character separates
      {7, "Unknow message code 7\n"},      // comment lines are skipped
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(nav->p_LocaleMessage(c.code)), c.text) << c.code;
}

TEST_F(NavTest, LocaleMessageAnswersStayValidForSevenMoreCalls) {
  nav.reset(new RMkelvaroGuiNavigation(&host.context));
  // The answers are pointers into storage the navigation owns, and later calls reuse it.
  const char* first = nav->p_LocaleMessage(1);
  const char* second = nav->p_LocaleMessage(2);
  EXPECT_NE(first, second);
  // With the second call these six make seven calls after the first, the last point at which first
  // may be read.
  for (int i = 0; i < 6; ++i) nav->p_LocaleMessage(3);
  EXPECT_STREQ(first, "Loading");
  EXPECT_STREQ(second, "Please wait");
  // This is the seventh call after the second one. From here on first is no longer checked.
  nav->p_LocaleMessage(3);
  EXPECT_STREQ(second, "Please wait");
}

TEST_F(NavTest, MissingMessageFileAndGermanLocale) {
  nav.reset(new RMkelvaroGuiNavigation(&host.context));
  // Removed after the object was built, and written again below for the same object: each lookup
  // depends on the file as it is at that moment, not on its state at construction.
  std::filesystem::remove(tree.Host("/etc/kelvaro_locale/message.def"));
  testing::internal::CaptureStdout();
  EXPECT_STREQ(nav->p_LocaleMessage(1), "Lost message file ");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("p_LocaleMessage()  Lost message file  !!!"),
            std::string::npos);
  tree.Write("/etc/kelvaro_locale/message.def", "0001 Wird geladen\n");
  EXPECT_STREQ(nav->p_LocaleMessage(1), "Wird geladen");
}

TEST_F(NavTest, TheTitleScrollThreadRunsOnceAndEndsWithTheObject) {
  // Set before Start, so the shortened time already applies when the thread begins.
  setenv("SIM_TIME_SCALE", "0.001", 1);
  ASSERT_EQ(Start(Doc(Screen() + "<osdPageList>" + NavPage("MainPage") + "</osdPageList>", kRoot)), RM_OK);
  testing::internal::CaptureStdout();
  nav->ReInit("gui/kelvaro.xml");
  testing::internal::GetCapturedStdout();
  // Waits for three passes but gives up after 2000 sleeps, so a stuck thread fails the test
  // instead of hanging it.
  for (int i = 0; i < 2000 && nav->ScrollThreadPasses() < 3; ++i) usleep(1000);
  EXPECT_GE(nav->ScrollThreadPasses(), 3u);
  nav.reset();  // joins
  unsetenv("SIM_TIME_SCALE");
}
