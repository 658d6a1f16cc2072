// The time-search popups: when each one opens, the toggle, the zeroed entry
// strings; and the front panel's answers without a front panel.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "controller_fixture.h"

namespace {

using G = RMkelvaroGui;
// The command number that CommandHandler takes for the time search; the popup to toggle travels
// beside it.
constexpr RMuint32 kTimeSearchCommand = 24;

// Adds a time-search popup and three media entries to the GUI description, then offers lookups by
// name. The tests read the popup's strings straight from the navigation's record, so they see what
// a call changed there and not only its status.
class TimeSearch : public controllertest::FirmwareControllerTest {
 protected:
  void SetUp() override {
    // The base class prepares the tree holding the description. The edit has to come after that
    // and before a test calls Started(), which brings up the controller on the changed file.
    FirmwareControllerTest::SetUp();
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    // The time and track strings start with values other than zero, so a test can tell a reset
    // from an untouched text. "Caption" has no type and serves as the string that must stay as it
    // is.
    const std::string popup =
        "<popup name=\"TimeSearchPopup\" file=\"bitmaps/popup.png\" x=\"400\" y=\"240\" usetransparentcolor=\"FALSE\">"
        "<stringList>" +
        String("Caption", "Go to", "") + String("From", "01:02:03", "STRING_TIME_HMS") +
        String("To", "04:05:06", "STRING_TIME_HMS") + String("Track", "042", "STRING_TRACK") +
        "</stringList></popup>\n";
    // Each entry differs from "Feature" in one condition: "Warning" may not be skipped and "Still"
    // is a picture.
    const std::string media =
        "<mediaList><media name=\"Feature\" file=\"/mnt/feature.wmv\" canskip=\"TRUE\" whenDone=\"MainPage\"/>"
        "<media name=\"Warning\" file=\"/mnt/warning.wmv\" canskip=\"FALSE\" whenDone=\"MainPage\"/>"
        "<media name=\"Still\" file=\"/mnt/still.jpg\" canskip=\"TRUE\" whenDone=\"MainPage\"/></mediaList>\n";
    // Using an existing popup as the anchor places the new one among the other popups. The
    // assertion matters because inserting at npos would throw.
    const std::size_t at = xml.find("<popup name=\"ProgressBoxPopup\"");
    ASSERT_NE(at, std::string::npos);
    xml.insert(at, popup);
    // The closing tag is searched for after the first insertion, which has moved it; the media
    // list becomes the last child of the root.
    xml.insert(xml.rfind("</RMPLAYER_GUI>"), media);
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before anything reads it.
    std::ofstream(path, std::ios::trunc) << xml;
  }
  // Builds one string element. An empty type leaves the attribute out altogether instead of
  // writing it empty.
  static std::string String(const char* name, const char* text, const char* type) {
    return std::string("<string name=\"") + name + "\" text=\"" + text +
           "\" x=\"420\" y=\"260\" width=\"200\" height=\"30\" fontfile=\"KelvaroOSD112x20\"" +
           (*type ? std::string(" type=\"") + type + "\"" : std::string()) + "></string>";
  }
  // A missing name fails the test but does not stop it; the id returned is then 0, which the
  // display calls refuse.
  RMuint32 Id(G& gui, const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(gui.Navigation()->GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
  // The navigation's own record of the popup.
  guiPopupType* Record(G& gui) {
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    for (RMuint16 i = 0; i < nav->PopupCount(); ++i) {
      guiPopupType* p = nav->PopupAt(i);
      if (p && p->name && std::string(p->name) == "TimeSearchPopup") return p;
    }
    ADD_FAILURE() << "no TimeSearchPopup";
    return nullptr;
  }
  // Gives "(none)" for an unknown name, so a comparison fails with a readable text and no null
  // pointer is passed on.
  static std::string Text(const guiPopupType* p, const char* name) {
    for (RMuint16 i = 0; i < p->nbStrings; ++i)
      if (std::string(p->strings[i]->name) == name) return p->strings[i]->part.text;
    return "(none)";
  }
  // The popup counts as shown when it is the navigation's current object.
  bool Shown(G& gui) { return gui.Navigation()->m_currentObject == Id(gui, "TimeSearchPopup"); }

  // Constructed on the fixture's context, but each test attaches it by setting ctx_.player when it
  // needs a player.
  controllertest::KeyPlayer player_{&ctx_};
};

using Member = RMstatus (G::*)(RMuint32);

// Where each popup opens, by player mode, disc type and the media sequence.
TEST_F(TimeSearch, EachOpensOnlyWhereItApplies) {
  G& gui = Started();
  const RMuint32 popup = Id(gui, "TimeSearchPopup");
  const RMuint32 feature = Id(gui, "Feature"), warning = Id(gui, "Warning"), still = Id(gui, "Still");
  // Each row sets the whole state one call depends on. The file search is refused only for a DVD
  // in disc mode: the same disc type in files mode is accepted. The WMV search needs a running
  // sequence whose current entry is a skippable video, and the three refused rows each break one
  // of these conditions. The CD, VCD and DVD searches need disc mode and a matching disc type.
  struct Row {
    const char* name;
    Member member;
    typeKelvaroMode mode;
    RMdiscType disc;
    RMuint8 sequence;
    RMuint32 media;
    bool shown;
  } rows[] = {
      {"file: disc mode, data disc", &G::DisplayFileTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 0, 0, true},
      {"file: disc mode, DVD", &G::DisplayFileTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 0, 0, false},
      {"file: files mode", &G::DisplayFileTimeSearch, KELVARO_MODE_FILES, DISC_TYPE_DVD_VIDEO, 0, 0, true},
      {"file: main page", &G::DisplayFileTimeSearch, KELVARO_MODE_MAIN, DISC_TYPE_NO_DISC, 0, 0, true},
      {"wmv: skippable video", &G::DisplayWMVHDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 1, feature, true},
      {"wmv: not skippable", &G::DisplayWMVHDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 1, warning, false},
      {"wmv: a picture", &G::DisplayWMVHDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 1, still, false},
      {"wmv: sequence stopped", &G::DisplayWMVHDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_ISO9660, 0, feature,
       false},
      {"cd: audio CD", &G::DisplayAudioCDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_CDDA, 0, 0, true},
      {"cd: VCD", &G::DisplayAudioCDTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_VCD, 0, 0, false},
      {"cd: files mode", &G::DisplayAudioCDTimeSearch, KELVARO_MODE_FILES, DISC_TYPE_CDDA, 0, 0, false},
      {"vcd: VCD", &G::DisplayVcdTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_VCD, 0, 0, true},
      {"vcd: SVCD", &G::DisplayVcdTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_SVCD, 0, 0, true},
      {"vcd: DVD", &G::DisplayVcdTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 0, 0, false},
      {"vcd: files mode", &G::DisplayVcdTimeSearch, KELVARO_MODE_FILES, DISC_TYPE_VCD, 0, 0, false},
      {"dvd: DVD", &G::DisplayDvdTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_DVD_VIDEO, 0, 0, true},
      {"dvd: DVD audio", &G::DisplayDvdTimeSearch, KELVARO_MODE_DISC, DISC_TYPE_DVD_AUDIO, 0, 0, false},
      {"dvd: files mode", &G::DisplayDvdTimeSearch, KELVARO_MODE_FILES, DISC_TYPE_DVD_VIDEO, 0, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Quiet([&] { gui.SetPlayerMode(r.mode); });
    gui.SetDiscType(r.disc);
    // The sequence is set by hand, without starting playback, so only the two fields the check
    // reads are in play.
    gui.mediaSequence.active = r.sequence;
    gui.mediaSequence.current = r.media;
    // Without a player, or given something else than a popup, none opens.
    ctx_.player = nullptr;
    // This holds for the rows that would open as well, since everything but the player is already
    // in place.
    EXPECT_EQ((gui.*r.member)(popup), RM_ERROR);
    EXPECT_FALSE(Shown(gui));
    ctx_.player = &player_;
    // Three ids that are not the popup's: a button, the popup's id with one more bit set, and
    // zero. The player is attached by now, so the id is what gets refused.
    for (RMuint32 other : {Id(gui, "VideoButton"), popup | 0x20000u, RMuint32(0)}) {
      EXPECT_EQ((gui.*r.member)(other), RM_ERROR) << other;
      EXPECT_FALSE(Shown(gui));
    }
    EXPECT_EQ((gui.*r.member)(popup), r.shown ? RM_OK : RM_ERROR);
    EXPECT_EQ(Shown(gui), r.shown);
    // Hides the popup before the next row. Left open, it would be closed by the next successful
    // call, because the calls toggle.
    if (r.shown) Quiet([&] { gui.ShowPopup(popup, 0); });
  }
  gui.mediaSequence.active = 0;
}

// A second call hides the popup; each showing starts the entry from zero in
// every time and track string and leaves the rest of the popup as it was.
TEST_F(TimeSearch, TogglesWithTheEntryAtZero) {
  G& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 popup = Id(gui, "TimeSearchPopup");
  // Remembers where the focus was, to check that hiding the popup gives it back.
  const RMuint32 page = nav->m_currentObject;
  guiPopupType* record = Record(gui);
  ASSERT_NE(record, nullptr);
  // The copy is shallow: it keeps the string pointers, so a later comparison notices a replaced
  // string object even if its text were equal.
  const guiPopupType before = *record;
  EXPECT_EQ(Text(record, "From"), "01:02:03");
  EXPECT_EQ(Text(record, "Track"), "042");
  ctx_.player = &player_;
  Quiet([&] { gui.SetPlayerMode(KELVARO_MODE_FILES); });
  // The second round starts with the texts left at the end of the first, which is what proves that
  // each showing resets them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(gui.DisplayFileTimeSearch(popup), RM_OK);
    EXPECT_TRUE(Shown(gui));
    EXPECT_EQ(Text(record, "From"), "00:00:00");
    EXPECT_EQ(Text(record, "To"), "00:00:00");
    EXPECT_EQ(Text(record, "Track"), "000");
    EXPECT_EQ(Text(record, "Caption"), "Go to");
    // The record is the one the description made: the same strings, the
    // same layout.
    EXPECT_EQ(record->nbStrings, before.nbStrings);
    // Compares addresses, not contents: the reset has to write into the existing strings.
    for (RMuint16 i = 0; i < before.nbStrings; ++i) EXPECT_EQ(record->strings[i], before.strings[i]);
    EXPECT_EQ(record->background.x, before.background.x);
    // The same call on an open popup hides it and still answers RM_OK.
    std::string out = Quiet([&] { EXPECT_EQ(gui.DisplayFileTimeSearch(popup), RM_OK); });
    EXPECT_FALSE(Shown(gui)) << out;
    EXPECT_EQ(nav->m_currentObject, page);
    // What the user typed last time is gone at the next showing.
    nav->p_SetPopupVisible(popup, "From", "09:08:07", 1);
    nav->p_SetPopupVisible(popup, "Track", "017", 1);
  }
}

// The disc menu's time-search command toggles the popup it links while a
// skippable video of the sequence plays.
TEST_F(TimeSearch, CommandTogglesTheLinkedPopup) {
  G& gui = Started();
  const RMuint32 popup = Id(gui, "TimeSearchPopup");
  ctx_.player = &player_;
  // "Feature" is a skippable video, so with the sequence active the WMV conditions are met.
  gui.mediaSequence.active = 1;
  gui.mediaSequence.current = Id(gui, "Feature");
  // The second value is the linked popup's id, which the handler passes on to the time search.
  typeCommandInfo command{kTimeSearchCommand, popup, 1, nullptr};
  Quiet([&] { EXPECT_EQ(gui.CommandHandler(&command), RM_OK); });
  EXPECT_TRUE(Shown(gui));
  // The same command structure is sent again; the popup's own state decides between showing and
  // hiding.
  Quiet([&] { EXPECT_EQ(gui.CommandHandler(&command), RM_OK); });
  EXPECT_FALSE(Shown(gui));
  gui.mediaSequence.active = 0;
}

// This player has no front panel: each call answers 9 at once, prints nothing
// and changes nothing.
TEST_F(TimeSearch, FrontPanelCallsAnswerNineAndDoNothing) {
  G& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 focus = nav->m_currentObject;
  // Wrapping the calls in one function type lets them share the same checks, and the symbol is
  // tried both on and off.
  const std::function<RMstatus()> calls[] = {
      [&] { return gui.fipShowHMS(1, 2, 3); },
      [&] { return gui.fipClear(); },
      [&] { return gui.fipShowSymbol(4, 1); },
      [&] { return gui.fipShowSymbol(4, 0); },
  };
  for (const auto& call : calls) {
    // Both streams are captured around the single call, so any text found belongs to it. They are
    // released before the checks on the state that follow.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(), RM_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Focus, mode, player state and the change flag must all still have their start values, after
    // each call and not only after the last.
    EXPECT_EQ(nav->m_currentObject, focus);
    EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
    EXPECT_EQ(ctx_.modeChanged, 0);
  }
}

}  // namespace
