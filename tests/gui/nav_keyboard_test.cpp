// The on-screen keyboard's display side on the shipped description: the
// calling field and its label, the title and typed text kept alike on both
// keyboards, typed text bounded by the field, and the result written back.
#include <string>

#include "nav_authored.h"

namespace {

// Drives the on-screen keyboard through the navigation and checks both the popups' strings and the
// printed lines. The path under test starts with p_SetKeyinObject, which records the calling
// field, goes on through p_CallUp_Keyboard and p_Display_Keyin, which fill the keyboards, and ends
// with p_set_callup_input, which writes into the recorded field. SetUp keeps direct pointers to
// the popups, so a test sees each change in place without fetching the popup again.
class Keyboard : public guitest::AuthoredNav {
 protected:
  // SetUp looks this popup up by name, so it has to be in the description before
  // AuthoredNav::SetUp returns. The two inputs share one name on purpose: a lookup by name has to
  // settle on one of them.
  void Patch() override {
    AddPopups(
        "<popup name=\"HostPopup\" file=\"bitmaps/popup.png\" x=\"400\" y=\"240\"><stringList>"
        "<string name=\"HostLabel\" text=\"Player name\" x=\"420\" y=\"260\" width=\"440\" height=\"40\"/>"
        "<string name=\"hostInput\" text=\"\" x=\"420\" y=\"320\" width=\"440\" height=\"40\" maxLength=\"20\"/>"
        "<string name=\"hostInput\" text=\"\" x=\"420\" y=\"380\" width=\"440\" height=\"40\" maxLength=\"20\"/>"
        "</stringList></popup>\n");
  }
  void SetUp() override {
    AuthoredNav::SetUp();
    big = Fixed(FIXED_KEYBOARD_B_POPUP);
    small = Fixed(FIXED_KEYBOARD_L_POPUP);
    samba = Fixed(FIXED_SAMBA_PASSWORD_POPUP);
    message = Fixed(FIXED_MESSAGE_POPUP);
    RMuint32 id = 0;
    ASSERT_EQ(nav->GetObjectIdByName("HostPopup", &id), RM_OK);
    hostPopup = PopupOf(id);
    // The tests use these pointers unchecked. A fatal failure here makes gtest skip the test body.
    ASSERT_TRUE(big && small && samba && message && hostPopup);
  }
  // The title is found by position, as the popup's first string, while the input is found by name.
  static std::string Title(guiPopupType* p) { return p->strings[0]->part.text; }
  static guiStringType* Input(guiPopupType* p) { return Str(p, "KeyboardInput"); }
  // Only one capture of stdout can be open in gtest, so f must not call Run itself.
  std::string Run(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  guiPopupType *big = nullptr, *small = nullptr, *samba = nullptr, *message = nullptr, *hostPopup = nullptr;
};

TEST_F(Keyboard, TheFieldsLabelBecomesTheTitleOfBothKeyboards) {
  guiStringType* field = Str(samba, "SambaPassword");
  // Copied before the call, so the titles are compared with the caption as it was.
  const std::string label = Str(samba, "SambaCaption")->part.text;
  RMstatus s = RM_ERROR;
  const std::string out = Run([&] { s = nav->p_SetKeyinObject(samba->id, field->id); });
  EXPECT_EQ(s, RM_OK);
  EXPECT_EQ(nav->CallUpObject(), samba->id);
  EXPECT_EQ(nav->CallUpString(), field->id);
  EXPECT_EQ(Title(small), label);
  EXPECT_EQ(Title(big), label);
  EXPECT_STREQ(Input(big)->part.text, "");
  EXPECT_EQ(Input(big)->part.cursor, 0);
  EXPECT_NE(out.find("Hit p_SetKeyinObject() scan SambaPassword\n"), std::string::npos) << out;
  EXPECT_NE(out.find("p_SetKeyinObject() get 0 " + label + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("p_SetKeyinObject() (Selected Popup=" + std::to_string(samba->id) + " SambaPasswordPopup)\n"),
            std::string::npos);
}

TEST_F(Keyboard, AFirstStringIsRecordedButLeavesTheTitle) {
  nav->p_CallUp_Keyboard("Before");
  // The first string has no string before it that could serve as its label, so the field is
  // recorded and the title stays.
  guiStringType* field = message->strings[0];
  RMstatus s = RM_ERROR;
  Run([&] { s = nav->p_SetKeyinObject(message->id, field->id); });
  EXPECT_EQ(s, RM_OK);
  EXPECT_EQ(nav->CallUpString(), field->id);
  EXPECT_EQ(Title(small), "Before");
  EXPECT_EQ(Title(big), "Before");
}

TEST_F(Keyboard, AFieldOutsideThePopupIsRefusedAndChangesNothing) {
  Run([&] { nav->p_CallUp_Keyboard("Kept"); });
  RMstatus s = RM_OK;
  // The popup and the string id both exist, but the string belongs to another popup.
  const std::string out = Run([&] { s = nav->p_SetKeyinObject(samba->id, Str(hostPopup, "HostLabel")->id); });
  EXPECT_EQ(s, RM_ERROR);
  EXPECT_NE(out.find("p_SetKeyinObject() error!! not found call up popup"), std::string::npos);
  EXPECT_EQ(Title(small), "Kept");
}

TEST_F(Keyboard, CallingUpGivesBothKeyboardsTheTitleAndAnEmptyInput) {
  // Leaves a cursor and a text behind, so the empty input checked below must come from
  // p_CallUp_Keyboard.
  Input(big)->part.cursor = 5;
  Run([&] { nav->p_Display_Keyin("typed", 5, 1); });
  Run([&] { nav->p_CallUp_Keyboard("Search"); });
  for (guiPopupType* k : {big, small}) {
    EXPECT_EQ(Title(k), "Search");
    EXPECT_STREQ(Input(k)->part.text, "");
    EXPECT_EQ(Input(k)->part.cursor, 0);
  }
}

TEST_F(Keyboard, TypedTextIsClampedToTheFieldAndTheCursorCountsWhatIsKept) {
  const std::string longText(300, 'k');
  const RMuint8 max = Input(big)->maxLength;
  ASSERT_EQ(max, 26);  // the keyboard's typing buffer
  // The kept length is the smallest of size, text length and field length, and 0 for a negative
  // size. For example, "abc" with size 10 keeps 3, and 300 characters with size 300 keep 26.
  struct Case {
    std::string text;
    RMint32 size;
    std::size_t kept;
  } cases[] = {{"abc", -1, 0},        {"abc", 0, 0},           {"abc", 2, 2},
               {"abc", 10, 3},        {longText, max, max},    {longText, 300, max},
               {longText, -128, 0},   {longText, 127, max}};
  for (const Case& c : cases) {
    // 1 addresses the big keyboard and 0 the small one.
    for (RMuint8 capitals : {1, 0}) {
      guiPopupType* k = capitals ? big : small;
      RMstatus s = RM_ERROR;
      Run([&] { s = nav->p_Display_Keyin(c.text.c_str(), c.size, capitals); });
      EXPECT_EQ(s, RM_OK);
      EXPECT_EQ(std::string(Input(k)->part.text), c.text.substr(0, c.kept)) << c.size;
      EXPECT_EQ(Input(k)->part.cursor, c.kept) << c.size;
    }
  }
  const std::string out = Run([&] { nav->p_Display_Keyin("ab", 2, 1); });
  EXPECT_EQ(out, "p_Display_Keyin(ab, size=2, cap=1)\np_Display_Keyin scan KeyboardTitle\n"
                 "p_Display_Keyin scan KeyboardInput\nhit!!");
}

TEST_F(Keyboard, SyncCopiesTitleTextAndCursor) {
  Run([&] {
    nav->p_CallUp_Keyboard("Name");
    nav->p_Display_Keyin("hello", 5, 0);
    // The target comes first and the source second: the text was typed with capitals 0, so it is
    // on the small keyboard and is copied to the big one.
    nav->p_Sync_kb(big->id, small->id);
  });
  EXPECT_EQ(Title(big), "Name");
  EXPECT_STREQ(Input(big)->part.text, "hello");
  EXPECT_EQ(Input(big)->part.cursor, 5);
  const std::string out = Run([&] { nav->p_Sync_kb(small->id, big->id); });
  EXPECT_NE(out.find("Sync_kb() src hello\nSync_kb() dest hello\nSync_kb() src 5\nSync_kb() dest 5\n"),
            std::string::npos)
      << out;
}

TEST_F(Keyboard, TheResultGoesIntoTheCallingFieldCutToItAndASecretIsNeverPrinted) {
  guiStringType* field = Str(samba, "SambaPassword");
  // Has to come first, because p_set_callup_input takes no target and writes into the field
  // recorded here.
  Run([&] { nav->p_SetKeyinObject(samba->id, field->id); });
  const std::string secret(40, 's');
  const std::string out = Run([&] {
    nav->p_Display_Keyin(secret.c_str(), 40, 1);
    nav->p_set_callup_input(secret.c_str(), 40);
  });
  EXPECT_EQ(std::string(field->part.text), secret.substr(0, 32));
  EXPECT_EQ(field->part.cursor, 32);
  // Three letters in a row are searched for, since printed names such as SambaPassword contain
  // two.
  EXPECT_EQ(out.find("sss"), std::string::npos) << out;
  // The stars show the full 40 characters given, although the field keeps 32.
  EXPECT_NE(out.find("p_restore_callup_input(" + std::string(40, '*') + " 40)\n"), std::string::npos) << out;
  // A negative size affects only the cursor, which becomes 0; the text is still written whole.
  Run([&] { nav->p_set_callup_input("ab", -3); });
  EXPECT_STREQ(field->part.text, "ab");
  EXPECT_EQ(field->part.cursor, 0);
}

TEST_F(Keyboard, TheHostNameGoesIntoTheFirstHostInput) {
  RMstatus s = RM_ERROR;
  const std::string out = Run([&] { s = nav->p_read_hostname(hostPopup->id, "livingroom"); });
  EXPECT_EQ(s, RM_OK);
  // String 0 is the label, so 1 and 2 are the two inputs of the same name, and only the first is
  // filled.
  EXPECT_STREQ(hostPopup->strings[1]->part.text, "livingroom");
  EXPECT_STREQ(hostPopup->strings[2]->part.text, "");
  EXPECT_EQ(out, "p_read_hostname(livingroom) (Selected Popup=" + std::to_string(hostPopup->id) + " HostPopup)\n");
  // This popup has no hostInput string, so the call is refused.
  Run([&] { s = nav->p_read_hostname(samba->id, "x"); });
  EXPECT_EQ(s, RM_ERROR);
}

TEST_F(Keyboard, TheTypedTextIsDrawnOnTheShownKeyboard) {
  Run([&] { nav->p_DisplayPopup_transp(big->id, 1); });
  // Started after the popup is shown, so that its own drawing is not counted.
  StartTrace();
  Run([&] { nav->p_Display_Keyin("HELLO", 5, 1); });
  const auto calls = Calls();
  EXPECT_EQ(Count(calls, "gfxReplacePopupString"), 1);
  // Only the input string is drawn again (its area repainted from the popup).
  EXPECT_EQ(Count(calls, "p_gfxDrawPopupWithBitmaps_transp"), 0);
}

}  // namespace
