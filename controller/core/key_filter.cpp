// The key filter's checks in their order and its per-state key tables.
#include "controller/key_filter.h"

#include <cstdio>
#include <initializer_list>

#include "controller/main_selection.h"

namespace {

// One row of a key table: the key passes as `to` (itself when unchanged).
struct KeyRule {
  // The key to match. ByTable takes the first row that holds it, so a second row for the same key
  // in one table would have no effect.
  RMremoteKey key;
  RMremoteKey to;
  // FILTER_ bits handed to the caller along with the key. In the tables below only the LEFT and
  // RETURN rows of the file list set one; the other rows leave it 0.
  RMuint32 actions;
};

#define PASS(k) {k, k, 0}
// Ten rows without a trailing comma, because the tables write their own after the macro; a second
// comma would break the initializer list.
#define DIGITS                                                                                      \
  PASS(RM_HW_KEY_1), PASS(RM_HW_KEY_2), PASS(RM_HW_KEY_3), PASS(RM_HW_KEY_4), PASS(RM_HW_KEY_5),   \
      PASS(RM_HW_KEY_6), PASS(RM_HW_KEY_7), PASS(RM_HW_KEY_8), PASS(RM_HW_KEY_9), PASS(RM_HW_KEY_0)
// These keys lead to HandleJumpPage. RM_HW_TV_MODE is let through as well, but has no case there
// and ends in its default branch with kMessageNotNow.
#define PAGE_JUMPS PASS(RM_HW_GO), PASS(RM_HW_VIDEOS), PASS(RM_HW_TV_MODE), PASS(RM_HW_MUSIC), PASS(RM_HW_PICTURES)

// Browsing (nothing plays, no popup focused), by the current page.
const KeyRule kFileListRules[] = {
    PASS(RM_HW_POWER), PAGE_JUMPS, PASS(RM_HW_SETUP), PASS(RM_HW_UP), PASS(RM_HW_DOWN), PASS(RM_HW_SELECT),
    PASS(RM_HW_INFO), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_PAGE_UP), PASS(RM_HW_PAGE_DOWN),
    PASS(RM_HW_MUTE), DIGITS,
    {RM_HW_LEFT, RM_HW_LEFT, FILTER_GO_UP}, {RM_HW_RETURN, RM_HW_LEFT, FILTER_GO_UP},
    {RM_HW_RIGHT, RM_HW_SELECT, 0}, {RM_HW_PLAY, RM_HW_SELECT, 0},
};
// Digits and the PAGE keys have no row here. LEFT and RIGHT stay arrows on this page, while the
// file list and the other pages turn RIGHT into SELECT and use LEFT to go back.
const KeyRule kMainPageRules[] = {
    PASS(RM_HW_POWER), PAGE_JUMPS, PASS(RM_HW_SETUP), PASS(RM_HW_UP), PASS(RM_HW_DOWN), PASS(RM_HW_LEFT),
    PASS(RM_HW_RIGHT), PASS(RM_HW_SELECT), PASS(RM_HW_INFO), PASS(RM_HW_RETURN), PASS(RM_HW_VOL_PLUS),
    PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE),
    {RM_HW_PLAY, RM_HW_SELECT, 0},
};
// LEFT becomes a plain RETURN without FILTER_GO_UP, so the dispatch hands it to HandleReturn and
// not to the folder step that the file list uses.
const KeyRule kOtherPageRules[] = {
    PASS(RM_HW_POWER), PAGE_JUMPS, PASS(RM_HW_SETUP), PASS(RM_HW_UP), PASS(RM_HW_DOWN), PASS(RM_HW_SELECT),
    PASS(RM_HW_INFO), PASS(RM_HW_RETURN), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), DIGITS,
    {RM_HW_LEFT, RM_HW_RETURN, 0}, {RM_HW_RIGHT, RM_HW_SELECT, 0}, {RM_HW_PLAY, RM_HW_SELECT, 0},
};
// The same page with a popup focused: LEFT and RIGHT stay themselves.
const KeyRule kOtherPagePopupRules[] = {
    PASS(RM_HW_POWER), PAGE_JUMPS, PASS(RM_HW_SETUP), PASS(RM_HW_UP), PASS(RM_HW_DOWN), PASS(RM_HW_SELECT),
    PASS(RM_HW_INFO), PASS(RM_HW_RETURN), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), DIGITS,
    PASS(RM_HW_LEFT), PASS(RM_HW_RIGHT), {RM_HW_PLAY, RM_HW_SELECT, 0},
};

// Something plays, by the main selection. POWER passes in each: standby
// stops the playing file first.
const KeyRule kMusicRules[] = {
    PASS(RM_HW_POWER), PASS(RM_HW_SETUP), PASS(RM_HW_LEFT), PASS(RM_HW_RIGHT), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS),
    PASS(RM_HW_MUTE), PASS(RM_HW_PLAY), PASS(RM_HW_STOP), PASS(RM_HW_PAUSE_STEP),
    {RM_HW_RETURN, RM_HW_STOP, 0}, {RM_HW_PAGE_UP, RM_HW_LEFT, 0}, {RM_HW_PREV_TRACK, RM_HW_LEFT, 0},
    {RM_HW_PAGE_DOWN, RM_HW_RIGHT, 0}, {RM_HW_NEXT_TRACK, RM_HW_RIGHT, 0},
};
// The track keys must become LEFT and RIGHT, because KeyActions::TrackJump rejects them outside a
// video while KeyActions::Arrow steps the play list with the arrows.
const KeyRule kPhotoRules[] = {
    PASS(RM_HW_POWER), PASS(RM_HW_SETUP), PASS(RM_HW_LEFT), PASS(RM_HW_RIGHT), PASS(RM_HW_INFO), PASS(RM_HW_VOL_PLUS),
    PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), PASS(RM_HW_PLAY), PASS(RM_HW_STOP),
    {RM_HW_RETURN, RM_HW_STOP, 0}, {RM_HW_PAGE_UP, RM_HW_LEFT, 0}, {RM_HW_PREV_TRACK, RM_HW_LEFT, 0},
    {RM_HW_PAGE_DOWN, RM_HW_RIGHT, 0}, {RM_HW_NEXT_TRACK, RM_HW_RIGHT, 0},
};
// The track keys keep their own codes here, since the dispatch turns them into 30 s jumps.
// Stepping the play list is left to LEFT, RIGHT and the PAGE keys rewritten to them.
const KeyRule kVideoRules[] = {
    PASS(RM_HW_POWER), PASS(RM_HW_SETUP), PASS(RM_HW_LEFT), PASS(RM_HW_RIGHT), PASS(RM_HW_INFO), PASS(RM_HW_VOL_PLUS),
    PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), PASS(RM_HW_FAST_REWIND), PASS(RM_HW_FAST_FORWARD),
    PASS(RM_HW_PREV_TRACK), PASS(RM_HW_NEXT_TRACK), PASS(RM_HW_PLAY), PASS(RM_HW_STOP), PASS(RM_HW_PAUSE_STEP),
    DIGITS,
    {RM_HW_RETURN, RM_HW_STOP, 0}, {RM_HW_PAGE_UP, RM_HW_LEFT, 0}, {RM_HW_PAGE_DOWN, RM_HW_RIGHT, 0},
};
// Files whose extension holds "mkv": as the photo table without the track
// keys. No filter state leads here.
const KeyRule kMkvRules[] = {
    PASS(RM_HW_POWER), PASS(RM_HW_SETUP), PASS(RM_HW_LEFT), PASS(RM_HW_RIGHT), PASS(RM_HW_INFO), PASS(RM_HW_VOL_PLUS),
    PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), PASS(RM_HW_PLAY), PASS(RM_HW_STOP),
    {RM_HW_RETURN, RM_HW_STOP, 0}, {RM_HW_PAGE_UP, RM_HW_LEFT, 0}, {RM_HW_PAGE_DOWN, RM_HW_RIGHT, 0},
};
#define TO_PLAY(k) {k, RM_HW_PLAY, 0}
// During fast play the keys that would step, jump or open the information become PLAY, so
// NEXT_TRACK or a digit 5 reaches HandlePlay and makes no jump of its own. Only a further press,
// filtered by the normal video table, has its usual meaning.
const KeyRule kVideoFastRules[] = {
    PASS(RM_HW_POWER), PASS(RM_HW_SETUP), PASS(RM_HW_VOL_PLUS), PASS(RM_HW_VOL_MINUS), PASS(RM_HW_MUTE), PASS(RM_HW_FAST_REWIND),
    PASS(RM_HW_FAST_FORWARD), PASS(RM_HW_PLAY), PASS(RM_HW_STOP), PASS(RM_HW_PAUSE_STEP),
    TO_PLAY(RM_HW_LEFT), TO_PLAY(RM_HW_RIGHT), TO_PLAY(RM_HW_INFO), TO_PLAY(RM_HW_PAGE_UP),
    TO_PLAY(RM_HW_PAGE_DOWN), TO_PLAY(RM_HW_PREV_TRACK), TO_PLAY(RM_HW_NEXT_TRACK),
    TO_PLAY(RM_HW_KEY_1), TO_PLAY(RM_HW_KEY_2), TO_PLAY(RM_HW_KEY_3), TO_PLAY(RM_HW_KEY_4), TO_PLAY(RM_HW_KEY_5),
    TO_PLAY(RM_HW_KEY_6), TO_PLAY(RM_HW_KEY_7), TO_PLAY(RM_HW_KEY_8), TO_PLAY(RM_HW_KEY_9), TO_PLAY(RM_HW_KEY_0),
    {RM_HW_RETURN, RM_HW_STOP, 0},
};
#undef TO_PLAY
#undef PAGE_JUMPS
#undef DIGITS
#undef PASS

// N is deduced from the array, so a table can grow or shrink without a count to maintain.
template <size_t N>
KeyFilterResult ByTable(const KeyRule (&rules)[N], RMremoteKey key) {
  KeyFilterResult r;
  // Set before the search so that a key without a row is still reported under its own code.
  r.key = key;
  for (const KeyRule& rule : rules) {
    if (rule.key == key) {
      r.status = RM_OK;
      r.key = rule.to;
      r.actions = rule.actions;
      return r;
    }
  }
  // No row matched: status and actions keep the values a new KeyFilterResult starts with.
  return r;
}

bool OneOf(RMremoteKey key, std::initializer_list<RMremoteKey> keys) {
  for (RMremoteKey k : keys) {
    if (k == key) return true;
  }
  return false;
}

// A result that passes the key (or not) unchanged, with its printed text.
KeyFilterResult Decide(RMremoteKey key, bool pass, const char* text, RMuint32 actions = 0) {
  KeyFilterResult r;
  r.status = pass ? RM_OK : RM_ERROR;
  r.key = key;
  // Actions are stored for refused keys too. A caller that looked at them only on RM_OK would lose
  // the slide show and popup actions, which mostly come with RM_ERROR.
  r.actions = actions;
  // The text goes through "%s" so that a percent sign in it is not read as a format, and it is cut
  // to the size of the buffer. A null text leaves the buffer as it was constructed.
  if (text) snprintf(r.text, sizeof r.text, "%s", text);
  return r;
}

// Both ends belong to the range: 0x100 and 0x1FF are sliders, 0x0FF and 0x200 are not.
bool IsSlider(RMuint32 id) { return id >= 0x100 && id <= 0x1FF; }

// These must agree with the values the caller puts in playerState. FilterKey treats any state
// other than kStateClose as playing once the earlier checks are through.
constexpr RMuint32 kStateClose = 548, kStateFastForward = 553, kStateFastRewind = 554;

// FilterKey calls this for slideShowState 1 and 2 only. A few common keys pass on; the picture
// keys are refused as keys and answered through an action instead, so the dispatch does not handle
// them a second time.
KeyFilterResult SlideShowStep(const KeyFilterState& s, RMremoteKey key) {
  const bool common = OneOf(key, {RM_HW_SETUP, RM_HW_INFO, RM_HW_RETURN, RM_HW_VOL_PLUS, RM_HW_VOL_MINUS,
                                  RM_HW_STOP});
  if (common) return Decide(key, true, nullptr);
  // State 1 knows just pause and resume. PLAY therefore resumes here, while in state 2 the same
  // key asks for FILTER_PICTURE_SLIDESHOW.
  if (s.slideShowState == 1) {
    if (key == RM_HW_PAUSE_STEP) return Decide(key, false, nullptr, FILTER_PICTURE_PAUSE);
    if (key == RM_HW_PLAY) return Decide(key, false, nullptr, FILTER_PICTURE_RESUME);
    return Decide(key, false, nullptr);
  }
  if (OneOf(key, {RM_HW_LEFT, RM_HW_FAST_REWIND, RM_HW_PREV_TRACK}))
    return Decide(key, false, nullptr, FILTER_PICTURE_PREVIOUS);
  if (OneOf(key, {RM_HW_RIGHT, RM_HW_FAST_FORWARD, RM_HW_NEXT_TRACK}))
    return Decide(key, false, nullptr, FILTER_PICTURE_NEXT);
  if (key == RM_HW_PLAY) return Decide(key, false, nullptr, FILTER_PICTURE_SLIDESHOW);
  return Decide(key, false, nullptr);
}

KeyFilterResult BrowsingStep(const KeyFilterState& s, RMremoteKey key) {
  KeyFilterResult r;
  const char* text;
  switch (s.page) {
    case FilterPage::FileList:
      r = ByTable(kFileListRules, key);
      text = "p_FilterCommand() in file/server page mode";
      break;
    case FilterPage::Main:
      r = ByTable(kMainPageRules, key);
      text = "p_FilterCommand() in main mode";
      break;
    default:
      r = s.popupFocused ? ByTable(kOtherPagePopupRules, key) : ByTable(kOtherPageRules, key);
      // Only the printed text depends on the selection here; setup and the remaining pages share
      // their rules.
      text = s.mainSelectType == kSelectSetup ? "p_FilterCommand() in setup mode" : "p_FilterCommand() in else mode";
      break;
  }
  // Written after the lookup because ByTable returns a whole new result, which would overwrite a
  // text set earlier. It is filled in for passed and refused keys alike.
  snprintf(r.text, sizeof r.text, "%s", text);
  return r;
}

KeyFilterResult PlayingStep(const KeyFilterState& s, RMremoteKey key) {
  KeyFilterResult r;
  const char* text;
  switch (s.mainSelectType) {
    case kSelectMusic:
      r = ByTable(kMusicRules, key);
      text = "p_FilterCommand() in audio playing mode";
      break;
    case kSelectPhoto:
      r = ByTable(kPhotoRules, key);
      text = "p_FilterCommand() in photo playing mode";
      break;
    case kSelectVideo:
      r = (s.playerState == kStateFastForward || s.playerState == kStateFastRewind) ? ByTable(kVideoFastRules, key)
                                                                                    : ByTable(kVideoRules, key);
      text = "p_FilterCommand() in video playing mode";
      break;
    default:
      // Without a table for the selection nothing may pass, so the key is refused and no action is
      // asked for.
      return Decide(key, false, "p_FilterCommand() in unknown playing mode");
  }
  snprintf(r.text, sizeof r.text, "%s", text);
  return r;
}

}  // namespace

KeyFilterResult p_Deal_mkv_Playing_mode(RMremoteKey key) { return ByTable(kMkvRules, key); }

// Counts presses of kSecretKey in a row in the caller's counter, which must live on between calls.
// Any other key sets it back to 0.
bool CountSecretKey(RMuint32* count, RMremoteKey key) {
  if (key != kSecretKey) {
    *count = 0;
    return false;
  }
  // The current press is counted before the comparison, so the press that completes the run
  // returns true. The counter then restarts at 0, and another full run is needed for the next
  // true.
  if (++*count < kSecretKeyRun) return false;
  *count = 0;
  return true;
}

// The first state that applies decides, so the order of the checks is the priority of the modes.
// The function changes nothing itself: whatever must happen is returned in actions for the caller.
KeyFilterResult FilterKey(const KeyFilterState& s, RMremoteKey key) {
  if (s.page == FilterPage::ScreenSaver) return Decide(key, false, "p_FilterCommand() in screensavermode");
  if (s.secretMenu) {
    const char* text = "p_FilterCommand() in p_secret_menu";
    // These three keys close the popup through the action and are not passed on, so HandleReturn
    // or HandleStop does not act on the same press.
    if (OneOf(key, {RM_HW_INFO, RM_HW_RETURN, RM_HW_STOP})) return Decide(key, false, text, FILTER_CLOSE_SECRET_POPUP);
    return Decide(key, OneOf(key, {RM_HW_UP, RM_HW_DOWN, RM_HW_SELECT}), text);
  }
  if (s.keyboardMode) {
    return Decide(key, OneOf(key, {RM_HW_UP, RM_HW_DOWN, RM_HW_LEFT, RM_HW_RIGHT, RM_HW_SELECT, RM_HW_RETURN}),
                  "p_FilterCommand() in Keyboard mode");
  }
  if (s.upnpTimeoutPopup) {
    const char* text = "p_FilterCommand() in upnp timeout";
    if (key == RM_HW_SELECT) return Decide(key, true, text, FILTER_CLEAR_UPNP_TIMEOUT);
    return Decide(key, OneOf(key, {RM_HW_LEFT, RM_HW_RIGHT}), text);
  }
  // Checked before the slide shows and the players, so LEFT and RIGHT change a focused slider even
  // while something plays.
  if (IsSlider(s.focused)) {
    const char* text = "p_FilterCommand() in SLIDER";
    if (OneOf(key, {RM_HW_SETUP, RM_HW_VOL_PLUS, RM_HW_VOL_MINUS})) return Decide(key, true, text);
    if (key == RM_HW_LEFT) return Decide(RM_HW_VOL_MINUS, true, text);
    if (key == RM_HW_RIGHT) return Decide(RM_HW_VOL_PLUS, true, text);
    // The key that leaves the slider is used up by that; it has to be pressed again to have its
    // own effect.
    return Decide(key, false, text, FILTER_LEAVE_SLIDER);
  }
  // No key passes in this mode, each one is turned into actions. RETURN and STOP combine two bits,
  // so the caller has to test bits and not compare the whole value.
  if (s.workerSlideShow) {
    const char* text = "p_FilterCommand() in SlideShow mode";
    if (key == RM_HW_INFO) return Decide(key, false, text, FILTER_SLIDESHOW_INFO);
    if (key == RM_HW_PAUSE_STEP) return Decide(key, false, text, FILTER_SLIDESHOW_PAUSE);
    if (key == RM_HW_RETURN || key == RM_HW_STOP)
      return Decide(key, false, text, FILTER_SLIDESHOW_RESTART | FILTER_SLIDESHOW_STOP);
    return Decide(key, false, text, FILTER_SLIDESHOW_RESTART);
  }
  if (s.slideShowState == 1 || s.slideShowState == 2) return SlideShowStep(s, key);
  if (s.instantMenu) {
    const char* text = "p_FilterCommand() in p_start_instant_menu";
    // INFO is what closes the menu: HandleInfo finds p_start_instant_menu set, clears it and hides
    // the popup.
    if (key == RM_HW_LEFT || key == RM_HW_RETURN) return Decide(RM_HW_INFO, true, text);
    return Decide(key, OneOf(key, {RM_HW_UP, RM_HW_DOWN, RM_HW_SELECT, RM_HW_INFO}), text);
  }
  if (s.waitForUserResume) {
    return Decide(key, OneOf(key, {RM_HW_UP, RM_HW_DOWN, RM_HW_SELECT}), "p_FilterCommand() in wait_for_user_resume");
  }
  // The test against 0 matters because focused is also 0 when no object has the focus; without it
  // every key would then turn into SELECT.
  if (s.messageBoxPopup != 0 && s.focused == s.messageBoxPopup) {
    return Decide(RM_HW_SELECT, true, "p_FilterCommand() in message box", FILTER_DROP_WAITING_KEYS);
  }
  if (s.videoSiteMode) return Decide(key, false, nullptr, FILTER_VIDEO_SITE);
  if (!s.popupFocused && s.playerState == kStateClose) return BrowsingStep(s, key);
  // A popup gets its keys unchanged, with no rewriting of LEFT or RIGHT, so that they can move
  // between its buttons. Volume, page jumps and PLAY are refused.
  if (s.popupFocused && s.playerState == kStateClose) {
    KeyFilterResult r = Decide(key, OneOf(key, {RM_HW_UP, RM_HW_DOWN, RM_HW_LEFT, RM_HW_RIGHT, RM_HW_SELECT,
                                                RM_HW_INFO, RM_HW_RETURN}) || IsDigitKey(key),
                               nullptr);
    snprintf(r.text, sizeof r.text, "p_FilterCommand(%u,%u) in ISPOPUP", static_cast<unsigned>(s.focused),
             static_cast<unsigned>(s.messageBoxPopup));
    return r;
  }
  return PlayingStep(s, key);
}
