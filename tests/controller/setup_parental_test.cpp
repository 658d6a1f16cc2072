// The parental password: the modal entry loop on scripted keys, the check,
// the change (stored without being printed), and the level a checked level
// command stores.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "controller/dialog_text.h"
#include "setup_fixture.h"
#include "sim/sim_gfx.h"

namespace {

using setuptest::Has;
using setuptest::SetupTest;

// Fixture that plays the typing by editing the live popup record: record_ points into the
// navigation's own data, and the added strings point back into this object. What Typed() adds
// therefore has to be taken out before the fixture goes away.
class Parental : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    popup_ = Id("SambaPasswordPopup");
    // The record is reached in two steps, from id to index and from index to record.
    RMuint16 index = 0;
    ASSERT_EQ(Nav().GetObjectIndex(popup_, &index), RM_OK);
    record_ = Nav().PopupAt(index);
    ASSERT_NE(record_, nullptr);
    // The size of 5 holds four digits and the terminating null.
    std::snprintf(const_cast<typeKelvaroSettings&>(G().Settings()).parentalPassword, 5, "%s", "1234");
  }
  void TearDown() override {
    // SetUp() can stop at a failed assertion before the record is known. Otherwise the two slots
    // behind the popup's own strings are cleared, as they may still point into extra_, which is
    // destroyed with the fixture.
    if (record_) {
      record_->nbStrings = savedCount_;
      for (int i = 0; i < 2; ++i) record_->strings[savedCount_ + i] = nullptr;
    }
    SetupTest::TearDown();
  }
  // The popup focused with its password strings holding these texts (the
  // first is the popup's own; two more are added for a change).
  void Typed(const char* a, const char* b = nullptr, const char* c = nullptr) {
    Out([&] { G().ShowPopup(popup_, 1); });
    Nav().p_SetPopupLabel11(popup_, "SambaPassword", a, 0, 0);
    // Whatever the record holds now counts as the popup's own strings, so extras from an earlier
    // call have to be gone by this point.
    savedCount_ = record_->nbStrings;
    const char* more[2] = {b, c};
    int added = 0;
    for (int i = 0; i < 2; ++i) {
      if (!more[i]) continue;
      // A copy of the popup's own first string, so an added one differs only in its text and type.
      extra_[i] = *record_->strings[0];
      std::snprintf(texts_[i], sizeof texts_[i], "%s", more[i]);
      extra_[i].part.text = texts_[i];
      extra_[i].part.type = GUI_STRING_PASSWORD;
      // The added strings follow the popup's own without a gap: for a change, the new password
      // goes to slot savedCount_ and its repeat to the one after.
      record_->strings[savedCount_ + added++] = &extra_[i];
    }
    // Raised once the slots are filled, so the count does not cover an empty slot.
    record_->nbStrings = RMuint16(savedCount_ + added);
  }
  // Needed before the next Typed() when strings were added. Without it that call would take the
  // raised count as the popup's own and put its texts two slots too far back.
  void Untype() { record_->nbStrings = savedCount_; }
  RMuint32 popup_ = 0;
  guiPopupType* record_ = nullptr;
  RMuint16 savedCount_ = 0;
  // The record points at these while a change is typed, so they are members and not locals of
  // Typed().
  guiStringType extra_[2]{};
  char texts_[2][16]{};
};

// PasswordOK() follows the latest check: the wrong 9999 takes back the approval that 1234 had
// earned.
TEST_F(Parental, CheckTakesThePopupsFirstPasswordString) {
  Typed("1234");
  EXPECT_EQ(G().VerifyPassword(), RM_OK);
  EXPECT_EQ(G().PasswordOK(), 1);
  Typed("9999");
  EXPECT_EQ(G().VerifyPassword(), RM_ERROR);
  EXPECT_EQ(G().PasswordOK(), 0);
}

TEST_F(Parental, LoopAnswersAfterSelectOrReturnAndEndsOnStandbyStopAndClosedInput) {
  struct Case {
    const char* typed;
    RMremoteKey last;
    RMstatus answer;
  } cases[] = {{"1234", RM_HW_RETURN, RM_OK}, {"4321", RM_HW_RETURN, RM_ERROR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Typed(c.typed);
    // The check runs as the action of the last key, and the loop's answer follows its result:
    // RETURN ends both rows, yet 1234 gives RM_OK and 4321 gives RM_ERROR. DOWN in front shows
    // that another key keeps the loop going.
    Script({{0, RM_HW_DOWN, nullptr}, {0, c.last, [&] { G().VerifyPassword(); }}});
    Out([&] { EXPECT_EQ(G().GetParentalLevelPassword(0), c.answer); });
  }
  // Standby set by a key ends the loop at once.
  Script({{0, RM_HW_DOWN, [&] { ctx_.standbyRequest = 1; }}, {0, RM_HW_SELECT, nullptr}});
  Out([&] { EXPECT_EQ(G().GetParentalLevelPassword(0), RM_ERROR); });
  // SELECT is still in the script, so the loop read no further key once standby was requested.
  EXPECT_EQ(script_.size(), 1u);
  // Reset so that the closed input below is the only reason left for the loop to end.
  ctx_.standbyRequest = 0;
  // Closed input.
  Script({});
  Out([&] { EXPECT_EQ(G().GetParentalLevelPassword(0), RM_ERROR); });
  // A stop request (SIGTERM).
  Script({{0, RM_HW_DOWN, [&] { G().BeginStop(); }}, {0, RM_HW_SELECT, nullptr}});
  // This case stands last because nothing in the test takes the stop request back.
  Out([&] { EXPECT_EQ(G().GetParentalLevelPassword(0), RM_ERROR); });
}

TEST_F(Parental, ChangeStoresWithoutPrintingAndRefusesBadNewTexts) {
  struct Case {
    // The refused rows in order: a wrong old password, a repeat that differs, hash marks, five
    // characters where four fit, a line break inside, and an empty text.
    const char *old, *fresh, *again;
  } refused[] = {{"0000", "5678", "5678"}, {"1234", "5678", "5679"}, {"1234", "#####", "#####"},
                 {"1234", "56789", "56789"}, {"1234", "5\n78", "5\n78"}, {"1234", "", ""}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.fresh);
    Typed(c.old, c.fresh, c.again);
    const std::string out = Out([&] { EXPECT_EQ(G().VerifyPasswordChange(), RM_ERROR); });
    // Takes the two added strings out again, so the next round's Typed() starts from the popup's
    // own count.
    Untype();
    EXPECT_STREQ(G().ParentalPassword(), "1234");
  }
  // Covers all six refusals at once, since the calls were not fetched inside the loop.
  EXPECT_TRUE(Calls().empty());
  Typed("1234", "5678", "5678");
  const std::string out = Out([&] { EXPECT_EQ(G().VerifyPasswordChange(), RM_OK); });
  Untype();
  EXPECT_STREQ(G().ParentalPassword(), "5678");
  // The new password may reach the set script and the settings file, but not the printed output.
  EXPECT_EQ(out.find("5678"), std::string::npos) << out;
  const auto calls = Calls();
  EXPECT_TRUE(Has(calls, "/etc/SETUP_set 'DVDPARENTALPASSW' '5678'"));
  EXPECT_TRUE(Has(calls, "/upgrade/setup_save.sh"));
  EXPECT_NE(SetupFile().find("DVDPARENTALPASSW=5678\n"), std::string::npos);
}

TEST_F(Parental, LevelCommandTakesEffectAfterItsCheck) {
  // The command only notes the level 115. Nothing is stored until a password check succeeds, which
  // the empty call list below shows.
  typeCommandInfo level{115, 0, 0, nullptr};
  Out([&] { G().CommandHandler(&level); });
  EXPECT_TRUE(Calls().empty());
  Typed("1234");
  Out([&] { EXPECT_EQ(G().VerifyPassword(), RM_OK); });
  EXPECT_EQ(G().Settings().parentalLevel, 115);
  EXPECT_TRUE(Has(Calls(), "/etc/SETUP_set 'DVDPARENTALLEVEL' '115'"));
  // A later check alone changes nothing.
  Typed("1234");
  Out([&] { G().VerifyPassword(); });
  // The first check used up the noted level, and its script call was fetched above, so a second
  // store would show here.
  EXPECT_TRUE(Calls().empty());
}

// The description's parental popups on the factory settings, typed with
// the digit keys as the remote does.
class FactoryPassword : public SetupTest {
 protected:
  void Type(const char* digits) {
    // The key for 0 is handled on its own; the others count up from the key for 1, so '7' becomes
    // RM_HW_KEY_1 + 6.
    for (const char* d = digits; *d; ++d)
      Out([&] { G().SendKey(*d == '0' ? RM_HW_KEY_0 : RMremoteKey(RM_HW_KEY_1 + (*d - '1'))); });
  }
  void Key(RMremoteKey key) {
    Out([&] { G().SendKey(key); });
  }
  // Gives back the id, so a test can later check that this popup still has the focus.
  RMuint32 Open(const char* popup) {
    const RMuint32 id = Id(popup);
    Out([&] { G().ShowPopup(id, 1); });
    return id;
  }
  // Pixels of a password field (200 x 30 at x, y) inside its frame and past
  // the caret that are not its black background: what the field shows.
  static std::size_t Shown(RMuint32 x, RMuint32 y) {
    RMuint32 w = 0, h = 0;
    const RMuint32 target = sim_gfx_target(&w, &h);
    std::size_t n = 0;
    // For a field at 640, 300 this covers rows 303 to 326 and columns 648 to 835.
    for (RMuint32 py = y + 3; py < y + 27; ++py)
      for (RMuint32 px = x + 8; px < x + 196; ++px) n += sim_surface_pixel(target, px, py) != 0xFF000000u;
    return n;
  }
};

// The fields lie 34 pixels apart and are 30 high, so the area counted for one does not reach into
// the next.
constexpr RMuint32 kFieldX = 640, kFirstFieldY = 300, kSecondFieldY = 334, kThirdFieldY = 368;

TEST_F(FactoryPassword, FieldStartsEmptyAndTheFactoryPasswordPasses) {
  Open("ParentalCheckPopup");
  EXPECT_EQ(Shown(kFieldX, kFirstFieldY), 0u) << "the field opens filled";
  // Typed in two halves so that the field can be looked at half filled; the check after the second
  // half needs all four digits.
  Type("00");
  EXPECT_GT(Shown(kFieldX, kFirstFieldY), 0u) << "typed digits are not shown";
  Type("00");
  EXPECT_EQ(G().VerifyPassword(), RM_OK);
  // Wrong digits, or too few, are refused.
  for (const char* typed : {"1234", "000"}) {
    // Opened anew for each try, so the digits start in an empty field instead of following the
    // last ones. "000" shows that a place left untyped does not count as a 0.
    Open("ParentalCheckPopup");
    Type(typed);
    EXPECT_EQ(G().VerifyPassword(), RM_ERROR) << typed;
  }
  // A settings file without the key still has the factory password.
  tree_.Write("/etc/SETUP", "LANGUAGE=EN\n");
  // Overwrites the password in memory before the load, so the 0000 accepted below has to come from
  // p_LoadSettings() and not from the value held until now.
  std::snprintf(const_cast<typeKelvaroSettings&>(G().Settings()).parentalPassword, 5, "%s", "");
  Out([&] { G().p_LoadSettings(); });
  Open("ParentalCheckPopup");
  Type("0000");
  EXPECT_EQ(G().VerifyPassword(), RM_OK);
}

TEST_F(FactoryPassword, ChangeWorksFromTheFactoryState) {
  const RMuint32 change = Open("ParentalChangePopup");
  // All three fields have to open empty, not just the first, which the check popup shares.
  for (RMuint32 y : {kFirstFieldY, kSecondFieldY, kThirdFieldY}) EXPECT_EQ(Shown(kFieldX, y), 0u) << y;
  Type("0000");
  // DOWN moves on to the next field. The popup has to keep the focus through both moves, which the
  // comparison with its id confirms.
  Key(RM_HW_DOWN);
  Type("1234");
  Key(RM_HW_DOWN);
  Type("1234");
  EXPECT_EQ(Nav().m_currentObject, change);
  // Pixels in the third field show that the digits followed the focus there.
  EXPECT_GT(Shown(kFieldX, kThirdFieldY), 0u);
  EXPECT_EQ(G().VerifyPasswordChange(), RM_OK);
  EXPECT_NE(SetupFile().find("DVDPARENTALPASSW=1234\n"), std::string::npos) << SetupFile();
  // A new password not typed whole is refused: its untyped places are no
  // password.
  Open("ParentalChangePopup");
  // The old password is now 1234, from the change just made, so only the half-typed new one can be
  // the reason for the refusal.
  Type("1234");
  Key(RM_HW_DOWN);
  Type("56");
  Key(RM_HW_DOWN);
  Type("56");
  EXPECT_EQ(G().VerifyPasswordChange(), RM_ERROR);
  Open("ParentalCheckPopup");
  // The refused change left the stored password alone: 1234 still passes.
  Type("1234");
  EXPECT_EQ(G().VerifyPassword(), RM_OK);
}

// The level clearance runs the current page's "OnParentalLevelPasswordRequired"
// event, whatever the level; before initialisation, or on a page without the
// event, nothing runs.
class LevelClearance : public controllertest::ControllerTest {
 protected:
  // The event is written into the description before the GUI reads it, so this has to finish
  // before a test calls Gui() or Started(). The base set-up comes first because it provides the
  // file tree.
  void SetUp() override {
    ControllerTest::SetUp();
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    const std::string main = "<osdPage name=\"MainPage\"";
    // Finds the end of the page's opening tag, so the event list becomes the first thing inside
    // the page. If the page is not there, the inner search gives npos, the outer one then finds
    // nothing either, and the assertion below stops the test.
    const std::size_t at = xml.find('>', xml.find(main));
    ASSERT_NE(at, std::string::npos);
    xml.insert(at + 1, "<eventList><event name=\"OnParentalLevelPasswordRequired\" command=\"SHOW_POPUP_COMMAND\" "
                       "link=\"ParentalPasswordPopup\"/></eventList>");
    // The temporary stream closes at the end of this statement, so the whole file is on disk when
    // the GUI loads it.
    std::ofstream(path, std::ios::trunc) << xml;
  }
  RMuint32 Id(const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(gui_->Navigation()->GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
};

TEST_F(LevelClearance, RunsThePagesEventForEveryLevel) {
  Gui(false);
  // Asked before the GUI has started, the clearance fails and has no popup to show.
  EXPECT_EQ(gui_->GetParentalLevelClearance(1), RM_ERROR);
  RMkelvaroGui& gui = Started();
  const RMuint32 popup = Id("ParentalPasswordPopup");
  const RMuint32 setup = gui.Navigation()->FixedPage(FIXED_SETUP_PAGE);
  struct Case {
    RMuint32 level;
    bool onMain;
    RMstatus answer;
    bool shown;
  } cases[] = {{0, true, RM_OK, true},       {1, true, RM_OK, true},        {8, true, RM_OK, true},
               {0xFFFFFFFFu, true, RM_OK, true}, {1, false, RM_ERROR, false}, {8, false, RM_ERROR, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.onMain ? " main page" : " setup page"));
    testing::internal::CaptureStdout();
    c.onMain ? gui.DisplayMainPage() : gui.ShowPage(setup);
    // Read after the page is shown, so in the refused cases it is the page's own focus that has to
    // stay.
    const RMuint32 before = gui.Navigation()->m_currentObject;
    EXPECT_EQ(gui.GetParentalLevelClearance(c.level), c.answer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gui.Navigation()->m_currentObject, c.shown ? popup : before);
    // Closes the popup again. If it stayed focused, the next case could pass without its event
    // having run. The output is captured separately because gtest allows only one stdout capture
    // at a time.
    if (c.shown) {
      testing::internal::CaptureStdout();
      gui.ShowPopup(popup, 0);
      testing::internal::GetCapturedStdout();
    }
  }
}

TEST(DialogText, Helpers) {
  char out[8];
  // Fields count from 0. The result is 1 when the field exists and 0 when it does not, as with
  // index 2 of a text of two fields.
  EXPECT_EQ(p_parse_field("a\nb", '\n', 0, out, sizeof out), 1);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(p_parse_field("a\nb", '\n', 1, out, sizeof out), 1);
  EXPECT_STREQ(out, "b");
  EXPECT_EQ(p_parse_field("a\nb", '\n', 2, out, sizeof out), 0);
  // An empty field in front of the separator is still a field, so the answer is 1 with an empty
  // text.
  EXPECT_EQ(p_parse_field("=x", '=', 0, out, sizeof out), 1);
  EXPECT_STREQ(out, "");
  // A size of 4 leaves room for three characters and the null; a longer field is cut, not refused.
  EXPECT_EQ(p_parse_field("abcdefghij", '=', 0, out, 4), 1);
  EXPECT_STREQ(out, "abc");
  // Twenty fields at most: the last one runs to the end of the text.
  std::string fields;
  // Builds "a,b,c" and so on up to "v", 22 fields. Index 18 is "s"; index 19, the twentieth, takes
  // the rest, "t,u,v"; index 20 no longer exists.
  for (int i = 0; i < 22; ++i) fields += std::string(i ? "," : "") + char('a' + i);
  EXPECT_EQ(p_parse_field(fields.c_str(), ',', 18, out, sizeof out), 1);
  EXPECT_STREQ(out, "s");
  EXPECT_EQ(p_parse_field(fields.c_str(), ',', 19, out, sizeof out), 1);
  EXPECT_STREQ(out, "t,u,v");
  EXPECT_EQ(p_parse_field(fields.c_str(), ',', 20, out, sizeof out), 0);
  // A missing field also empties the output, so no text from the call before stays in it.
  EXPECT_STREQ(out, "");
  char text[] = "path///";
  trimright(text, '/');
  EXPECT_STREQ(text, "path");
  char line[] = "x\n";
  remove_newline(line);
  EXPECT_STREQ(line, "x");
  // Underscore and hyphen pass in a host name, a dot does not.
  EXPECT_EQ(p_check_hostname("kel_varo-1"), 1);
  EXPECT_EQ(p_check_hostname("a.b"), 0);
  EXPECT_EQ(Check_string_available("a b"), 1);
  EXPECT_EQ(Check_string_available("a=b"), 0);
  EXPECT_EQ(Check_string_available("a/b"), 0);
  EXPECT_EQ(Check_string_available(std::string(257, 'a').c_str()), 0);
  EXPECT_EQ(check_if_there_is_space("a b"), 1);
  EXPECT_EQ(check_if_there_is_space(""), 0);
  // The checks take texts of up to 256 characters.
  for (std::size_t n : {256u, 257u}) {
    SCOPED_TRACE(n);
    // 256 characters are the last length accepted, 257 the first refused.
    const int fits = n <= 256 ? 1 : 0;
    EXPECT_EQ(p_check_hostname(std::string(n, 'a').c_str()), fits);
    EXPECT_EQ(Check_string_available(std::string(n, 'a').c_str()), fits);
    // The space is the last character, so at 257 the answer is 0 although the text does contain
    // one.
    EXPECT_EQ(check_if_there_is_space((std::string(n - 1, 'a') + " ").c_str()), fits);
  }
  char list[] = ",,a,b";
  char* token = nullptr;
  // Leading separators are skipped, so ",,a,b" gives "a" first and not an empty token; the return
  // value is the text left for the next call.
  char* rest = tokenize(list, ',', &token);
  EXPECT_STREQ(token, "a");
  EXPECT_STREQ(rest, "b");
  EXPECT_EQ(tokenize(nullptr, ',', &token), nullptr);
  // With no text left the token is set to null too, so the "a" from before cannot be taken for a
  // new one.
  EXPECT_EQ(token, nullptr);
}

}  // namespace
