// The video site in process: the feed builder's calls, the key filter and
// keyboard tables, user subscriptions with hostile names, the description
// scroll on the scaled clock.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "controller/video_site.h"
#include "controller_fixture.h"
#include "gui/video_site_entry.h"
#include "sim/sim_gfx.h"

namespace controllertest {
namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;

// Every path of the tree (links not followed), beside the logs in /tmp.
std::set<std::string> Listing(const std::string& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().string().substr(root.size());
    // The paths here start at the tree's root, and rfind with position 0 only matches at the
    // start. Logs and call records under /tmp change during a test and would spoil a comparison.
    if (rel.rfind("/tmp", 0) == 0) continue;
    // The link test comes first because is_directory follows links: a link to a folder would
    // otherwise be listed as "/" and not as "@".
    out.insert(rel + (it->is_symlink() ? "@" : it->is_directory() ? "/" : ""));
  }
  return out;
}

// Checks the argument list worked out from a folder path without running anything. An empty list
// means that there is nothing to run for that folder.
TEST(VideoSiteFeeds, BuilderCallsByFolder) {
  const std::string fs_ = "/opt/youtube/feedsmith";
  const struct {
    const char* folder;
    const char* name;
    std::vector<std::string> argv;
    // A null trace means that the row makes no demand on the printed text.
    const char* trace;
  } cases[] = {
      {"/YouTube/top_rated/Japan/this_week/", "this_week",
       {fs_, "region", "12", "/feeds/api/standardfeeds/JP/top_rated?time=this_week", "/YouTube/top_rated/Japan/this_week/"},
       "p_ytReload() region=14 feed=1\n"},
      {"/YouTube/most_viewed/Japan/today/", "today",
       {fs_, "region", "12", "/feeds/api/standardfeeds/JP/most_viewed?time=today", "/YouTube/most_viewed/Japan/today/"},
       "p_ytReload() region=14 feed=0\n"},
      {"/YouTube/most_recent/United_States/weekly/", "weekly",
       {fs_, "region", "12", "/feeds/api/standardfeeds/US/most_recent?time=all_time",
        "/YouTube/most_recent/United_States/weekly/"},
       "p_ytReload() region=23 feed=8\n"},
      {"/YouTube/users/", "users", {fs_, "0", "9"}, "p_ytReload() load all users\n"},
      {"/YouTube/users/bob/", "bob", {fs_, "0", "9", "bob"}, "p_ytReload() load one user\n"},
      {"/YouTube/search/Japan cats/", "Japan cats", {}, nullptr},
      {"/YouTube/my_favorites/", "my_favorites", {}, nullptr},
      {"/YouTube/most_viewed/Atlantis/today/", "today", {}, "p_ytReload(/YouTube/most_viewed/Atlantis/today/) un-recognized region\n"},
      {"/YouTube/most_viewedx/All/today/", "today", {}, "p_ytReload(/YouTube/most_viewedx/All/today/) un-recognized feed\n"},
      {"/USB/disk1/", "disk1", {}, "p_ytReload(/USB/disk1/) un-recognized feed\n"},
  };
  // The rows show that path parts must match whole ("most_viewedx" is no feed), that a region
  // turns into its code (Japan into JP) and that the unknown period "weekly" becomes
  // time=all_time.
  for (const auto& c : cases) {
    std::string trace;
    EXPECT_EQ(yt::ReloadCall(c.folder, c.name, &trace), c.argv) << c.folder;
    if (c.trace) {
      EXPECT_EQ(trace, c.trace) << c.folder;
    }
  }
  // The search text stays one argument with its leading dash and "$(x)" untouched; no shell takes
  // it apart.
  EXPECT_EQ(yt::SearchCall("-rf $(x)"), (std::vector<std::string>{fs_, "0", "10", "-rf $(x)", "25"}));
}

// The answer depends on whether a video plays. In the list RETURN becomes LEFT and goes up a
// folder, while during play it becomes STOP. POWER leaves the site from the list but is refused
// during play.
TEST(VideoSiteKeys, FilterTable) {
  const struct {
    bool playing;
    RMremoteKey key;
    RMstatus status;
    RMremoteKey to;
    bool goUp, leave;
  } cases[] = {
      {false, RM_HW_POWER, RM_OK, RM_HW_POWER, false, true},   {false, RM_HW_PICTURES, RM_OK, RM_HW_PICTURES, false, true},
      {false, 16, RM_ERROR, 16, false, false},                 {false, 30, RM_ERROR, 30, false, false},
      {false, RM_HW_NEXT_TRACK, RM_ERROR, RM_HW_NEXT_TRACK, false, false},
      {false, RM_HW_SETUP, RM_OK, RM_HW_SETUP, false, false},  {false, RM_HW_UP, RM_OK, RM_HW_UP, false, false},
      {false, RM_HW_INFO, RM_OK, RM_HW_INFO, false, false},    {false, RM_HW_MUTE, RM_OK, RM_HW_MUTE, false, false},
      {false, RM_HW_PAGE_DOWN, RM_OK, RM_HW_PAGE_DOWN, false, false},
      {false, RM_HW_LEFT, RM_OK, RM_HW_LEFT, true, false},     {false, RM_HW_RETURN, RM_OK, RM_HW_LEFT, true, false},
      {false, RM_HW_RIGHT, RM_OK, RM_HW_SELECT, false, false}, {false, RM_HW_PLAY, RM_OK, RM_HW_SELECT, false, false},
      {false, RM_HW_STOP, RM_ERROR, RM_HW_STOP, false, false}, {false, RM_HW_KEY_1, RM_ERROR, RM_HW_KEY_1, false, false},
      {true, RM_HW_SETUP, RM_OK, RM_HW_SETUP, false, false},   {true, RM_HW_INFO, RM_OK, RM_HW_INFO, false, false},
      {true, RM_HW_VOL_PLUS, RM_OK, RM_HW_VOL_PLUS, false, false}, {true, RM_HW_MUTE, RM_OK, RM_HW_MUTE, false, false},
      {true, RM_HW_PLAY, RM_OK, RM_HW_PLAY, false, false},     {true, RM_HW_STOP, RM_OK, RM_HW_STOP, false, false},
      {true, RM_HW_PAUSE_STEP, RM_OK, RM_HW_PAUSE_STEP, false, false},
      {true, RM_HW_RETURN, RM_OK, RM_HW_STOP, false, false},   {true, RM_HW_LEFT, RM_ERROR, RM_HW_LEFT, false, false},
      {true, RM_HW_POWER, RM_ERROR, RM_HW_POWER, false, false}, {true, RM_HW_PAGE_UP, RM_ERROR, RM_HW_PAGE_UP, false, false},
  };
  for (const auto& c : cases) {
    const yt::KeyDecision d = yt::FilterKey(c.playing, c.key);
    SCOPED_TRACE(std::to_string(c.playing) + " key " + std::to_string(c.key));
    EXPECT_EQ(d.status, c.status);
    // For a refused key the resulting key has no meaning, so the table's value for it is not
    // compared.
    if (c.status == RM_OK) {
      EXPECT_EQ(d.key, c.to);
    }
    EXPECT_EQ(d.goUp, c.goUp);
    EXPECT_EQ(d.leaveSite, c.leave);
  }
}

TEST(VideoSiteKeys, KeyboardMovesAndTextLimit) {
  // x is the column and y the row, while KEYBOARD_MAP is indexed row first: the cell at x 12, y 2
  // is KEYBOARD_MAP[2][12], the enter key.
  const struct {
    RMuint32 x, y;
    RMremoteKey key;
    RMuint32 toX, toY;
  } moves[] = {
      {0, 1, RM_HW_RIGHT, 2, 1},  {1, 1, RM_HW_LEFT, 0, 1},   {0, 1, RM_HW_LEFT, 0, 1},   {5, 4, RM_HW_UP, 5, 3},
      {5, 4, RM_HW_LEFT, 5, 4},   {5, 4, RM_HW_RIGHT, 5, 4},  {13, 0, RM_HW_RIGHT, 13, 0}, {3, 0, RM_HW_UP, 3, 0},
      {11, 2, RM_HW_RIGHT, 12, 2}, {12, 2, RM_HW_RIGHT, 13, 2}, {9, 3, RM_HW_RIGHT, 10, 3}, {3, 3, RM_HW_DOWN, 3, 4},
  };
  for (const auto& m : moves) {
    // KeyboardMove changes the position in place, so it works on copies and the messages can still
    // show where the move began. At an edge the position stays as it was.
    RMuint32 x = m.x, y = m.y;
    KeyboardMove(m.key, &x, &y);
    EXPECT_EQ(x, m.toX) << m.x << "," << m.y << " key " << m.key;
    EXPECT_EQ(y, m.toY) << m.x << "," << m.y << " key " << m.key;
  }
  EXPECT_EQ(KEYBOARD_MAP[2][12].character, KEYBOARD_ENTER);
  EXPECT_EQ(KEYBOARD_MAP[0][13].character, KEYBOARD_BACKSPACE);
  EXPECT_EQ(KEYBOARD_MAP[2][0].character, KEYBOARD_CAPITALS);
  EXPECT_EQ(KEYBOARD_MAP[1][0].capital, 'Q');
  char buffer[32] = {};
  RMuint32 length = 0;
  // The letters a to z fill the 26 places; the 27th call brings another 'a' (26 % 26 = 0), which
  // is dropped. The limit is in the text length, as the buffer of 32 still has room.
  for (int i = 0; i < 27; ++i) KeyboardAppend(buffer, sizeof buffer, &length, RMuint8('a' + i % 26));
  EXPECT_EQ(length, 26u);
  EXPECT_EQ(std::string(buffer), "abcdefghijklmnopqrstuvwxyz");
}

TEST(VideoSiteNames, OneComponentAndExactLines) {
  // What counts is whether the name can be one folder name: no slash, no control character, no
  // leading space, not empty, "." or "..". "$(touch /tmp/P)" fails for its slash, while "$(touch
  // P)" passes below.
  for (const char* bad : {"", " lead", ".", "..", "../../etc", "a/b", "/", "tab\there", "nl\n", "$(touch /tmp/P)"})
    EXPECT_FALSE(yt::OneComponentName(bad)) << bad;
  for (const char* good : {"bob", "-rf", "$(touch P)", "a;b", "...", "J\xc3\xbcrgen"})
    EXPECT_TRUE(yt::OneComponentName(good)) << good;
  // Every line that is exactly the name goes, also the second one ending in a carriage return.
  // "bobby" and "xbob" only contain the name and stay.
  EXPECT_EQ(yt::WithoutLine("alice\nbob\nbobby\nxbob\nbob\r\n", "bob"), "alice\nbobby\nxbob\n");
  // A last line without a newline gets one, so that a name added later starts on its own line.
  EXPECT_EQ(yt::WithoutLine("alice\nbob", "alice"), "bob\n");
  EXPECT_TRUE(yt::HasLine("a\nbob\n", "bob"));
  EXPECT_FALSE(yt::HasLine("a\nbobby\n", "bob"));
}

class VideoSiteTest : public FirmwareControllerTest {
 protected:
  // The base SetUp must run first, since it prepares the tree that these folders are made in.
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    for (const char* d : {"/YouTube/users", "/YouTube/search", "/YouTube/my_favorites", "/YouTube/most_viewed/All/today"})
      fs::create_directories(tree_.Host(d));
  }
  std::string Calls() { return ReadFile(tree_.Host("/tmp/firmware-calls.log")); }
};

TEST_F(VideoSiteTest, ReloadAndSearchRunTheBuilderWithTheirArguments) {
  RMkelvaroGui& gui = Started();
  // Stands in for the builder and writes one line a call with each argument in brackets. This
  // shows where arguments begin and end: [Japan cats] is one, [Japan][cats] would be two.
  tree_.Write("/opt/youtube/feedsmith",
              "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done >> \"$DEVICE_ROOT/tmp/feedsmith.args\"\necho >> "
              "\"$DEVICE_ROOT/tmp/feedsmith.args\"\n");
  ::chmod(tree_.Host("/opt/youtube/feedsmith").c_str(), 0755);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.p_ytReload("/YouTube/top_rated/Japan/this_week/", "this_week"), RM_OK);
  EXPECT_EQ(gui.p_ytReload("/YouTube/users/", "users"), RM_OK);
  EXPECT_EQ(gui.p_ytReload("/YouTube/users/$(touch x)/", "$(touch x)"), RM_OK);
  // Search and favourites folders have no feed to load again, and neither does a null path: these
  // calls give an error and leave no line in feedsmith.args.
  EXPECT_EQ(gui.p_ytReload("/YouTube/search/cats/", "cats"), RM_ERROR);
  EXPECT_EQ(gui.p_ytReload("/YouTube/my_favorites/", "my_favorites"), RM_ERROR);
  EXPECT_EQ(gui.p_ytReload(nullptr, "x"), RM_ERROR);
  gui.p_ytManageSearch("Japan cats");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("p_ytReload() region=14 feed=1\n"), std::string::npos);
  EXPECT_NE(out.find("p_ytReload() get NULL path\n"), std::string::npos);
  // Three reloads and the search, in the order of the calls. It is read right after them, so the
  // builder must have ended when each call returns.
  EXPECT_EQ(ReadFile(tree_.Host("/tmp/feedsmith.args")),
            "[region][12][/feeds/api/standardfeeds/JP/top_rated?time=this_week][/YouTube/top_rated/Japan/this_week/]\n"
            "[0][9]\n"
            "[0][9][$(touch x)]\n"
            "[0][10][Japan cats][25]\n");
  EXPECT_FALSE(fs::exists(tree_.Host("/root/x")));
}

TEST_F(VideoSiteTest, HostileUserNamesChangeOnlyTheirOwnEntries) {
  RMkelvaroGui& gui = Started();
  tree_.Write("/etc/yt_users", "alice\nbob\nbobby\n");
  tree_.Write("/etc/keep", "keep\n");
  fs::create_directories(tree_.Host("/YouTube/users/bob/sub"));
  tree_.Write("/YouTube/users/bob/clip", "t\n");
  tree_.Write("/YouTube/users/bobby/clip", "t\n");
  // A link inside the user's folder goes as a link: /etc stays.
  fs::create_directory_symlink(tree_.Host("/etc"), tree_.Host("/YouTube/users/bob/sub/etc"));
  // Taken after all the set-up, so that any later difference comes from p_ytManageUser.
  const std::set<std::string> before = Listing(tree_.Root());
  testing::internal::CaptureStdout();
  // Refused names change nothing, subscribe or not.
  const std::string big(4096, 'n');
  // Both directions are tried, since adding would make a folder and removing would delete one,
  // each from the same name.
  for (RMuint8 subscribe : {0, 1}) {
    gui.yt.subscribe = subscribe;
    for (const std::string& name : {std::string("../../etc"), std::string("a/b"), std::string(".."), big,
                                    std::string(""), std::string(" x"), std::string("$(touch /tmp/P)")})
      EXPECT_EQ(gui.p_ytManageUser(name.c_str()), RM_ERROR) << name.substr(0, 20);
  }
  // The listing has paths only and leaves /tmp out. File contents and /tmp/P therefore have checks
  // of their own further down.
  EXPECT_EQ(Listing(tree_.Root()), before);
  // Odd but single names come and go as folders and whole lines.
  const char* odd[] = {"-rf", "$(touch P)", "a;b"};
  gui.yt.subscribe = 1;
  for (const char* name : odd) EXPECT_EQ(gui.p_ytManageUser(name), RM_OK) << name;
  // New names are added at the end in the order of the calls, and the lines before them stay as
  // they were.
  EXPECT_EQ(ReadFile(tree_.Host("/etc/yt_users")), "alice\nbob\nbobby\n-rf\n$(touch P)\na;b\n");
  for (const char* name : odd) EXPECT_TRUE(fs::is_directory(tree_.Host(std::string("/YouTube/users/") + name)));
  gui.yt.subscribe = 0;
  for (const char* name : odd) EXPECT_EQ(gui.p_ytManageUser(name), RM_OK) << name;
  // Adding and then removing the odd names must lead back to the exact starting tree, so "-rf" and
  // the others touched nothing but their own folders.
  EXPECT_EQ(Listing(tree_.Root()), before);
  EXPECT_EQ(ReadFile(tree_.Host("/etc/yt_users")), "alice\nbob\nbobby\n");
  // bob goes, bobby stays.
  EXPECT_EQ(gui.p_ytManageUser("bob"), RM_OK);
  const std::string out = testing::internal::GetCapturedStdout();
  // The expected tree is the old one less the four entries of bob. erase must return 1, which
  // proves that each entry was there before; a mistyped path would otherwise go unnoticed.
  std::set<std::string> expected = before;
  for (const char* gone : {"/YouTube/users/bob/", "/YouTube/users/bob/sub/", "/YouTube/users/bob/sub/etc@",
                           "/YouTube/users/bob/clip"})
    EXPECT_EQ(expected.erase(gone), 1u) << gone;
  EXPECT_EQ(Listing(tree_.Root()), expected);
  // The line of bob went as a whole line: bobby, which begins with the same letters, is still
  // there.
  EXPECT_EQ(ReadFile(tree_.Host("/etc/yt_users")), "alice\nbobby\n");
  EXPECT_EQ(ReadFile(tree_.Host("/etc/keep")), "keep\n");
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/P")));
  EXPECT_FALSE(fs::exists(tree_.Host("/root/P")));
  EXPECT_NE(out.find("p_ytManageUser() invalid username"), std::string::npos);
  // The changed list is also handed to the firmware's script that saves the users.
  EXPECT_NE(Calls().find("/upgrade/user_save.sh"), std::string::npos);
}

TEST_F(VideoSiteTest, KeyboardTypesAtMost26CharactersAndConfirms) {
  RMkelvaroGui& gui = Started();
  testing::internal::CaptureStdout();
  gui.p_callup_keyboard("User name");
  EXPECT_EQ(p_keyboard_mode, 1);
  // The keyboard opens on column 12 of row 2, the enter key; three moves to the left from there
  // reach the l.
  EXPECT_EQ(keyboard_x, 12u);
  EXPECT_EQ(keyboard_y, 2u);
  gui.p_ytHandleKeyboard(RM_HW_LEFT);  // the ' key
  gui.p_ytHandleKeyboard(RM_HW_LEFT);  // ;
  gui.p_ytHandleKeyboard(RM_HW_LEFT);  // l
  // Typing a letter returns RM_ERROR each time, also for the last four presses that find the text
  // full.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(gui.p_ytHandleKeyboard(RM_HW_SELECT), RM_ERROR);
  EXPECT_EQ(gui.p_ytHandleKeyboard(RM_HW_PLAY), RM_OK);  // unknown: goes on
  gui.yt.pendingAction = -1;
  gui.p_ytHandleKeyboard(RM_HW_RETURN);
  testing::internal::GetCapturedStdout();
  // 30 presses leave 26 letters, and the text is still there after the keyboard has closed.
  EXPECT_EQ(std::string(gui.keyboardText), std::string(26, 'l'));
  EXPECT_EQ(p_keyboard_mode, 0);
}

// The menu of a playing video goes with the player, also while the
// information text is on; the first INFO after the stop opens the list's
// instant menu, the next one closes it.
TEST_F(VideoSiteTest, PlayerCloseTakesThePlayingMenuDownAndInfoOpensTheListMenu) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  // Sends a key and throws away what it prints, to keep the test's own output readable.
  const auto key = [&](RMremoteKey k) {
    testing::internal::CaptureStdout();
    gui.SendKey(k);
    testing::internal::GetCapturedStdout();
  };
  testing::internal::CaptureStdout();
  gui.PlayYoutube("/YouTube/");
  testing::internal::GetCapturedStdout();
  // The popups of one group are found by adding to the first one's number; the sum is an int and
  // needs the cast back to the enum.
  const RMuint32 playingMenu = nav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + 7));
  const RMuint32 folderMenu = nav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + 5));
  const struct {
    const char* name;
    RMuint8 infoShown;
    bool menuWhilePlaying;
  } cases[] = {{"information text on", 1, false}, {"menu opened while playing", 0, true}, {"both", 1, true}};
  // All cases use the same GUI. Each one ends with the menu closed again, so the next starts from
  // the list without a menu.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui.infoShown = c.infoShown;
    State(gui, MEDIA_PLAYER_PLAY);
    if (c.menuWhilePlaying) {
      key(RM_HW_INFO);
      EXPECT_EQ(gui.p_start_instant_menu, 1);
      EXPECT_EQ(nav->m_currentObject, playingMenu);
    }
    State(gui, MEDIA_PLAYER_CLOSE);
    EXPECT_EQ(gui.p_start_instant_menu, 0);
    // Besides the flag the focus must have left the popup; otherwise the next INFO would still go
    // to the playing menu.
    EXPECT_NE(nav->m_currentObject, playingMenu);
    key(RM_HW_INFO);
    EXPECT_EQ(gui.p_start_instant_menu, 1);
    // The same key now opens the menu for the list, which shows that the player's state was taken
    // up again.
    EXPECT_EQ(nav->m_currentObject, folderMenu);
    key(RM_HW_INFO);
    EXPECT_EQ(gui.p_start_instant_menu, 0);
    EXPECT_NE(nav->m_currentObject, folderMenu);
  }
}

TEST_F(VideoSiteTest, DescriptionScrollsOnTheScaledClockInWholeCharacters) {
  ::setenv("SIM_TIME_SCALE", "0.02", 1);  // 10 ms a step
  // Has to follow the change of the variable and come before the GUI starts. With a scale of 0.02,
  // a step of 10 ms is 500 ms of unscaled time.
  kv::ReloadTimeScale();
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  testing::internal::CaptureStdout();
  gui.SetPlayerMode(KELVARO_MODE_YOUTUBE);
  gui.ShowPage(nav->FixedPage(FIXED_YOUTUBE_PAGE));
  const RMuint32 page = nav->m_currentPage;
  // 50 characters (multi-byte) do not scroll.
  std::string fifty;
  // Each of these characters takes two bytes, so the text has 50 characters but 100 bytes. A limit
  // counted in bytes would make it scroll.
  for (int i = 0; i < 50; ++i) fifty += "\xc3\xa9";
  nav->p_yt_set_scroll_filename(page, 1, fifty.c_str(), 0);
  EXPECT_FALSE(nav->YtScrollRunning());
  // 51 step by 3 characters and wrap to the start.
  nav->p_yt_set_scroll_filename(page, 1, (fifty + "x").c_str(), 0);
  EXPECT_TRUE(nav->YtScrollRunning());
  std::set<RMuint32> seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The offsets run 0, 3, 6 up to 48; the next, 51, is the length of the text and becomes 0.
  // Waiting for 48, 0 and more than three values shows steps in between and not just the two ends.
  while (std::chrono::steady_clock::now() < until && !(seen.count(48) && seen.count(0) && seen.size() > 3)) {
    seen.insert(nav->YtScrollOffset());
    // Looks about ten times in each step of 10 ms, so an offset is unlikely to be missed; a missed
    // one comes round again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (RMuint32 offset : seen) EXPECT_EQ(offset % 3, 0u) << offset;
  EXPECT_TRUE(seen.count(48));
  EXPECT_TRUE(seen.count(0));
  EXPECT_TRUE(nav->YtScrollRunning());
  // A popup with the focus stops it.
  gui.ShowPopup(nav->FixedPopup(FIXED_MESSAGE_POPUP), 1);
  // The scroll need not end in the same moment as the popup appears, so the test waits for it,
  // with a limit.
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < stop && nav->YtScrollRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(nav->YtScrollRunning());
}

// The focused row's strings, read back from the page.
class VideoSiteInfo : public VideoSiteTest {
 protected:
  // "(none)" means that the page has no string of that name, or that there is no page; a string
  // that exists without text gives an empty result. A test can so tell a cleared field from a
  // missing one.
  std::string Text(const char* name) {
    guiOsdPageType* page = nav_->Page(nav_->m_currentPage);
    for (RMuint16 i = 0; page && i < page->nbStrings; ++i) {
      guiStringType* s = page->strings[i];
      if (s && s->name && std::string(s->name) == name) return s->part.text ? s->part.text : "";
    }
    return "(none)";
  }
  // Joins the names of all visible rating pictures. Two at once would give a text such as
  // "yt_rate3yt_rate4" and fail the comparison.
  std::string VisibleRate() {
    guiOsdPageType* page = nav_->Page(nav_->m_currentPage);
    std::string out;
    for (RMuint16 i = 0; page && i < page->nbBitmaps; ++i) {
      guiBitmapType* b = page->bitmaps[i];
      if (b && b->name && std::string(b->name).rfind("yt_rate", 0) == 0 && b->bitmap.visible) out += b->name;
    }
    return out;
  }
  // The rating picture as it is on the OSD: its five squares, "+" filled,
  // "-" empty, "." neither (not drawn). All the pictures share one place.
  std::string DrawnRate() {
    // Reads pixels and not the visible flags, so it also notices a picture that is marked hidden
    // but was not wiped from the surface.
    guiOsdPageType* page = nav_->Page(nav_->m_currentPage);
    guiBitmapType* at = nullptr;
    for (RMuint16 i = 0; page && i < page->nbBitmaps && !at; ++i)
      if (page->bitmaps[i] && page->bitmaps[i]->name && std::string(page->bitmaps[i]->name) == "yt_rate0")
        at = page->bitmaps[i];
    if (!at) return "(none)";
    std::string squares;
    for (RMuint32 i = 0; i < 5; ++i) {
      // The squares are 24 pixels apart and each is read at 11 pixels in from its corner: the
      // third one at x + 2 * 24 + 11 = x + 59.
      const RMuint32 px = sim_surface_pixel(nav_->NavigationSurface(), at->bitmap.x + i * 24 + 11, at->bitmap.y + 11);
      // The mask drops the top byte, so only the colour is compared.
      squares += (px & 0xFFFFFFu) == 0xF0A030u ? '+' : (px & 0xFFFFFFu) == 0x405070u ? '-' : '.';
    }
    return squares;
  }
  // Focuses the row of the entry and runs the page's OnUpdate commands.
  void Focus(const std::string& name) {
    guiOsdPageType* page = nav_->Page(nav_->m_currentPage);
    ASSERT_NE(page, nullptr);
    guiListType* list = page->lists[0];
    // Starts after the go-up row when the list has one, as that row stands for no entry.
    // isDataIndex leads from the row to its entry; a name that is not in the list leaves the focus
    // where it was.
    for (RMuint32 r = nav_->m_isoList.hasGoUpRow; r < nav_->m_isoList.numRows; ++r) {
      if (name == nav_->m_isoData.entries[nav_->m_isoList.isDataIndex[r]].name) list->part.focusRow = RMuint16(r);
    }
    for (RMuint32 id = 951; id <= 957; ++id) gui_->p_ytSetFileAttribute(id);
  }
  // Null until the test sets it from its GUI, which must happen before the first use of the
  // helpers above.
  RMkelvaroGuiNavigation* nav_ = nullptr;
};

TEST_F(VideoSiteInfo, FocusedVideoStringsRatingPictureAndMissingFile) {
  RMkelvaroGui& gui = Started();
  nav_ = gui.Navigation();
  const std::string folder = "/YouTube/most_viewed/All/today/";
  // 26 letters, 10 digits and 9 capitals make 45 characters, five more than the two title lines
  // can show.
  const std::string title45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";
  std::string wide;
  // 1400 characters of three bytes each, 4200 bytes in all: a title far too long for the page and
  // not cuttable at any byte.
  for (int i = 0; i < 1400; ++i) wide += "\xe6\x97\xa5";
  const auto entry = [&](const std::string& file, const std::string& title, const std::string& rating) {
    // The same nine lines as a real entry file, here with the two links left empty and a
    // description of 60 characters.
    tree_.Write(folder + file, title + "\nsomeone\n61\n1234\n" + rating + "\nMusic\n\n\n" + std::string(60, 'd') + "\n");
  };
  entry("forty five", title45, "3.5");
  entry("wide", wide, "3.49");
  entry("high", "High", "9.7");
  entry("nan", "Nan", "NaN");
  // The link's target does not exist, but the link itself is still listed and can get the focus.
  fs::create_directory_symlink("/nowhere", tree_.Host(folder + "gone"));
  fs::create_directories(tree_.Host(folder + "sub"));
  testing::internal::CaptureStdout();
  gui.PlayYoutube("/YouTube/");
  // Goes down one folder at a time from the site's root to the folder with the entries, before the
  // page is shown.
  for (const char* step : {"most_viewed", "All", "today"}) nav_->p_ytInitIsoReading(step, 0, GUI_FILE_ANY);
  gui.ShowPage(nav_->FixedPage(FIXED_YOUTUBE_PAGE));
  Focus("forty five");
  EXPECT_EQ(Text("YtTitle"), title45.substr(0, 20));
  // The lines take characters 0 to 19 and 20 to 39; the last five, EFGHI, are not shown.
  EXPECT_EQ(Text("YtTitle2"), title45.substr(20, 20));
  EXPECT_EQ(Text("YtUser"), "someone");
  EXPECT_EQ(Text("YtDuration"), "61 sec");
  EXPECT_EQ(Text("YtViews"), "1234 views");
  EXPECT_EQ(Text("YtCategory"), "Music");
  EXPECT_EQ(Text("YtDescription"), std::string(50, 'd'));
  // Ratings go to the nearest whole number: 3.5 gives 4 and 3.49 gives 3. Further down 9.7 is held
  // at 5, and NaN gives 0.
  EXPECT_EQ(VisibleRate(), "yt_rate4");
  std::vector<std::string> drawn{DrawnRate()};
  // Only 50 of the 60 description characters fit, so the rest has to scroll by.
  EXPECT_TRUE(nav_->YtScrollRunning());
  EXPECT_EQ(std::string(nav_->p_yt_get_current_file()), folder + "forty five");
  Focus("wide");
  // Still 20 characters to a line, which are 60 bytes here; a cut at 20 bytes would split the
  // seventh character.
  EXPECT_EQ(Text("YtTitle"), wide.substr(0, 60));
  EXPECT_EQ(Text("YtTitle2"), wide.substr(60, 60));
  EXPECT_EQ(VisibleRate(), "yt_rate3");
  drawn.push_back(DrawnRate());
  Focus("high");
  EXPECT_EQ(VisibleRate(), "yt_rate5");
  drawn.push_back(DrawnRate());
  Focus("nan");
  EXPECT_EQ(VisibleRate(), "yt_rate0");
  drawn.push_back(DrawnRate());
  // A link in place of an entry file: nothing is read through it.
  Focus("gone");
  EXPECT_EQ(Text("YtTitle"), "");
  EXPECT_EQ(Text("YtUser"), "");
  // The fields show an empty video and not the one that had the focus before.
  EXPECT_EQ(Text("YtDuration"), "0 sec");
  EXPECT_EQ(VisibleRate(), "yt_rate0");
  // A folder clears the video and hides the pictures.
  Focus("sub");
  const std::string out = testing::internal::GetCapturedStdout();
  // With no current file, a play from here has nothing to open.
  EXPECT_EQ(std::string(nav_->p_yt_get_current_file()), "");
  EXPECT_EQ(VisibleRate(), "");
  drawn.push_back(DrawnRate());
  // On the OSD (outside the captured output, which would hide a failure).
  EXPECT_EQ(drawn, (std::vector<std::string>{"++++-", "+++--", "+++++", "-----", "....."}));
  EXPECT_NE(out.find("p_ytLoadVideoInfo() open (" + folder + "gone) file error"), std::string::npos);
}

TEST_F(VideoSiteInfo, TheCurrentEntryFileIsSetOnlyWhenItFits) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  // 9 + 230 + 1 = 240 characters, which leaves little room for a file name: "short" makes 245 and
  // still fits.
  const std::string folder = "/YouTube/" + std::string(230, 'f') + "/";
  std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "%s", folder.c_str());
  // Takes the path over from the list's directory; the file names below are joined to it, so this
  // comes first.
  nav->p_yt_save_current_path();
  ASSERT_EQ(std::string(nav->YtCurrentPath()), folder);
  nav->p_yt_save_current_file("short", 0);
  EXPECT_EQ(std::string(nav->p_yt_get_current_file()), folder + "short");
  nav->p_yt_save_current_file(std::string(40, 'n').c_str(), 0);  // 281 bytes: no file
  // The name is emptied, neither cut nor left at the earlier one: both could point to a different
  // file.
  EXPECT_EQ(std::string(nav->p_yt_get_current_file()), "");
  testing::internal::CaptureStdout();
  // Without a current file loading fails, and the video's title is empty as well.
  EXPECT_EQ(nav->p_ytLoadVideoInfo(0), RM_ERROR);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(nav->YtVideo().title, "");
}

}  // namespace
}  // namespace controllertest
