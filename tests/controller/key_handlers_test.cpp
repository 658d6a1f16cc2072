// NEXT/PREVIOUS through a live play list and a disc menu's media sequence,
// repeat, the instant menu's repeat and sort, the name scrolls a key ends,
// and the navigation's popups and scrolls as the controller reaches them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "controller_fixture.h"
#include "sim/sim_core.h"

namespace {

using controllertest::ControllerTest;
namespace fs = std::filesystem;

// The one query StepPlayer answers. The list test also compares the player's whole query record
// with it, so an extra query of another kind would fail there.
constexpr RMuint32 kStreamCountQuery = 627;

// A player that answers the stream-count query with a set value.
class StepPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  // Each query is recorded before it is judged, so refused ones appear in `queries` as well. Null
  // data is refused before the count is written through it.
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override {
    queries.push_back(query);
    if (query != kStreamCountQuery || !data) return RM_ERROR;
    *static_cast<RMuint32*>(data) = streamCount;
    return RM_OK;
  }
  // The play list stops the file it plays through Close.
  RMstatus Close() override {
    // Counts instead of acting. The tests take the count before a key and ask whether it grew, so
    // a step that closes the player more than once still passes.
    ++closes;
    return RM_OK;
  }
  // With 0 streams NEXT and PREVIOUS belong to the play list; the list test sets 3 to have the
  // player keep the key.
  RMuint32 streamCount = 0;
  std::vector<RMuint32> queries;
  int closes = 0;
};

// The helpers go together in one order: Traced() runs a call and leaves its drawing in the trace
// file, then Shown() and Trace() read that file. They speak of the last traced call, so their
// checks must come before the next Traced().
class KeyHandlers : public ControllerTest {
 protected:
  // The language file is extended before a test body calls Started(), and opened for appending so
  // that the shipped messages stay. Without these lines Shown() would find no text for messages 16
  // to 19. The /tmp directory holds the trace file.
  void SetUp() override {
    ControllerTest::SetUp();
    fs::create_directories(tree_.Host("/tmp"));
    // Texts of the sort messages, which the shipped locale leaves out.
    std::ofstream(tree_.Host("/language/EN/message.def"), std::ios::app)
        << "0016 Sorted by name A-Z\n0017 Sorted by name Z-A\n0018 Sorted by date, oldest first\n"
           "0019 Sorted by date, newest first\n";
  }
  // The shipped description with two media of a disc menu: one that may be
  // skipped, one that may not.
  void AddMedia() {
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    // The last closing tag is taken, so the media list lands inside the root element. A failed
    // assertion here leaves AddMedia() alone, before the file is rewritten; it does not end the
    // test that called it.
    const std::size_t end = xml.rfind("</RMPLAYER_GUI>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(
        end,
        "<mediaList><media name=\"Feature\" file=\"/mnt/feature.wmv\" canskip=\"TRUE\" whenDone=\"MainPage\"/>"
        "<media name=\"Warning\" file=\"/mnt/warning.wmv\" canskip=\"FALSE\" whenDone=\"MainPage\"/></mediaList>\n");
    // The temporary stream is closed at the end of the statement, so the full text is on disk when
    // a test later starts the GUI.
    std::ofstream(path, std::ios::trunc) << xml;
  }
  // Runs `call` with the drawing traced; answers what it printed.
  std::string Traced(const std::function<void()>& call) {
    // An earlier trace is removed first, so that a text drawn by a previous call cannot satisfy
    // Shown().
    fs::remove(TracePath());
    sim_trace_open(TracePath().c_str());
    // Google Test allows one stdout capture at a time. `call` must therefore not capture by
    // itself, and callers must end their own capture before they come here.
    testing::internal::CaptureStdout();
    call();
    const std::string out = testing::internal::GetCapturedStdout();
    // The trace is switched away from the file before returning, since the callers read the file
    // right afterwards.
    sim_trace_open(nullptr);
    return out;
  }
  std::string TracePath() { return tree_.Host("/tmp/trace.json"); }
  std::string Trace() { return guitest::ReadFile(TracePath()); }
  // The generic message's text was drawn in the last traced call.
  bool Shown(RMuint32 code) {
    // The message comes from the current locale, so the tests name codes and not wording. Line
    // ends at its tail are dropped before it is compared with the drawn text.
    std::string text = gui_->Navigation()->p_LocaleMessage(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The quotes make this a match of a whole drawn string, so a message inside a longer text does
    // not count. A message without text answers false; otherwise the search would be for an empty
    // pair of quotes.
    return !text.empty() && Trace().find("\"" + text + "\"") != std::string::npos;
  }
};

// ---- repeat ---------------------------------------------------------------

TEST_F(KeyHandlers, RepeatStepsThroughItsModes) {
  // The fields up to `toggle` are what a row sets up, the rest what it expects. The rows use file
  // kind 1 for video, 2 for music and 3 for pictures, and repeat modes 0 for OFF, 1 for TRACK and
  // 6 for ALL.
  struct Row {
    const char* name;
    RMuint32 fileKind, count;
    RMuint8 singleFile, photoAdvance;
    RMuint32 before;
    // With 0 the call may switch repeat off but not step it: mode 6 becomes 0. With 1 a video or
    // music list goes 0, 1, 6 and back to 0, while pictures skip TRACK and go from 0 to 6.
    RMuint8 toggle;
    // RM_KEY_NOT_HANDLED does not mean that nothing happened: the rows that change the mode answer
    // it too. The lone picture, refused with a message, answers RM_OK, and the silent refusals
    // answer RM_ERROR.
    RMstatus result;
    RMuint32 after;
    const char* text;  // null: unchanged
    RMuint32 message;  // 0: none
    RMuint32 timer3;   // ticks of the slide-show timer afterwards
    RMuint8 singleAfter, advanceAfter;
  };
  // Two rows differ in `photoAdvance` alone. A single picture that is not advancing gets the timer
  // at 50 ticks and the flag set; one already advancing keeps its flag and the timer is not armed
  // again, so its ticks stay 0. Both lose `singleFile`, because ALL covers the whole list.
  const Row rows[] = {
      {"off stays off, quietly", 1, 4, 0, 0, 0, 0, RM_KEY_NOT_HANDLED, 0, "OFF", 0, 0, 0, 0},
      {"ALL switched off", 1, 4, 0, 0, 6, 0, RM_KEY_NOT_HANDLED, 0, "OFF", 8, 0, 0, 0},
      {"no list kind refuses", 0, 0, 0, 0, 0, 1, RM_ERROR, 0, nullptr, 0, 0, 0, 0},
      {"video list: TRACK", 1, 4, 0, 0, 0, 1, RM_KEY_NOT_HANDLED, 1, "TRACK", 9, 0, 0, 0},
      {"one picture: refused with 7", 3, 1, 0, 0, 0, 1, RM_OK, 0, nullptr, 7, 0, 0, 0},
      {"pictures go straight to ALL", 3, 5, 0, 0, 0, 1, RM_KEY_NOT_HANDLED, 6, "ALL", 10, 0, 0, 0},
      {"a single picture starts advancing", 3, 5, 1, 0, 0, 1, RM_KEY_NOT_HANDLED, 6, "ALL", 10, 50, 0, 1},
      {"an advancing single picture", 3, 5, 1, 1, 0, 1, RM_KEY_NOT_HANDLED, 6, "ALL", 10, 0, 0, 1},
      {"TRACK to ALL ends the single file", 2, 4, 1, 0, 1, 1, RM_KEY_NOT_HANDLED, 6, "ALL", 10, 0, 0, 0},
      {"ALL to off", 2, 4, 0, 0, 6, 1, RM_KEY_NOT_HANDLED, 0, "OFF", 8, 0, 0, 0},
      {"an unknown mode refuses", 2, 4, 0, 0, 3, 1, RM_ERROR, 3, nullptr, 0, 0, 0, 0},
  };
  RMkelvaroGui& gui = Started();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The whole list is reset, so flags the previous row's call changed do not reach this one.
    gui.playList = {};
    gui.playList.active = 1;
    gui.playList.fileKind = r.fileKind;
    gui.playList.count = r.count;
    gui.playList.singleFile = r.singleFile;
    gui.playList.photoAdvance = r.photoAdvance;
    gui.repeatMode = r.before;
    // Stopped before the call, so that ticks found afterwards were set by this row.
    gui.KillTimer(3, 0);
    // Kept for the rows with a null text, where a refusal must leave the displayed text as the
    // previous row left it.
    const std::string textBefore = gui.RepeatText();
    RMstatus result = RM_OK;
    Traced([&] { result = gui.HandleRepeat(r.toggle); });
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(gui.repeatMode, r.after);
    EXPECT_EQ(gui.RepeatMode(), r.after);  // what the time line reads
    EXPECT_EQ(gui.RepeatText(), std::string(r.text ? r.text : textBefore));
    // All four messages are looked for each time, so a wrong or additional one fails too. Rows
    // with message 0 require that none of them was drawn.
    for (RMuint32 m : {7u, 8u, 9u, 10u}) EXPECT_EQ(Shown(m), m == r.message) << "message " << m;
    EXPECT_EQ(gui.TimerTicks(3), r.timer3);
    EXPECT_EQ(gui.playList.singleFile, r.singleAfter);
    EXPECT_EQ(gui.playList.photoAdvance, r.advanceAfter);
  }
}

TEST_F(KeyHandlers, RepeatOnADiscOrADiscMenuIsNotTheListsOwn) {
  RMkelvaroGui& gui = Started();
  // The list stays active for all three calls. What changes the outcome is the disc type and then
  // the menu mode, not the list.
  gui.playList.active = 1;
  gui.playList.fileKind = 1;
  testing::internal::CaptureStdout();
  gui.SetPlayerMode(KELVARO_MODE_DISC);
  gui.SetDiscType(DISC_TYPE_DVD_VIDEO);
  EXPECT_EQ(gui.HandleRepeat(1), RM_KEY_NOT_HANDLED);  // the disc player's
  EXPECT_EQ(gui.repeatMode, 0u);
  gui.SetDiscType(DISC_TYPE_ISO9660);  // a data disc plays a list
  EXPECT_EQ(gui.HandleRepeat(1), RM_KEY_NOT_HANDLED);
  EXPECT_EQ(gui.repeatMode, 1u);
  gui.Navigation()->m_wmvhdMode = 1;  // the disc menu's repeat
  // The disc menu's branch is taken before the list's: the mode stays at the 1 that the data disc
  // step gave it, where the list's own step would have gone on to 6.
  EXPECT_EQ(gui.HandleRepeat(1), RM_ERROR);
  EXPECT_EQ(gui.repeatMode, 1u);
  // The media 0 can neither be skipped nor is a picture: repeat stays off.
  EXPECT_EQ(gui.mediaSequence.repeat, 0u);
  testing::internal::GetCapturedStdout();
  gui.Navigation()->m_wmvhdMode = 0;
}

// ---- the instant menu -------------------------------------------------------

TEST_F(KeyHandlers, InstantMenuRepeatSetsAllOnce) {
  // The menu entry sets ALL from any of the three modes instead of stepping. When ALL is already
  // set it answers RM_ERROR, yet message 10 is still drawn and the mode and choice stay 6.
  RMkelvaroGui& gui = Started();
  struct Row {
    RMuint32 before;
    RMstatus result;
  } const rows[] = {{0, RM_OK}, {1, RM_OK}, {6, RM_ERROR}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.before);
    gui.repeatMode = r.before;
    RMstatus result = RM_OK;
    Traced([&] { result = gui.p_HandleRepeatForInstantMenu(); });
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(gui.repeatMode, 6u);
    EXPECT_EQ(gui.repeatChoice, 6u);
    EXPECT_TRUE(Shown(10));
    if (r.result == RM_OK) {
      EXPECT_STREQ(gui.RepeatText(), "ALL");
    }
  }
  // The choice applied as it stands: TRACK and OFF have their texts.
  gui.repeatChoice = 1;
  // The loop left mode 6, so choice 1 is a change and is applied, as is choice 0 after it.
  EXPECT_EQ(gui.p_HandleRepeatForInstantMenu_setmode(), RM_OK);
  EXPECT_STREQ(gui.RepeatText(), "TRACK");
  gui.repeatChoice = 0;
  EXPECT_EQ(gui.p_HandleRepeatForInstantMenu_setmode(), RM_OK);
  EXPECT_STREQ(gui.RepeatText(), "OFF");
  // The choice is still 0 and the mode is now 0 as well. Applying what is already set answers
  // RM_ERROR, the same rule as the row that starts at 6.
  EXPECT_EQ(gui.p_HandleRepeatForInstantMenu_setmode(), RM_ERROR);
}

TEST_F(KeyHandlers, InstantMenuSortFlipsNameAndDateOrders) {
  RMkelvaroGui& gui = Started();
  ASSERT_EQ(gui.SortMode(), 1u);  // the settings file's SORT
  // The steps form a chain, each starting from the mode the last one left, so their order matters.
  // Modes 1 and 2 are the name orders, 3 and 4 the date orders. Asking for the same kind flips it,
  // 1 to 2 or 3 to 4, while changing kind starts at its first order: date from 1 gives 3, and name
  // from 3 gives 1.
  struct Step {
    bool byName;
    RMuint32 after, message;
  } const steps[] = {
      {true, 2, 17},  {true, 1, 16}, {false, 3, 18}, {false, 4, 19},
      {false, 3, 18}, {true, 1, 16}, {false, 3, 18}, {true, 1, 16},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.byName ? "name" : "date") + " -> " + std::to_string(s.after));
    RMstatus result = RM_OK;
    // Cleared for each step, so the flag checked below was raised by this sort and not by an
    // earlier one.
    gui.Navigation()->listChanged = 0;
    Traced([&] { result = s.byName ? gui.p_HandleSortForInstantMenu_alpha() : gui.p_HandleSortForInstantMenu_date(); });
    // This is the answer of a sort that worked; the mode, the message and the flag show that it
    // took effect.
    EXPECT_EQ(result, RM_KEY_NOT_HANDLED);
    EXPECT_EQ(gui.SortMode(), s.after);
    for (RMuint32 m : {16u, 17u, 18u, 19u}) EXPECT_EQ(Shown(m), m == s.message) << "message " << m;
    EXPECT_EQ(gui.Navigation()->listChanged, 1);  // the list is read again
  }
}

// ---- NEXT and PREVIOUS -------------------------------------------------------

TEST_F(KeyHandlers, NextAndPreviousThroughALiveList) {
  // A step of the list is seen in three places: the file that plays is closed, `manualStep` is set
  // and `stepBack` holds the direction. When the key is left to the player or the list is stopped,
  // none of the three changes.
  struct Row {
    const char* name;
    RMuint32 fileKind;
    typeMediaPlayerSate state;
    int streamCount;  // the player's answer to 627; -1: no player
    RMuint32 repeatBefore;
    bool back;
    RMstatus result;
    RMuint8 stepBack, manualStep;
    RMuint32 repeatAfter;
    bool stopped;
  };
  // The paused picture list steps although the player would report 7 streams, because pictures do
  // not ask it. With 3 streams a video list answers RM_KEY_NOT_HANDLED and keeps TRACK. PREVIOUS
  // on a list that does step takes TRACK from 1 to 0, while ALL, 6, survives both keys.
  const Row rows[] = {
      {"pictures, NEXT", 3, MEDIA_PLAYER_PLAY, 0, 0, false, RM_OK, 0, 1, 0, true},
      {"pictures, PREVIOUS", 3, MEDIA_PLAYER_PLAY, 0, 0, true, RM_OK, 1, 1, 0, true},
      {"a paused picture list", 3, MEDIA_PLAYER_PAUSE, 7, 6, true, RM_OK, 1, 1, 6, true},
      {"video, NEXT", 1, MEDIA_PLAYER_PLAY, 0, 6, false, RM_OK, 0, 1, 6, true},
      {"video, PREVIOUS turns TRACK off", 1, MEDIA_PLAYER_PLAY, 0, 1, true, RM_OK, 1, 1, 0, true},
      {"a player stepping its own streams keeps NEXT", 1, MEDIA_PLAYER_PLAY, 3, 1, false, RM_KEY_NOT_HANDLED, 1, 0, 1,
       false},
      {"music without a player", 2, MEDIA_PLAYER_PLAY, -1, 0, false, RM_OK, 0, 1, 0, true},
      {"a stopped list, NEXT", 1, MEDIA_PLAYER_STOP, 0, 1, false, RM_OK, 1, 0, 1, false},
      {"a stopped list, PREVIOUS", 2, MEDIA_PLAYER_STOP, 0, 1, true, RM_OK, 1, 0, 1, false},
  };
  RMkelvaroGui& gui = Started();
  StepPlayer player(&ctx_);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctx_.player = r.streamCount < 0 ? nullptr : &player;
    player.streamCount = r.streamCount < 0 ? 0 : RMuint32(r.streamCount);
    player.queries.clear();
    State(gui, r.state);
    gui.playList = {};
    gui.playList.active = 1;
    gui.playList.count = 3;
    gui.playList.fileKind = r.fileKind;
    // Starting from 1 makes both outcomes visible: NEXT on a running list has to clear it to 0,
    // and a stopped list has to leave the 1 even on NEXT.
    gui.playList.stepBack = 1;  // the key decides it
    gui.manualStep = 0;
    gui.repeatMode = r.repeatBefore;
    RMstatus result = RM_OK;
    // One player serves all rows and its count keeps growing, so each row compares with the count
    // just before its key.
    const int closes = player.closes;
    const std::string out = Traced([&] { result = r.back ? gui.HandlePrevious() : gui.HandleNext(); });
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(gui.playList.stepBack, r.stepBack);
    EXPECT_EQ(gui.manualStep, r.manualStep);
    EXPECT_EQ(gui.repeatMode, r.repeatAfter);
    // Without a player there is nothing to count. The music row still expects a full step, which
    // then shows in `stepBack` and `manualStep` alone.
    EXPECT_EQ(player.closes > closes, r.stopped && ctx_.player != nullptr) << out;
    EXPECT_EQ(Shown(8), r.repeatBefore == 1 && r.repeatAfter == 0);
    // Only other lists than pictures ask the player.
    const bool asked = r.fileKind != 3 && r.state != MEDIA_PLAYER_STOP && r.streamCount >= 0;
    EXPECT_EQ(player.queries, asked ? std::vector<RMuint32>{kStreamCountQuery} : std::vector<RMuint32>{});
    // A key left to the player is reported through the return value; the handler does not pass it
    // on by itself.
    EXPECT_TRUE(player.keys.empty());
  }
  // The player is local to the test while the context belongs to the fixture, so the pointer must
  // not outlive this body.
  ctx_.player = nullptr;
}

TEST_F(KeyHandlers, NextAndPreviousOutsideAList) {
  RMkelvaroGui& gui = Started();
  StepPlayer player(&ctx_);
  ctx_.player = &player;
  State(gui, MEDIA_PLAYER_PLAY);
  // The player answers 0 streams throughout, so it never holds a key back here. The mode, the disc
  // type and the active flag alone decide who gets it, and both directions must agree.
  struct Row {
    const char* name;
    typeKelvaroMode mode;
    RMdiscType disc;
    RMuint8 active;
    RMstatus result;
    bool stopped;
  } const rows[] = {
      {"a DVD keeps its chapters", KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 1, RM_KEY_NOT_HANDLED, false},
      {"a VCD too", KELVARO_MODE_DISC, DISC_TYPE_VCD, 0, RM_KEY_NOT_HANDLED, false},
      {"a data disc steps its list", KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 1, RM_OK, true},
      {"no disc steps its list", KELVARO_MODE_DISC, DISC_TYPE_NO_DISC, 1, RM_OK, true},
      // No page or object of the shipped description has OnNext/OnPrevious.
      {"no list and no command", KELVARO_MODE_FILES, DISC_TYPE_NO_DISC, 0, RM_ERROR, false},
  };
  for (const Row& r : rows) {
    for (bool back : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (back ? ", PREVIOUS" : ", NEXT"));
      // This capture ends before Traced() opens its own, as two may not overlap.
      testing::internal::CaptureStdout();
      gui.SetPlayerMode(r.mode);
      testing::internal::GetCapturedStdout();
      gui.SetDiscType(r.disc);
      gui.playList = {};
      gui.playList.active = r.active;
      gui.playList.fileKind = 1;
      gui.manualStep = 0;
      RMstatus result = RM_OK;
      const int closes = player.closes;
      const std::string out = Traced([&] { result = back ? gui.HandlePrevious() : gui.HandleNext(); });
      EXPECT_EQ(result, r.result);
      EXPECT_EQ(player.closes > closes, r.stopped) << out;
      EXPECT_EQ(gui.manualStep, r.stopped ? 1 : 0);
    }
  }
  ctx_.player = nullptr;
}

// ---- the disc menu's branches (a disc menu is never detected in this
// system: the tests enter its mode directly) ---------------------------------

class DiscMenuKeys : public KeyHandlers {
 protected:
  // The media must be in the description before a test body calls Started(), and the base set-up
  // has to run first because AddMedia() edits a file of its tree.
  void SetUp() override {
    KeyHandlers::SetUp();
    AddMedia();
  }
  // The id of the media of that name.
  RMuint32 Media(RMkelvaroGui& gui, const char* name) {
    guiMediaType* table[GUI_MAX_MEDIA] = {};
    RMuint16 n = 0;
    gui.Navigation()->GetMediaFiles(table, &n);
    for (RMuint16 i = 0; i < n; ++i) {
      // Empty slots and media without a name are passed over; building a string from a null name
      // would be undefined.
      if (table[i] && table[i]->name && std::string(table[i]->name) == name) return table[i]->id;
    }
    ADD_FAILURE() << "no media " << name;
    return 0;
  }
};

TEST_F(DiscMenuKeys, NextAndPreviousInAMediaSequence) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 feature = Media(gui, "Feature"), warning = Media(gui, "Warning");
  // The rows below rest on these two answers, so the test stops here if the description was not
  // read as AddMedia() wrote it.
  ASSERT_EQ(nav->CanSkipMedia(feature), 1);
  ASSERT_EQ(nav->CanSkipMedia(warning), 0);
  EXPECT_EQ(nav->CanSkipMedia(0x8FFFF), 0);  // not in the table
  EXPECT_EQ(nav->IsPictureMedia(feature), 0);
  State(gui, MEDIA_PLAYER_PLAY);
  struct Row {
    const char* name;
    RMuint8 discMenu, sequence;
    RMuint32 position;
    bool back;
    RMstatus result;
    const char* printed;  // what ran
    // Position 0 is the skippable media: the key is spent on it, the answer is RM_ERROR and the
    // list stays put. Position 1 may not be skipped, so message 7 is drawn, and the key then steps
    // the play list with RM_OK. Position 2 equals the count and is past the end, so the list steps
    // without a message, as it does with no sequence or outside the menu.
    bool notNow;          // generic message 7
  } const rows[] = {
      // The media has no chapters: no chapter step follows.
      {"a skippable media, NEXT", 1, 1, 0, false, RM_ERROR, "", false},
      {"a skippable media, PREVIOUS", 1, 1, 0, true, RM_ERROR, "", false},
      {"a media that may not be skipped", 1, 1, 1, false, RM_OK, "", true},
      {"past the sequence's end", 1, 1, 2, false, RM_OK, "", false},
      {"no sequence running", 1, 0, 0, false, RM_OK, "", false},
      {"outside the disc menu", 0, 1, 0, true, RM_OK, "", false},
  };
  StepPlayer player(&ctx_);
  ctx_.player = &player;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    nav->m_wmvhdMode = r.discMenu;
    gui.mediaSequence = {};
    gui.mediaSequence.mediaIds[0] = feature;
    gui.mediaSequence.mediaIds[1] = warning;
    gui.mediaSequence.count = 2;
    gui.mediaSequence.position = r.position;
    gui.mediaSequence.active = r.sequence;
    gui.playList = {};
    gui.playList.active = 1;
    // A picture list steps without asking the player for its streams, so RM_OK marks the rows
    // where the key reached the list.
    gui.playList.fileKind = 3;
    gui.manualStep = 0;
    RMstatus result = RM_OK;
    const int closes = player.closes;
    const std::string out = Traced([&] { result = r.back ? gui.HandlePrevious() : gui.HandleNext(); });
    EXPECT_EQ(result, r.result);
    EXPECT_NE(out.find(r.printed), std::string::npos) << out;
    EXPECT_EQ(Shown(7), r.notNow);
    // A media step leaves the play list alone.
    const bool mediaStep = r.result == RM_ERROR;
    EXPECT_EQ(player.closes > closes, !mediaStep);
    EXPECT_EQ(gui.manualStep, mediaStep ? 0 : 1);
  }
  nav->m_wmvhdMode = 0;
  ctx_.player = nullptr;
}

TEST_F(DiscMenuKeys, StopInTheDiscMenuStopsWhatPlays) {
  RMkelvaroGui& gui = Started();
  StepPlayer player(&ctx_);
  ctx_.player = &player;
  struct Row {
    typeMediaPlayerSate state;
    bool stops;
  } const rows[] = {
      {MEDIA_PLAYER_PLAY, true}, {MEDIA_PLAYER_PAUSE, true}, {MEDIA_PLAYER_STOP, false}, {MEDIA_PLAYER_CLOSE, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.state));
    // Set again for each row, because a stop that takes effect leaves the disc menu mode.
    gui.Navigation()->m_wmvhdMode = 1;
    State(gui, r.state);
    const int closes = player.closes;
    testing::internal::CaptureStdout();
    // The answer is RM_OK even when nothing plays, so the count of closes is what tells a real
    // stop from an idle one.
    EXPECT_EQ(gui.HandleStop(), RM_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(player.closes > closes, r.stops);
    // The stop goes back to the shipped description.
    if (r.stops) {
      EXPECT_EQ(gui.Navigation()->m_wmvhdMode, 0);
    }
  }
  gui.Navigation()->m_wmvhdMode = 0;
  ctx_.player = nullptr;
}

// ---- message boxes ------------------------------------------------------

// The server-down report focuses the message box without a button of it:
// the first key confirms it, the next one is the key's own again.
TEST_F(KeyHandlers, FirstKeyConfirmsAMessageBox) {
  InstallFirmwareAndFastTime();
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 box = nav->FixedPopup(FIXED_MESSAGE_POPUP);
  testing::internal::CaptureStdout();
  gui.p_Handle_UPNP_response(RMUPNP_CODE_SERVER_DOWN);
  // The focus is on the box itself and no popup object is set. This is the state in which the next
  // key confirms the box, so the test cannot go on without it.
  ASSERT_EQ(nav->m_currentObject, box);
  ASSERT_EQ(nav->PopupObject(), 0u);
  gui.SendKey(RM_HW_VIDEOS);
  EXPECT_NE(nav->m_currentObject, box) << "the box is confirmed";
  // The page has not changed: the first press was used up by the box and did not also open the
  // server list.
  EXPECT_EQ(Page(gui), "MainPage");
  gui.SendKey(RM_HW_VIDEOS);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Page(gui), "Server_list_page") << out;
  StopFastTime();
}

// ---- the name scrolls a key ends ------------------------------------------

TEST_F(KeyHandlers, AKeyEndsBothNameScrolls) {
  const std::string longName(80, 'n');
  struct Row {
    const char* name;
    std::function<void(RMkelvaroGui&)> before;
    RMremoteKey key;
    bool ends;
  } const rows[] = {
      {"a key on the main page", [](RMkelvaroGui&) {}, RM_HW_DOWN, true},
      {"a key the filter refuses", [](RMkelvaroGui&) {}, RM_HW_STOP, true},
      {"the key that ends the screen saver", [](RMkelvaroGui& g) { g.Navigation()->kq_switch_to_screensaver_osd(1); },
       RM_HW_DOWN, false},
      {"a key refused while a server request is out",
       [](RMkelvaroGui& g) {
         g.SetPlayerMode(KELVARO_MODE_FILES);
         p_UPNP_lock = 1;
       },
       RM_HW_DOWN, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RMkelvaroGui& gui = Started();
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.before(gui);
    nav->p_set_scroll_filename(nav->m_currentPage, 1, longName.c_str(), 0);
    nav->p_yt_set_scroll_filename(nav->m_currentPage, 1, longName.c_str(), 0);
    // Both scrolls must be seen running first; otherwise the rows that expect them to end would
    // pass without the key doing anything.
    EXPECT_EQ(gui.TimerTicks(TIMER_SCROLL_LIST), 1u);
    EXPECT_TRUE(nav->YtScrollRunning());
    gui.SendKey(r.key);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gui.TimerTicks(TIMER_SCROLL_LIST), r.ends ? 0u : 1u);
    EXPECT_EQ(nav->YtScrollRunning(), !r.ends);
    // The lock is a global, not part of the GUI, so it is released here to keep later rows and
    // tests from having their keys refused.
    p_UPNP_lock = 0;
  }
}

TEST_F(KeyHandlers, VideoSiteNameScrollStepsAndStops) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  testing::internal::CaptureStdout();
  gui.ShowPage(nav->FixedPage(FIXED_SERVER_LIST_PAGE));
  testing::internal::GetCapturedStdout();
  // The page is remembered because a scroll belongs to the page it was started for; the last case
  // leaves this page while its scroll is running.
  const RMuint32 page = nav->m_currentPage;
  // 50 characters fit; 51 scroll.
  nav->p_yt_set_scroll_filename(page, 1, std::string(50, 'a').c_str(), 0);
  EXPECT_FALSE(nav->YtScrollRunning());
  nav->p_yt_set_scroll_filename(page, 1, nullptr, 0);
  EXPECT_FALSE(nav->YtScrollRunning());
  const std::string name = "0123456789" + std::string(300, 'x');  // cut to 255
  nav->p_yt_set_scroll_filename(page, 1, name.c_str(), 0);
  ASSERT_TRUE(nav->YtScrollRunning());
  Traced([&] { EXPECT_EQ(gui.p_yt_scroll_filename_running(), RM_OK); });
  EXPECT_TRUE(nav->YtScrollRunning());
  EXPECT_NE(Trace().find("3456789xxx"), std::string::npos) << Trace();  // 3 characters on
  // Another row focused, the page left, or something playing: it stops.
  nav->p_yt_set_scroll_filename(page, 1, name.c_str(), 5);
  gui.p_yt_scroll_filename_running();
  EXPECT_FALSE(nav->YtScrollRunning());
  nav->p_yt_set_scroll_filename(page, 1, name.c_str(), 0);
  State(gui, MEDIA_PLAYER_PLAY);
  gui.p_yt_scroll_filename_running();
  EXPECT_FALSE(nav->YtScrollRunning());
  // Playback is taken back first, so that leaving the page is the one reason left for the last
  // scroll to stop.
  State(gui, MEDIA_PLAYER_CLOSE);
  nav->p_yt_set_scroll_filename(page, 1, name.c_str(), 0);
  testing::internal::CaptureStdout();
  gui.DisplayMainPage();
  testing::internal::GetCapturedStdout();
  gui.p_yt_scroll_filename_running();
  EXPECT_FALSE(nav->YtScrollRunning());
}

// ---- what the controller hands to the navigation -----------------------------

TEST_F(KeyHandlers, PopupsAndScrollsReachTheNavigation) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 popup = nav->FixedPopup(FIXED_UPGRADE_POPUP);
  const std::string longName(80, 'n');
  // Each row prepares something in the navigation, calls the controller and then looks for the
  // effect on the navigation's side, since a return value alone would not show that the call got
  // there.
  struct Row {
    const char* name;
    std::function<void()> before;
    std::function<RMstatus()> call;
    std::function<bool()> reached;
  } const rows[] = {
      {"RemoveEventBitmap", [&] { nav->p_GenericEvent(9); }, [&] { return gui.RemoveEventBitmap(); },
       [&] { return Trace().find("gfxHideEventBitmap") != std::string::npos; }},
      {"ShowMessage", [] {}, [&] { return gui.ShowMessage(popup, TIMER_POPUP_HIDE, 30); },
       [&] { return nav->m_currentObject == popup && gui.TimerTicks(TIMER_POPUP_HIDE) == 30; }},
      {"RemoveTimedPopup", [&] { nav->SetTimedPopup(popup); }, [&] { return gui.RemoveTimedPopup(); },
       [&] { return nav->m_currentObject != popup; }},
      {"ShowScheduledPopup", [&] { nav->SetScheduledPopup(popup); }, [&] { return gui.ShowScheduledPopup(); },
       [&] { return nav->m_currentObject == popup; }},
      // On the main page a name does not scroll: the step ends it.
      {"p_scroll_filename_running",
       [&] {
         gui.ShowPopup(popup, 0);
         nav->p_set_scroll_filename(nav->m_currentPage, 1, longName.c_str(), 0);
       },
       [&] { return gui.p_scroll_filename_running(); }, [&] { return gui.TimerTicks(TIMER_SCROLL_LIST) == 0; }},
      {"p_yt_scroll_filename_running",
       [&] { nav->p_yt_set_scroll_filename(nav->m_currentPage, 1, longName.c_str(), 0); },
       [&] { return gui.p_yt_scroll_filename_running(); }, [&] { return !nav->YtScrollRunning(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::internal::CaptureStdout();
    // Run outside the traced call, so what the preparation draws is not in the trace. The
    // RemoveEventBitmap row reads the trace and must see the hiding done by its own call.
    r.before();
    testing::internal::GetCapturedStdout();
    // Starts as an error, so RM_OK below has to come from the call.
    RMstatus result = RM_ERROR;
    Traced([&] { result = r.call(); });
    EXPECT_EQ(result, RM_OK);
    EXPECT_TRUE(r.reached());
  }
}

TEST_F(KeyHandlers, WithoutANavigationTheForwardersRefuse) {
  RMkelvaroGui& gui = Gui(false);
  ASSERT_EQ(gui.Navigation(), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.RemoveEventBitmap(), RM_ERROR);
  EXPECT_EQ(gui.RemoveTimedPopup(), RM_ERROR);
  EXPECT_EQ(gui.ShowScheduledPopup(), RM_ERROR);
  EXPECT_EQ(gui.ShowMessage(0x10000, TIMER_POPUP_HIDE, 30), RM_ERROR);
  EXPECT_EQ(gui.p_scroll_filename_running(), RM_ERROR);
  EXPECT_EQ(gui.p_yt_scroll_filename_running(), RM_ERROR);
  // The refusal is silent as well: nothing is printed on the way out.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The refused ShowMessage() must not leave its 30 ticks armed, or a timer would run for a popup
  // that was never shown.
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP_HIDE), 0u);
}

// INFO with nothing playing opens the page's instant menu: by the file list
// and the photo selection; on the video site by the focused row (no video
// row has the focus here).
TEST_F(KeyHandlers, InfoOpensThePagesInstantMenu) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  // `menu` is added to FIXED_INSTANT_FUNC_POPUP, so the test relies on those popups being numbered
  // in a row. On the local list select 161 leads to offset 1 and 163, the photo selection, to 3;
  // on the DLNA list 162 leads to 2 and 163 to 4. The main page takes offset 0.
  const struct {
    GuiFixedPage page;
    RMuint32 select;
    unsigned menu;  // after "InstantFuncPopup"
    unsigned videoRowAsked;
  } cases[] = {
      {FIXED_LOCAL_FILE_LIST_PAGE, 161, 1, 0}, {FIXED_LOCAL_FILE_LIST_PAGE, 163, 3, 0},
      {FIXED_DLNA_FILE_LIST_PAGE, 162, 2, 0},  {FIXED_DLNA_FILE_LIST_PAGE, 163, 4, 0},
      {FIXED_YOUTUBE_PAGE, 161, 5, 1},         {FIXED_MAIN_PAGE, 161, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.select));
    typeCommandInfo select{c.select, 0, 1, nullptr};
    testing::internal::CaptureStdout();
    // The selection is made before the page is shown and before INFO, which picks the file lists'
    // menu by it.
    gui.CommandHandler(&select);
    gui.ShowPage(nav->FixedPage(c.page));
    EXPECT_EQ(gui.HandleInfo(0), RM_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nav->m_currentObject, nav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + c.menu)));
    // The printed line is the trace of the focused row being asked. It must appear on the video
    // site alone, and the menu opens there even though no row was found.
    EXPECT_EQ(out.find("p_yt_if_selected_file() no selected file!") != std::string::npos, c.videoRowAsked == 1);
    // INFO again closes it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.HandleInfo(0), RM_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(nav->m_currentObject, nav->FixedPopup(static_cast<GuiFixedPopup>(FIXED_INSTANT_FUNC_POPUP + c.menu)));
  }
}

// PLAY with a play list: a paused photo list goes on with its next picture;
// other lists, and a photo list in another state, leave it to the player or
// refuse it; without a list a paused player is left to the player.
TEST_F(KeyHandlers, PlayByThePlayListAndTheState) {
  RMkelvaroGui& gui = Started();
  controllertest::KeyPlayer player(&ctx_);
  ctx_.player = &player;
  // Only the paused photo list is handled here: it answers RM_OK, arms the slide-show timer and
  // goes from PAUSE to PLAY. The same list when stopped answers RM_ERROR, and the remaining cases
  // answer RM_KEY_NOT_HANDLED with state and timer untouched.
  const struct {
    RMuint8 active;
    RMuint32 fileKind;
    typeMediaPlayerSate state;
    RMstatus answer;
    bool timerArmed;
    RMuint32 stateAfter;
  } cases[] = {
      {0, 0, MEDIA_PLAYER_PAUSE, RM_KEY_NOT_HANDLED, false, MEDIA_PLAYER_PAUSE},
      {1, 3, MEDIA_PLAYER_PAUSE, RM_OK, true, MEDIA_PLAYER_PLAY},
      {1, 3, MEDIA_PLAYER_STOP, RM_ERROR, false, MEDIA_PLAYER_STOP},
      {1, 1, MEDIA_PLAYER_PAUSE, RM_KEY_NOT_HANDLED, false, MEDIA_PLAYER_PAUSE},
      {1, 2, MEDIA_PLAYER_STOP, RM_KEY_NOT_HANDLED, false, MEDIA_PLAYER_STOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.active) + " " + std::to_string(c.fileKind) + " " + std::to_string(c.state));
    gui.playList.active = c.active;
    gui.playList.fileKind = c.fileKind;
    State(gui, c.state);
    // Cleared so that ticks found after PLAY were armed by this case and not by the photo case
    // before it.
    gui.KillTimer(TIMER_SLIDESHOW, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui.HandlePlay(), c.answer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gui.TimerTicks(TIMER_SLIDESHOW) != 0, c.timerArmed);
    EXPECT_EQ(gui.PlayerState(), c.stateAfter);
    // Leaving PLAY to the player means the return value alone; HandlePlay() sends no key itself,
    // whatever it answers.
    EXPECT_TRUE(player.keys.empty());
  }
  gui.playList.active = 0;
  ctx_.player = nullptr;
}

}  // namespace
