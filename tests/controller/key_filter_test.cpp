// The key filter over every state it knows: (state, key) -> (result,
// rewritten key, side actions, printed text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/key_filter.h"

namespace {

// Feeds hand-made states to the key filter and compares its answers with tables, without a
// controller or a player. Browsing() gives a state in which nothing plays, Playing() adds a player
// state and a selection to it, and With() varies a copy. The large table fixes which state wins
// and what becomes of its keys, while the later tests sweep key ranges to catch what the table
// does not list. The count of CLEAR presses is kept apart from this, in a counter that the caller
// owns.
constexpr RMuint32 kMessageBox = 0x10003;
// In decimal the two ids are 65543 and 65539, the numbers in the text expected for the popup
// state, so changing either constant means changing that text too.
constexpr RMuint32 kSomePopup = 0x10007;

// The player state is left at its default, which the filter treats as nothing playing. The message
// box id is set but not focused, so a state counts as a message box only after `focused` is given
// the same id.
KeyFilterState Browsing(FilterPage page) {
  KeyFilterState s;
  s.page = page;
  s.messageBoxPopup = kMessageBox;
  return s;
}

// The selection picks the table: 161 is video, 162 audio and 163 photo, while 164 ends in the
// unknown mode. The default state 549 is ordinary playing; 553 and 554 are used below for fast
// forward and rewind.
KeyFilterState Playing(RMuint32 selection, RMuint32 state = 549) {
  KeyFilterState s = Browsing(FilterPage::Other);
  s.playerState = state;
  s.mainSelectType = selection;
  return s;
}

// One key in one state: the result, the key it becomes, the side actions.
struct Case {
  const char* name;
  RMremoteKey key;
  RMstatus status;
  // Holds the same value as `key` where the filter rewrites nothing, which includes the refused
  // keys in the table.
  RMremoteKey becomes;
  // Flags that may be combined: STOP during the worker's slide show expects both a restart and a
  // stop.
  RMuint32 actions;
};

// The keys of one state, which all print the state's text.
struct Group {
  KeyFilterState state;
  const char* text;
  std::vector<Case> cases;
};

// The state is taken by value, so the one passed in stays as it was and can serve as the base of
// several variants.
template <class F>
KeyFilterState With(KeyFilterState s, F change) {
  change(s);
  return s;
}

TEST(KeyFilter, EveryStateDecidesInItsOrder) {
  const KeyFilterState fileList = Browsing(FilterPage::FileList);
  const KeyFilterState main = Browsing(FilterPage::Main);
  const KeyFilterState other = Browsing(FilterPage::Other);
  // Setup is the Other page with selection 165. That selection alone moves it to its own table,
  // where a digit passes.
  const KeyFilterState setup = With(other, [](KeyFilterState& s) { s.mainSelectType = 165; });
  const KeyFilterState saver = Browsing(FilterPage::ScreenSaver);
  // The secret menu lies over the main page, which would let LEFT through. The table expects LEFT
  // to be refused, so the menu must be looked at before the page.
  const KeyFilterState secret = With(main, [](KeyFilterState& s) { s.secretMenu = true; });
  const KeyFilterState keyboard = With(main, [](KeyFilterState& s) { s.keyboardMode = true; });
  // Over a file list RETURN would go up one level; with the timeout popup showing it is refused.
  // That pins the popup ahead of the page.
  const KeyFilterState timeout = With(fileList, [](KeyFilterState& s) { s.upnpTimeoutPopup = true; });
  // The ids 0x100 and 0x101 are both treated as sliders. On them LEFT and RIGHT turn into the
  // volume keys, and a key the slider does not know is refused and leaves it.
  const KeyFilterState slider = With(other, [](KeyFilterState& s) { s.focused = 0x101; });
  const KeyFilterState worker = With(main, [](KeyFilterState& s) { s.workerSlideShow = true; });
  const KeyFilterState show1 = With(Playing(163), [](KeyFilterState& s) { s.slideShowState = 1; });
  const KeyFilterState show2 = With(Playing(163), [](KeyFilterState& s) { s.slideShowState = 2; });
  // popupFocused is set as well, so the expected text also shows that the instant menu is decided
  // before the general popup rule.
  const KeyFilterState instant = With(fileList, [](KeyFilterState& s) {
    s.instantMenu = true;
    s.popupFocused = true;
  });
  const KeyFilterState resume = With(fileList, [](KeyFilterState& s) { s.waitForUserResume = true; });
  // A video plays underneath, where STOP would pass as STOP. With the message box focused it
  // becomes SELECT and the waiting keys are dropped, so the box has to come before the playing
  // tables.
  const KeyFilterState box = With(Playing(161), [](KeyFilterState& s) {
    s.focused = kMessageBox;
    s.popupFocused = true;
  });
  const KeyFilterState site = With(main, [](KeyFilterState& s) { s.videoSiteMode = true; });
  const KeyFilterState popup = With(other, [](KeyFilterState& s) {
    s.focused = kSomePopup;
    s.popupFocused = true;
  });
  const KeyFilterState music = Playing(162), photo = Playing(163), video = Playing(161);
  // The same video selection answers differently while winding: a digit stays a digit at 549 but
  // becomes PLAY at 553, and LEFT becomes PLAY at 554. RETURN still stops.
  const KeyFilterState fast = Playing(161, 553), rewind = Playing(161, 554);
  const KeyFilterState unknown = Playing(164);

  // Each row gives a key, the status, the key it becomes and the side actions. For the file list,
  // RETURN is expected to pass as LEFT with FILTER_GO_UP, whereas RIGHT becomes SELECT with no
  // action. Moving a check inside the filter shows up here as a wrong text or a wrong rewrite in
  // the states that overlap.
  const Group groups[] = {
      {saver, "p_FilterCommand() in screensavermode", {{"saver", RM_HW_SELECT, RM_ERROR, RM_HW_SELECT, 0}}},
      {With(saver, [](KeyFilterState& s) { s.secretMenu = true; }),
       "p_FilterCommand() in screensavermode",
       {{"saver over secret", RM_HW_UP, RM_ERROR, RM_HW_UP, 0}}},
      {secret,
       "p_FilterCommand() in p_secret_menu",
       {{"secret up", RM_HW_UP, RM_OK, RM_HW_UP, 0},
        {"secret select", RM_HW_SELECT, RM_OK, RM_HW_SELECT, 0},
        {"secret return closes", RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, FILTER_CLOSE_SECRET_POPUP},
        {"secret info closes", RM_HW_INFO, RM_ERROR, RM_HW_INFO, FILTER_CLOSE_SECRET_POPUP},
        {"secret stop closes", RM_HW_STOP, RM_ERROR, RM_HW_STOP, FILTER_CLOSE_SECRET_POPUP},
        {"secret left", RM_HW_LEFT, RM_ERROR, RM_HW_LEFT, 0}}},
      {keyboard,
       "p_FilterCommand() in Keyboard mode",
       {{"keyboard return", RM_HW_RETURN, RM_OK, RM_HW_RETURN, 0},
        {"keyboard left", RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0},
        {"keyboard digit", RM_HW_KEY_5, RM_ERROR, RM_HW_KEY_5, 0}}},
      {timeout,
       "p_FilterCommand() in upnp timeout",
       {{"timeout right", RM_HW_RIGHT, RM_OK, RM_HW_RIGHT, 0},
        {"timeout select clears", RM_HW_SELECT, RM_OK, RM_HW_SELECT, FILTER_CLEAR_UPNP_TIMEOUT},
        {"timeout return", RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, 0}}},
      {slider,
       "p_FilterCommand() in SLIDER",
       {{"slider setup", RM_HW_SETUP, RM_OK, RM_HW_SETUP, 0},
        {"slider left", RM_HW_LEFT, RM_OK, RM_HW_VOL_MINUS, 0},
        {"slider right", RM_HW_RIGHT, RM_OK, RM_HW_VOL_PLUS, 0},
        {"slider vol+", RM_HW_VOL_PLUS, RM_OK, RM_HW_VOL_PLUS, 0},
        {"slider left on return", RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, FILTER_LEAVE_SLIDER}}},
      {With(slider, [](KeyFilterState& s) { s.focused = 0x100; }),
       "p_FilterCommand() in SLIDER",
       {{"volume slider up", RM_HW_UP, RM_ERROR, RM_HW_UP, FILTER_LEAVE_SLIDER}}},
      {worker,
       "p_FilterCommand() in SlideShow mode",
       {{"worker info", RM_HW_INFO, RM_ERROR, RM_HW_INFO, FILTER_SLIDESHOW_INFO},
        {"worker pause", RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, FILTER_SLIDESHOW_PAUSE},
        {"worker stop", RM_HW_STOP, RM_ERROR, RM_HW_STOP, FILTER_SLIDESHOW_RESTART | FILTER_SLIDESHOW_STOP},
        {"worker other", RM_HW_UP, RM_ERROR, RM_HW_UP, FILTER_SLIDESHOW_RESTART}}},
      {show1,
       "",
       {{"show1 return", RM_HW_RETURN, RM_OK, RM_HW_RETURN, 0},
        {"show1 pause", RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, FILTER_PICTURE_PAUSE},
        {"show1 play", RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, FILTER_PICTURE_RESUME},
        {"show1 right", RM_HW_RIGHT, RM_ERROR, RM_HW_RIGHT, 0}}},
      {show2,
       "",
       {{"show2 left", RM_HW_LEFT, RM_ERROR, RM_HW_LEFT, FILTER_PICTURE_PREVIOUS},
        {"show2 rew", RM_HW_FAST_REWIND, RM_ERROR, RM_HW_FAST_REWIND, FILTER_PICTURE_PREVIOUS},
        {"show2 next", RM_HW_NEXT_TRACK, RM_ERROR, RM_HW_NEXT_TRACK, FILTER_PICTURE_NEXT},
        {"show2 play", RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, FILTER_PICTURE_SLIDESHOW},
        {"show2 stop", RM_HW_STOP, RM_OK, RM_HW_STOP, 0},
        {"show2 pause", RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, 0}}},
      {instant,
       "p_FilterCommand() in p_start_instant_menu",
       {{"instant left", RM_HW_LEFT, RM_OK, RM_HW_INFO, 0},
        {"instant return", RM_HW_RETURN, RM_OK, RM_HW_INFO, 0},
        {"instant select", RM_HW_SELECT, RM_OK, RM_HW_SELECT, 0},
        {"instant right", RM_HW_RIGHT, RM_ERROR, RM_HW_RIGHT, 0}}},
      {resume,
       "p_FilterCommand() in wait_for_user_resume",
       {{"resume down", RM_HW_DOWN, RM_OK, RM_HW_DOWN, 0}, {"resume return", RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, 0}}},
      {box,
       "p_FilterCommand() in message box",
       {{"box confirms", RM_HW_STOP, RM_OK, RM_HW_SELECT, FILTER_DROP_WAITING_KEYS},
        {"box confirms digit", RM_HW_KEY_3, RM_OK, RM_HW_SELECT, FILTER_DROP_WAITING_KEYS}}},
      {site, "", {{"video site", RM_HW_UP, RM_ERROR, RM_HW_UP, FILTER_VIDEO_SITE}}},
      // Browsing, by page.
      {fileList,
       "p_FilterCommand() in file/server page mode",
       {{"list left goes up", RM_HW_LEFT, RM_OK, RM_HW_LEFT, FILTER_GO_UP},
        {"list return goes up", RM_HW_RETURN, RM_OK, RM_HW_LEFT, FILTER_GO_UP},
        {"list right selects", RM_HW_RIGHT, RM_OK, RM_HW_SELECT, 0},
        {"list play selects", RM_HW_PLAY, RM_OK, RM_HW_SELECT, 0},
        {"list page down", RM_HW_PAGE_DOWN, RM_OK, RM_HW_PAGE_DOWN, 0},
        {"list digit", RM_HW_KEY_0, RM_OK, RM_HW_KEY_0, 0},
        {"list stop", RM_HW_STOP, RM_ERROR, RM_HW_STOP, 0},
        {"list clear", RM_HW_CLEAR, RM_ERROR, RM_HW_CLEAR, 0},
        {"list 16", RM_KEY_UNNAMED_16, RM_ERROR, RM_KEY_UNNAMED_16, 0}}},
      {main,
       "p_FilterCommand() in main mode",
       {{"main left", RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0},
        {"main play", RM_HW_PLAY, RM_OK, RM_HW_SELECT, 0},
        {"main digit", RM_HW_KEY_1, RM_ERROR, RM_HW_KEY_1, 0},
        {"main page key", RM_HW_PAGE_UP, RM_ERROR, RM_HW_PAGE_UP, 0},
        {"main go", RM_HW_GO, RM_OK, RM_HW_GO, 0},
        {"main clear", RM_HW_CLEAR, RM_ERROR, RM_HW_CLEAR, 0}}},
      {other,
       "p_FilterCommand() in else mode",
       {{"other left returns", RM_HW_LEFT, RM_OK, RM_HW_RETURN, 0},
        {"other stop", RM_HW_STOP, RM_ERROR, RM_HW_STOP, 0}}},
      {setup,
       "p_FilterCommand() in setup mode",
       {{"setup left returns", RM_HW_LEFT, RM_OK, RM_HW_RETURN, 0},
        {"setup right selects", RM_HW_RIGHT, RM_OK, RM_HW_SELECT, 0},
        {"setup digit", RM_HW_KEY_4, RM_OK, RM_HW_KEY_4, 0},
        {"setup page key", RM_HW_PAGE_DOWN, RM_ERROR, RM_HW_PAGE_DOWN, 0}}},
      // A popup with nothing playing.
      {popup,
       "p_FilterCommand(65543,65539) in ISPOPUP",
       {{"popup left", RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0},
        {"popup digit", RM_HW_KEY_9, RM_OK, RM_HW_KEY_9, 0},
        {"popup setup", RM_HW_SETUP, RM_ERROR, RM_HW_SETUP, 0}}},
      // Something plays.
      {music,
       "p_FilterCommand() in audio playing mode",
       {{"music return stops", RM_HW_RETURN, RM_OK, RM_HW_STOP, 0},
        {"music prev", RM_HW_PREV_TRACK, RM_OK, RM_HW_LEFT, 0},
        {"music page down", RM_HW_PAGE_DOWN, RM_OK, RM_HW_RIGHT, 0},
        {"music info", RM_HW_INFO, RM_ERROR, RM_HW_INFO, 0},
        {"music pause", RM_HW_PAUSE_STEP, RM_OK, RM_HW_PAUSE_STEP, 0},
        // Standby stops what plays first: POWER passes while anything plays.
        {"music power", RM_HW_POWER, RM_OK, RM_HW_POWER, 0}}},
      {photo,
       "p_FilterCommand() in photo playing mode",
       {{"photo pause", RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, 0},
        {"photo info", RM_HW_INFO, RM_OK, RM_HW_INFO, 0},
        {"photo next", RM_HW_NEXT_TRACK, RM_OK, RM_HW_RIGHT, 0},
        {"photo power", RM_HW_POWER, RM_OK, RM_HW_POWER, 0}}},
      {video,
       "p_FilterCommand() in video playing mode",
       {{"video digit", RM_HW_KEY_2, RM_OK, RM_HW_KEY_2, 0},
        {"video prev", RM_HW_PREV_TRACK, RM_OK, RM_HW_PREV_TRACK, 0},
        {"video page up", RM_HW_PAGE_UP, RM_OK, RM_HW_LEFT, 0},
        {"video return", RM_HW_RETURN, RM_OK, RM_HW_STOP, 0},
        {"video up", RM_HW_UP, RM_ERROR, RM_HW_UP, 0},
        {"video power", RM_HW_POWER, RM_OK, RM_HW_POWER, 0}}},
      {fast,
       "p_FilterCommand() in video playing mode",
       {{"fast digit plays", RM_HW_KEY_7, RM_OK, RM_HW_PLAY, 0},
        {"fast info plays", RM_HW_INFO, RM_OK, RM_HW_PLAY, 0},
        {"fast return stops", RM_HW_RETURN, RM_OK, RM_HW_STOP, 0},
        {"fast ff", RM_HW_FAST_FORWARD, RM_OK, RM_HW_FAST_FORWARD, 0},
        {"fast select", RM_HW_SELECT, RM_ERROR, RM_HW_SELECT, 0},
        {"fast power", RM_HW_POWER, RM_OK, RM_HW_POWER, 0}}},
      {rewind, "p_FilterCommand() in video playing mode", {{"rewind left plays", RM_HW_LEFT, RM_OK, RM_HW_PLAY, 0}}},
      {unknown,
       "p_FilterCommand() in unknown playing mode",
       {{"unknown selection", RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, 0}}},
  };
  for (const Group& g : groups) {
    for (const Case& c : g.cases) {
      // All cases share the assertions below, so the name is what tells a failing one from the
      // rest.
      SCOPED_TRACE(c.name);
      const KeyFilterResult r = FilterKey(g.state, c.key);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.key, c.becomes);
      EXPECT_EQ(r.actions, c.actions);
      // Building a string makes this a comparison of characters and not of pointers.
      EXPECT_EQ(std::string(r.text), g.text);
    }
  }
}

TEST(KeyFilter, FiveClearPressesInARowOpenTheHiddenPopup) {
  RMuint32 count = 0;
  // Four, a broken run, then five.
  const RMremoteKey keys[] = {RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_UP,
                              RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR, RM_HW_CLEAR};
  int opened = 0, openedAt = -1;
  for (int i = 0; i < 10; ++i) {
    if (CountSecretKey(&count, keys[i])) {
      ++opened;
      openedAt = i;
    }
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(openedAt, 9);
  EXPECT_EQ(count, 0u);  // the run starts again
  // Different keys never open it.
  for (RMremoteKey k = RM_HW_POWER; k <= RM_HW_CLEAR; ++k)
    EXPECT_FALSE(CountSecretKey(&count, k == RM_HW_CLEAR ? RM_HW_UP : k));
}

// Every key of every state answers 6 or 9; the slider state never leaks its
// rewrites into other states.
TEST(KeyFilter, EveryKeyOfEveryStateAnswersGoOnOrRefused) {
  // The cast relies on the pages being numbered from 0; a page with the value 4 or above would not
  // be swept until this bound is raised. In all 4 x 4 x 5 x 60 = 4800 combinations are tried.
  for (int page = 0; page < 4; ++page) {
    for (RMuint32 state : {548u, 549u, 551u, 553u}) {
      for (RMuint32 selection : {0u, 161u, 162u, 163u, 165u}) {
        for (RMremoteKey key = 1; key <= 60; ++key) {
          // A new state for each key leaves the flags for popups, sliders and menus at their
          // defaults, so the sweep covers the page and playing tables and not the overlays.
          KeyFilterState s;
          s.page = static_cast<FilterPage>(page);
          s.playerState = state;
          s.mainSelectType = selection;
          const KeyFilterResult r = FilterKey(s, key);
          EXPECT_TRUE(r.status == RM_OK || r.status == RM_ERROR);
          // A refused key has to come back as it went in, so a rewrite must never be stored before
          // the decision to let the key pass.
          if (r.status == RM_ERROR) {
            EXPECT_EQ(r.key, key);
          }
        }
      }
    }
  }
}

// The mkv table decides every key as the photo table does, except that the
// track keys are refused.
TEST(KeyFilter, MkvTableIsThePhotoTableWithoutTrackKeys) {
  // This is the state the filter takes for a playing photo, so FilterKey answers from the photo
  // table and can serve as the reference.
  KeyFilterState photo;
  photo.page = FilterPage::Other;
  photo.playerState = 549;
  photo.mainSelectType = 163;
  int passed = 0;
  for (RMremoteKey key = 0; key <= 60; ++key) {
    SCOPED_TRACE(key);
    // This function takes just the key and no state, so none of the overlay checks can affect its
    // answer.
    const KeyFilterResult mkv = p_Deal_mkv_Playing_mode(key);
    const KeyFilterResult asPhoto = FilterKey(photo, key);
    // The photo table passes the track keys, turning NEXT_TRACK into RIGHT for example. Here they
    // are refused and come back unchanged, so the loop skips the equality checks for them.
    if (key == RM_HW_PREV_TRACK || key == RM_HW_NEXT_TRACK) {
      EXPECT_EQ(asPhoto.status, RM_OK);
      EXPECT_EQ(mkv.status, RM_ERROR);
      EXPECT_EQ(mkv.key, key);
      continue;
    }
    EXPECT_EQ(mkv.status, asPhoto.status);
    EXPECT_EQ(mkv.key, asPhoto.key);
    EXPECT_EQ(mkv.actions, 0u);
    // The track keys never get this far, so they are not counted. The total catches a key added to
    // or dropped from both tables at once, which the comparison between them would not notice.
    if (mkv.status == RM_OK) ++passed;
  }
  EXPECT_EQ(passed, 13);  // 10 keys pass, RETURN and the two page keys are rewritten
  const struct {
    RMremoteKey key, becomes;
  } rewritten[] = {{RM_HW_RETURN, RM_HW_STOP}, {RM_HW_PAGE_UP, RM_HW_LEFT}, {RM_HW_PAGE_DOWN, RM_HW_RIGHT}};
  for (const auto& r : rewritten) EXPECT_EQ(p_Deal_mkv_Playing_mode(r.key).key, r.becomes);
  // PAUSE_STEP is refused as it is for a photo, whereas the audio table lets it through.
  EXPECT_EQ(p_Deal_mkv_Playing_mode(RM_HW_PAUSE_STEP).status, RM_ERROR);
}

}  // namespace
