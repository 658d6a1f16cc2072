// The key filter over every state it knows: (state, key) -> (result,
// rewritten key, side actions, printed text).
#include <gtest/gtest.h>

#include <string>

#include "controller/key_filter.h"

namespace {

constexpr RMuint32 kMessageBox = 0x10003;
constexpr RMuint32 kSomePopup = 0x10007;

KeyFilterState Browsing(FilterPage page) {
  KeyFilterState s;
  s.page = page;
  s.messageBoxPopup = kMessageBox;
  return s;
}

KeyFilterState Playing(RMuint32 selection, RMuint32 state = 549) {
  KeyFilterState s = Browsing(FilterPage::Other);
  s.playerState = state;
  s.mainSelectType = selection;
  return s;
}

struct Row {
  const char* name;
  KeyFilterState state;
  RMremoteKey key;
  RMstatus status;
  RMremoteKey becomes;
  RMuint32 actions;
  const char* text;
};

template <class F>
KeyFilterState With(KeyFilterState s, F change) {
  change(s);
  return s;
}

TEST(KeyFilter, EveryStateDecidesInItsOrder) {
  const KeyFilterState fileList = Browsing(FilterPage::FileList);
  const KeyFilterState main = Browsing(FilterPage::Main);
  const KeyFilterState other = Browsing(FilterPage::Other);
  const KeyFilterState setup = With(other, [](KeyFilterState& s) { s.mainSelectType = 165; });
  const KeyFilterState saver = Browsing(FilterPage::ScreenSaver);
  const KeyFilterState secret = With(main, [](KeyFilterState& s) { s.secretMenu = true; });
  const KeyFilterState keyboard = With(main, [](KeyFilterState& s) { s.keyboardMode = true; });
  const KeyFilterState timeout = With(fileList, [](KeyFilterState& s) { s.upnpTimeoutPopup = true; });
  const KeyFilterState slider = With(other, [](KeyFilterState& s) { s.focused = 0x101; });
  const KeyFilterState worker = With(main, [](KeyFilterState& s) { s.workerSlideShow = true; });
  const KeyFilterState show1 = With(Playing(163), [](KeyFilterState& s) { s.slideShowState = 1; });
  const KeyFilterState show2 = With(Playing(163), [](KeyFilterState& s) { s.slideShowState = 2; });
  const KeyFilterState instant = With(fileList, [](KeyFilterState& s) {
    s.instantMenu = true;
    s.popupFocused = true;
  });
  const KeyFilterState resume = With(fileList, [](KeyFilterState& s) { s.waitForUserResume = true; });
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
  const KeyFilterState fast = Playing(161, 553), rewind = Playing(161, 554);
  const KeyFilterState unknown = Playing(164);

  const Row rows[] = {
      {"saver", saver, RM_HW_SELECT, RM_ERROR, RM_HW_SELECT, 0, "p_FilterCommand() in screensavermode"},
      {"saver over secret", With(saver, [](KeyFilterState& s) { s.secretMenu = true; }), RM_HW_UP, RM_ERROR,
       RM_HW_UP, 0, "p_FilterCommand() in screensavermode"},
      {"secret up", secret, RM_HW_UP, RM_OK, RM_HW_UP, 0, "p_FilterCommand() in p_secret_menu"},
      {"secret select", secret, RM_HW_SELECT, RM_OK, RM_HW_SELECT, 0, "p_FilterCommand() in p_secret_menu"},
      {"secret return closes", secret, RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, FILTER_CLOSE_SECRET_POPUP,
       "p_FilterCommand() in p_secret_menu"},
      {"secret info closes", secret, RM_HW_INFO, RM_ERROR, RM_HW_INFO, FILTER_CLOSE_SECRET_POPUP,
       "p_FilterCommand() in p_secret_menu"},
      {"secret stop closes", secret, RM_HW_STOP, RM_ERROR, RM_HW_STOP, FILTER_CLOSE_SECRET_POPUP,
       "p_FilterCommand() in p_secret_menu"},
      {"secret left", secret, RM_HW_LEFT, RM_ERROR, RM_HW_LEFT, 0, "p_FilterCommand() in p_secret_menu"},
      {"keyboard return", keyboard, RM_HW_RETURN, RM_OK, RM_HW_RETURN, 0, "p_FilterCommand() in Keyboard mode"},
      {"keyboard left", keyboard, RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0, "p_FilterCommand() in Keyboard mode"},
      {"keyboard digit", keyboard, RM_HW_KEY_5, RM_ERROR, RM_HW_KEY_5, 0, "p_FilterCommand() in Keyboard mode"},
      {"timeout right", timeout, RM_HW_RIGHT, RM_OK, RM_HW_RIGHT, 0, "p_FilterCommand() in upnp timeout"},
      {"timeout select clears", timeout, RM_HW_SELECT, RM_OK, RM_HW_SELECT, FILTER_CLEAR_UPNP_TIMEOUT,
       "p_FilterCommand() in upnp timeout"},
      {"timeout return", timeout, RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, 0, "p_FilterCommand() in upnp timeout"},
      {"slider setup", slider, RM_HW_SETUP, RM_OK, RM_HW_SETUP, 0, "p_FilterCommand() in SLIDER"},
      {"slider left", slider, RM_HW_LEFT, RM_OK, RM_HW_VOL_MINUS, 0, "p_FilterCommand() in SLIDER"},
      {"slider right", slider, RM_HW_RIGHT, RM_OK, RM_HW_VOL_PLUS, 0, "p_FilterCommand() in SLIDER"},
      {"slider vol+", slider, RM_HW_VOL_PLUS, RM_OK, RM_HW_VOL_PLUS, 0, "p_FilterCommand() in SLIDER"},
      {"slider left on return", slider, RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, FILTER_LEAVE_SLIDER,
       "p_FilterCommand() in SLIDER"},
      {"volume slider up", With(slider, [](KeyFilterState& s) { s.focused = 0x100; }), RM_HW_UP, RM_ERROR, RM_HW_UP,
       FILTER_LEAVE_SLIDER, "p_FilterCommand() in SLIDER"},
      {"worker info", worker, RM_HW_INFO, RM_ERROR, RM_HW_INFO, FILTER_SLIDESHOW_INFO,
       "p_FilterCommand() in SlideShow mode"},
      {"worker pause", worker, RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, FILTER_SLIDESHOW_PAUSE,
       "p_FilterCommand() in SlideShow mode"},
      {"worker stop", worker, RM_HW_STOP, RM_ERROR, RM_HW_STOP, FILTER_SLIDESHOW_RESTART | FILTER_SLIDESHOW_STOP,
       "p_FilterCommand() in SlideShow mode"},
      {"worker other", worker, RM_HW_UP, RM_ERROR, RM_HW_UP, FILTER_SLIDESHOW_RESTART,
       "p_FilterCommand() in SlideShow mode"},
      {"show1 return", show1, RM_HW_RETURN, RM_OK, RM_HW_RETURN, 0, ""},
      {"show1 pause", show1, RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, FILTER_PICTURE_PAUSE, ""},
      {"show1 play", show1, RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, FILTER_PICTURE_RESUME, ""},
      {"show1 right", show1, RM_HW_RIGHT, RM_ERROR, RM_HW_RIGHT, 0, ""},
      {"show2 left", show2, RM_HW_LEFT, RM_ERROR, RM_HW_LEFT, FILTER_PICTURE_PREVIOUS, ""},
      {"show2 rew", show2, RM_HW_FAST_REWIND, RM_ERROR, RM_HW_FAST_REWIND, FILTER_PICTURE_PREVIOUS, ""},
      {"show2 next", show2, RM_HW_NEXT_TRACK, RM_ERROR, RM_HW_NEXT_TRACK, FILTER_PICTURE_NEXT, ""},
      {"show2 play", show2, RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, FILTER_PICTURE_SLIDESHOW, ""},
      {"show2 stop", show2, RM_HW_STOP, RM_OK, RM_HW_STOP, 0, ""},
      {"show2 pause", show2, RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, 0, ""},
      {"instant left", instant, RM_HW_LEFT, RM_OK, RM_HW_INFO, 0, "p_FilterCommand() in p_start_instant_menu"},
      {"instant return", instant, RM_HW_RETURN, RM_OK, RM_HW_INFO, 0, "p_FilterCommand() in p_start_instant_menu"},
      {"instant select", instant, RM_HW_SELECT, RM_OK, RM_HW_SELECT, 0,
       "p_FilterCommand() in p_start_instant_menu"},
      {"instant right", instant, RM_HW_RIGHT, RM_ERROR, RM_HW_RIGHT, 0, "p_FilterCommand() in p_start_instant_menu"},
      {"resume down", resume, RM_HW_DOWN, RM_OK, RM_HW_DOWN, 0, "p_FilterCommand() in wait_for_user_resume"},
      {"resume return", resume, RM_HW_RETURN, RM_ERROR, RM_HW_RETURN, 0, "p_FilterCommand() in wait_for_user_resume"},
      {"box confirms", box, RM_HW_STOP, RM_OK, RM_HW_SELECT, FILTER_DROP_WAITING_KEYS,
       "p_FilterCommand() in message box"},
      {"box confirms digit", box, RM_HW_KEY_3, RM_OK, RM_HW_SELECT, FILTER_DROP_WAITING_KEYS,
       "p_FilterCommand() in message box"},
      {"video site", site, RM_HW_UP, RM_ERROR, RM_HW_UP, FILTER_VIDEO_SITE, ""},
      // Browsing, by page.
      {"list left goes up", fileList, RM_HW_LEFT, RM_OK, RM_HW_LEFT, FILTER_GO_UP,
       "p_FilterCommand() in file/server page mode"},
      {"list return goes up", fileList, RM_HW_RETURN, RM_OK, RM_HW_LEFT, FILTER_GO_UP,
       "p_FilterCommand() in file/server page mode"},
      {"list right selects", fileList, RM_HW_RIGHT, RM_OK, RM_HW_SELECT, 0,
       "p_FilterCommand() in file/server page mode"},
      {"list play selects", fileList, RM_HW_PLAY, RM_OK, RM_HW_SELECT, 0, "p_FilterCommand() in file/server page mode"},
      {"list page down", fileList, RM_HW_PAGE_DOWN, RM_OK, RM_HW_PAGE_DOWN, 0,
       "p_FilterCommand() in file/server page mode"},
      {"list digit", fileList, RM_HW_KEY_0, RM_OK, RM_HW_KEY_0, 0, "p_FilterCommand() in file/server page mode"},
      {"list stop", fileList, RM_HW_STOP, RM_ERROR, RM_HW_STOP, 0, "p_FilterCommand() in file/server page mode"},
      {"list clear", fileList, RM_HW_CLEAR, RM_ERROR, RM_HW_CLEAR, 0, "p_FilterCommand() in file/server page mode"},
      {"list 16", fileList, RM_KEY_UNNAMED_16, RM_ERROR, RM_KEY_UNNAMED_16, 0,
       "p_FilterCommand() in file/server page mode"},
      {"main left", main, RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0, "p_FilterCommand() in main mode"},
      {"main play", main, RM_HW_PLAY, RM_OK, RM_HW_SELECT, 0, "p_FilterCommand() in main mode"},
      {"main digit", main, RM_HW_KEY_1, RM_ERROR, RM_HW_KEY_1, 0, "p_FilterCommand() in main mode"},
      {"main page key", main, RM_HW_PAGE_UP, RM_ERROR, RM_HW_PAGE_UP, 0, "p_FilterCommand() in main mode"},
      {"main go", main, RM_HW_GO, RM_OK, RM_HW_GO, 0, "p_FilterCommand() in main mode"},
      {"main clear", main, RM_HW_CLEAR, RM_ERROR, RM_HW_CLEAR, 0, "p_FilterCommand() in main mode"},
      {"other left returns", other, RM_HW_LEFT, RM_OK, RM_HW_RETURN, 0, "p_FilterCommand() in else mode"},
      {"setup left returns", setup, RM_HW_LEFT, RM_OK, RM_HW_RETURN, 0, "p_FilterCommand() in setup mode"},
      {"setup right selects", setup, RM_HW_RIGHT, RM_OK, RM_HW_SELECT, 0, "p_FilterCommand() in setup mode"},
      {"setup digit", setup, RM_HW_KEY_4, RM_OK, RM_HW_KEY_4, 0, "p_FilterCommand() in setup mode"},
      {"setup page key", setup, RM_HW_PAGE_DOWN, RM_ERROR, RM_HW_PAGE_DOWN, 0, "p_FilterCommand() in setup mode"},
      {"other stop", other, RM_HW_STOP, RM_ERROR, RM_HW_STOP, 0, "p_FilterCommand() in else mode"},
      // A popup with nothing playing.
      {"popup left", popup, RM_HW_LEFT, RM_OK, RM_HW_LEFT, 0, "p_FilterCommand(65543,65539) in ISPOPUP"},
      {"popup digit", popup, RM_HW_KEY_9, RM_OK, RM_HW_KEY_9, 0, "p_FilterCommand(65543,65539) in ISPOPUP"},
      {"popup setup", popup, RM_HW_SETUP, RM_ERROR, RM_HW_SETUP, 0, "p_FilterCommand(65543,65539) in ISPOPUP"},
      // Something plays.
      {"music return stops", music, RM_HW_RETURN, RM_OK, RM_HW_STOP, 0, "p_FilterCommand() in audio playing mode"},
      {"music prev", music, RM_HW_PREV_TRACK, RM_OK, RM_HW_LEFT, 0, "p_FilterCommand() in audio playing mode"},
      {"music page down", music, RM_HW_PAGE_DOWN, RM_OK, RM_HW_RIGHT, 0, "p_FilterCommand() in audio playing mode"},
      {"music info", music, RM_HW_INFO, RM_ERROR, RM_HW_INFO, 0, "p_FilterCommand() in audio playing mode"},
      {"music pause", music, RM_HW_PAUSE_STEP, RM_OK, RM_HW_PAUSE_STEP, 0, "p_FilterCommand() in audio playing mode"},
      {"photo pause", photo, RM_HW_PAUSE_STEP, RM_ERROR, RM_HW_PAUSE_STEP, 0,
       "p_FilterCommand() in photo playing mode"},
      {"photo info", photo, RM_HW_INFO, RM_OK, RM_HW_INFO, 0, "p_FilterCommand() in photo playing mode"},
      {"photo next", photo, RM_HW_NEXT_TRACK, RM_OK, RM_HW_RIGHT, 0, "p_FilterCommand() in photo playing mode"},
      {"video digit", video, RM_HW_KEY_2, RM_OK, RM_HW_KEY_2, 0, "p_FilterCommand() in video playing mode"},
      {"video prev", video, RM_HW_PREV_TRACK, RM_OK, RM_HW_PREV_TRACK, 0, "p_FilterCommand() in video playing mode"},
      {"video page up", video, RM_HW_PAGE_UP, RM_OK, RM_HW_LEFT, 0, "p_FilterCommand() in video playing mode"},
      {"video return", video, RM_HW_RETURN, RM_OK, RM_HW_STOP, 0, "p_FilterCommand() in video playing mode"},
      {"video up", video, RM_HW_UP, RM_ERROR, RM_HW_UP, 0, "p_FilterCommand() in video playing mode"},
      {"fast digit plays", fast, RM_HW_KEY_7, RM_OK, RM_HW_PLAY, 0, "p_FilterCommand() in video playing mode"},
      {"fast info plays", fast, RM_HW_INFO, RM_OK, RM_HW_PLAY, 0, "p_FilterCommand() in video playing mode"},
      {"rewind left plays", rewind, RM_HW_LEFT, RM_OK, RM_HW_PLAY, 0, "p_FilterCommand() in video playing mode"},
      {"fast return stops", fast, RM_HW_RETURN, RM_OK, RM_HW_STOP, 0, "p_FilterCommand() in video playing mode"},
      {"fast ff", fast, RM_HW_FAST_FORWARD, RM_OK, RM_HW_FAST_FORWARD, 0, "p_FilterCommand() in video playing mode"},
      {"fast select", fast, RM_HW_SELECT, RM_ERROR, RM_HW_SELECT, 0, "p_FilterCommand() in video playing mode"},
      // Standby stops what plays first: POWER passes while anything plays.
      {"music power", music, RM_HW_POWER, RM_OK, RM_HW_POWER, 0, "p_FilterCommand() in audio playing mode"},
      {"photo power", photo, RM_HW_POWER, RM_OK, RM_HW_POWER, 0, "p_FilterCommand() in photo playing mode"},
      {"video power", video, RM_HW_POWER, RM_OK, RM_HW_POWER, 0, "p_FilterCommand() in video playing mode"},
      {"fast power", fast, RM_HW_POWER, RM_OK, RM_HW_POWER, 0, "p_FilterCommand() in video playing mode"},
      {"unknown selection", unknown, RM_HW_PLAY, RM_ERROR, RM_HW_PLAY, 0, "p_FilterCommand() in unknown playing mode"},
  };
  for (const Row& row : rows) {
    const KeyFilterResult r = FilterKey(row.state, row.key);
    EXPECT_EQ(r.status, row.status) << row.name;
    EXPECT_EQ(r.key, row.becomes) << row.name;
    EXPECT_EQ(r.actions, row.actions) << row.name;
    EXPECT_EQ(std::string(r.text), row.text) << row.name;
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
  for (RMremoteKey k = RM_HW_POWER; k <= RM_HW_CLEAR; ++k) EXPECT_FALSE(CountSecretKey(&count, k == RM_HW_CLEAR ? RM_HW_UP : k));
}

// Every key of every state answers 6 or 9; the slider state never leaks its
// rewrites into other states.
TEST(KeyFilter, EveryKeyOfEveryStateAnswersGoOnOrRefused) {
  for (int page = 0; page < 4; ++page) {
    for (RMuint32 state : {548u, 549u, 551u, 553u}) {
      for (RMuint32 selection : {0u, 161u, 162u, 163u, 165u}) {
        for (RMremoteKey key = 1; key <= 60; ++key) {
          KeyFilterState s;
          s.page = static_cast<FilterPage>(page);
          s.playerState = state;
          s.mainSelectType = selection;
          const KeyFilterResult r = FilterKey(s, key);
          EXPECT_TRUE(r.status == RM_OK || r.status == RM_ERROR);
          if (r.status == RM_ERROR) {
            EXPECT_EQ(r.key, key);
          }
        }
      }
    }
  }
}

}  // namespace
