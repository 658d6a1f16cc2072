// Popups over pages and over each other, timed and scheduled popups, the
// WMV-HD placement, popup labels and buttons, the general list, the
// list-popup return, get_field, and the file information beside a file list
// with the scroll of a long name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gui/gui_parser.h"
#include "nav_focus_doc.h"
#include "sim/sim_core.h"

using namespace guitest;

namespace {

// The drawing calls made between its construction and Calls().
class Trace {
 public:
  // An older trace at this path is deleted before tracing starts, so a second Trace in the same
  // test does not read the first one's calls.
  explicit Trace(const DeviceTree& tree) : path_(tree.Host("/tmp/trace.jsonl")) {
    std::filesystem::create_directories(tree.Host("/tmp"));
    std::remove(path_.c_str());
    sim_trace_open(path_.c_str());
  }
  // Runs also when a failed ASSERT leaves the test early, so the tracing does not go on into the
  // next test.
  ~Trace() { sim_trace_open(nullptr); }
  // Closes the trace before reading, so the file is complete; calls made after the first Lines()
  // are no longer recorded, and a second call reads the same file again. Picture loads are left
  // out because the tests check for an empty list and for the first entry, which should be about
  // drawing.
  std::vector<std::string> Lines() {
    sim_trace_open(nullptr);
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
      if (line.find("gfxLoadPicture") == std::string::npos) out.push_back(line);
    }
    return out;
  }
  // The text of the last gfxReplaceString, or "" when none.
  std::string LastReplacedText() {
    // Overwritten by each match, so the last one in the file is what remains.
    std::string text;
    for (const std::string& line : Lines()) {
      if (line.find("\"gfxReplaceString\"") == std::string::npos) continue;
      // The marker "text":" is eight characters long, hence at + 8 for the start of the value,
      // which runs up to the next quote: "text":"2.0 KB" gives 2.0 KB.
      const auto at = line.find("\"text\":\"");
      text = line.substr(at + 8, line.find('"', at + 8) - at - 8);
    }
    return text;
  }

 private:
  std::string path_;
};

// Finds popups and strings by their names in the description, so the tests do not depend on table
// positions, and reads the dismissals out of the messages the test host collected.
class Popups : public FocusTest {
 protected:
  // Empty table entries are skipped. An unknown name is recorded as a failure but does not stop
  // the test: the caller still gets null and has to check it before use where the name may be
  // absent.
  guiPopupType* PopupNamed(const char* name) {
    for (RMuint16 i = 0; i < nav->PopupCount(); ++i) {
      guiPopupType* p = nav->PopupAt(i);
      if (p && std::strcmp(p->name, name) == 0) return p;
    }
    ADD_FAILURE() << name;
    return nullptr;
  }
  // An unknown name gives 0 with no failure recorded, which is also the index of the first popup.
  // Pair it with PopupNamed, as the label test does, to notice a wrong name.
  RMuint16 PopupIndex(const char* name) {
    for (RMuint16 i = 0; i < nav->PopupCount(); ++i) {
      const guiPopupType* p = nav->PopupAt(i);
      if (p && std::strcmp(p->name, name) == 0) return i;
    }
    return 0;
  }
  // With an unknown popup the loop does not run, and two failures are recorded: one for the popup
  // by PopupNamed, one for the string here.
  guiStringType* StringOf(const char* popup, const char* name) {
    guiPopupType* p = PopupNamed(popup);
    for (RMuint16 s = 0; p && s < p->nbStrings; ++s) {
      if (std::strcmp(p->strings[s]->name, name) == 0) return p->strings[s];
    }
    ADD_FAILURE() << name;
    return nullptr;
  }
  // Returns the words of the 625 messages, which carry the ids of the dismissed popups, in the
  // order they came. All messages are cleared, not just these, so each call reports what happened
  // since the one before.
  std::vector<RMuint32> Dismissed() {
    std::vector<RMuint32> out;
    for (const auto& m : host.messages) {
      if (m.message == 625) out.push_back(m.word);
    }
    host.messages.clear();
    return out;
  }
};

// Whatever holds the focus when A opens, the saved focus has to be B1, the button on the page, and
// not the object underneath. Otherwise closing A would give the focus to something that is already
// gone.
TEST_F(Popups, APopupOverAnotherClosesItFirstAndTheFocusComesBackToThePage) {
  StartFocus();
  nav->DisplayPage(0);
  const RMuint32 b1 = Id("B1"), a = Id("Ask"), b = Id("Other");
  struct Case {
    const char* name;
    std::function<void()> underneath;  // what holds the focus before A
  };
  // An ASSERT in one of these lambdas returns from the lambda alone; the loop below then goes on
  // with that case.
  const std::vector<Case> cases = {
      {"popup", [&] { ASSERT_EQ(nav->p_DisplayPopup_transp(b, 1), RM_OK); }},
      {"slider", [&] { ASSERT_EQ(nav->DisplaySlider(256, 3), RM_OK); }},
      {"message box", [&] { ASSERT_EQ(nav->DisplayMessageBox(Id("Msg"), "c", "t", 0, 0), RM_OK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.underneath();
    // Read before A opens, since A then becomes the current object.
    const RMuint32 under = nav->m_currentObject;
    // Called for its clearing: dismissals from opening the object underneath must not count for A.
    Dismissed();
    // Starts after the object underneath was drawn, so the first recorded call is one that opening
    // A caused.
    Trace trace(tree);
    ASSERT_EQ(nav->p_DisplayPopup_transp(a, 1), RM_OK);
    const auto lines = trace.Lines();
    EXPECT_EQ(nav->m_currentObject, a);
    EXPECT_EQ(nav->SavedFocus(), b1);
    // Other and the message box are both popups and reach this block; an object of another band
    // has no popup dismissal to check.
    if (GuiIdBand(under) == GUI_ID_POPUP) {
      // B's dismissal came before A was drawn.
      EXPECT_EQ(Dismissed(), std::vector<RMuint32>({under}));
      // An ASSERT, because lines[0] is read next. Two calls are the least possible: the hiding of
      // the old popup and something drawn for A.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NE(lines[0].find("gfxHidePopup"), std::string::npos) << lines[0];
      // Both popups are checked in each pass, whichever was underneath: no button may keep its
      // highlighted state after its popup has closed.
      for (auto* p : {PopupNamed("Other"), PopupNamed("Msg")})
        for (RMuint16 k = 0; k < p->nbButtons; ++k) EXPECT_EQ(p->buttons[k]->part.state, GUI_STATE_NORMAL);
    }
    // The second argument 0 hides. The focus goes back to B1, and the saved focus and the popup
    // object return to 0, so the next case starts from the same state. A's dismissal is the single
    // one left, as the earlier one was already taken out above.
    ASSERT_EQ(nav->p_DisplayPopup_transp(a, 0), RM_OK);
    EXPECT_EQ(nav->m_currentObject, b1);
    EXPECT_EQ(nav->SavedFocus(), 0u);
    EXPECT_EQ(nav->PopupObject(), 0u);
    EXPECT_EQ(Dismissed(), std::vector<RMuint32>({a}));
  }
}

TEST_F(Popups, HidingWithoutAPopupIsRefusedAndDrawsNothing) {
  StartFocus();
  nav->DisplayPage(0);
  // Opened after the page was drawn, so the list stays empty unless the refused call itself draws.
  Trace trace(tree);
  EXPECT_EQ(nav->p_DisplayPopup_transp(Id("Ask"), 0), RM_ERROR);
  EXPECT_TRUE(trace.Lines().empty());
  EXPECT_EQ(nav->p_DisplayPopup_transp(0x1FFFF, 1), RM_ERROR);  // unknown popup
  EXPECT_EQ(nav->m_currentObject, Id("B1"));
}

TEST_F(Popups, WmvHdModePlacesEveryPopupAtItsFixedPlace) {
  StartFocus();
  nav->DisplayPage(0);
  // Switched on after the page is shown; from here the popup's own position in the description
  // must not be used.
  nav->m_wmvhdMode = 1;
  Trace trace(tree);
  ASSERT_EQ(nav->p_DisplayPopup_transp(Id("Other"), 1), RM_OK);
  // Without this flag the loop would pass when no popup was drawn at all.
  bool seen = false;
  for (const std::string& line : trace.Lines()) {
    if (line.find("p_gfxDrawPopupWithBitmaps_transp") == std::string::npos) continue;
    seen = true;
    EXPECT_NE(line.find("\"x\":428,\"y\":300"), std::string::npos) << line;
  }
  EXPECT_TRUE(seen);
}

TEST_F(Popups, TimedPopupsGoAwayOrComeBackLater) {
  StartFocus();
  nav->DisplayPage(0);
  const RMuint32 other = Id("Other"), media = Id("MediaInfoPopup");
  // The timed popup is the open one: it is hidden.
  ASSERT_EQ(nav->ShowMessage(other, TIMER_POPUP, 40), RM_OK);
  // Timer values count tenths of a second: 40 is four seconds, and the 30 expected further down is
  // three.
  EXPECT_EQ(host.timers[TIMER_POPUP], 40);
  // Names the popup that RemoveTimedPopup() works on. In the later steps it differs from the open
  // popup, and that difference decides between hiding it and trying again later.
  nav->SetTimedPopup(other);
  EXPECT_EQ(nav->RemoveTimedPopup(), RM_OK);
  EXPECT_EQ(nav->m_currentObject, Id("B1"));
  EXPECT_EQ(nav->TimedPopup(), 0u);
  // The first removal emptied the slot, so there is nothing left to remove.
  EXPECT_EQ(nav->RemoveTimedPopup(), RM_ERROR);
  // The media information under another popup comes back in 3 s ...
  nav->p_DisplayPopup_transp(other, 1);
  // The timed popup is now media while other is the open one, so it cannot be taken away at this
  // moment.
  nav->SetTimedPopup(media);
  // Set to 0 first, so that the 30 below can come from this call and not from an earlier one.
  host.timers[TIMER_POPUP] = 0;
  EXPECT_EQ(nav->RemoveTimedPopup(), RM_OK);
  EXPECT_EQ(host.timers[TIMER_POPUP], 30);
  // Putting the removal off leaves the open popup and its focus alone.
  EXPECT_EQ(nav->m_currentObject, other);
  // ... also under a message box ...
  nav->p_DisplayPopup_transp(other, 0);
  nav->p_DisplayPopup_transp(media, 1);
  nav->SetTimedPopup(media);
  ASSERT_EQ(nav->DisplayMessageBox(Id("Msg"), "c", "t", 0, 0), RM_OK);
  host.timers[TIMER_POPUP] = 0;
  EXPECT_EQ(nav->RemoveTimedPopup(), RM_OK);
  EXPECT_EQ(host.timers[TIMER_POPUP], 30);
  EXPECT_EQ(nav->m_currentObject, Id("Msg"));
  // ... except while winding.
  host.timers[TIMER_POPUP] = 0;
  // In the winding state the call still answers RM_OK, but the timer is not started again and
  // stays at the 0 set above.
  host.playerState = 553;
  EXPECT_EQ(nav->RemoveTimedPopup(), RM_OK);
  EXPECT_EQ(host.timers[TIMER_POPUP], 0);
  // The scheduled slot shows once.
  nav->SetScheduledPopup(media);
  EXPECT_EQ(nav->ShowScheduledPopup(), RM_OK);
  EXPECT_EQ(nav->m_currentObject, media);
  // Showing the popup used up the slot, so a second call finds none, although media is still the
  // current object.
  EXPECT_EQ(nav->ShowScheduledPopup(), RM_ERROR);
}

TEST_F(Popups, ObjectsShownByIdAndTheKeyboardCallerRestored) {
  StartFocus();
  nav->DisplayPage(0);
  // Takes the id of an object rather than a table index; an id that belongs to nothing is refused.
  EXPECT_EQ(nav->ShowObject(Id("Menu")), RM_OK);
  EXPECT_EQ(nav->ShowObject(0x2FFFF), RM_ERROR);
  nav->SetCallupObject(Id("Other"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(nav->p_restore_callup(), RM_OK);
  // The printed name is p_restart_callup(), not the name of the method called, so the check has to
  // use that text.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("p_restart_callup()"), std::string::npos);
  EXPECT_EQ(nav->m_currentObject, Id("Other"));
}

TEST_F(Popups, LabelsAndButtonTextsLongerThanTheirFirstTextAreKeptWhole) {
  StartFocus();
  // p_SetPopupButtonName takes the popup's table index, while p_SetPopupVisible and
  // p_SetPopupLabel11 below take its id. Mixing the two addresses another popup or none.
  const RMuint16 gen = PopupIndex("GenListPopup");
  guiPopupType* genPopup = PopupNamed("GenListPopup");
  ASSERT_NE(genPopup, nullptr);
  const std::string longText(300, 'x');
  // 300 characters are far more than the button's first text, so the stored text has to grow with
  // the new one instead of being cut to the old length.
  ASSERT_EQ(nav->p_SetPopupButtonName(gen, 0, longText.c_str()), RM_OK);
  EXPECT_EQ(std::string(genPopup->buttons[0]->part.text), longText);
  // A null name is accepted and hides the button.
  EXPECT_EQ(nav->p_SetPopupButtonName(gen, 0, nullptr), RM_OK);
  EXPECT_EQ(genPopup->buttons[0]->part.visible, 0);
  // Button 40 is past the buttons of this popup, so the call is refused.
  EXPECT_EQ(nav->p_SetPopupButtonName(gen, 40, "x"), RM_ERROR);
  // A string with maxLength keeps to it; a plain one takes the whole text.
  EXPECT_EQ(nav->p_SetPopupVisible(Id("Ask"), "Wide", "abcdefgh", 1), RM_OK);
  // Wide holds at most five characters: "abcdefgh" becomes "abcde", with no dots to mark the cut.
  EXPECT_STREQ(StringOf("Ask", "Wide")->part.text, "abcde");
  EXPECT_EQ(nav->p_SetPopupLabel11(Id("Ask"), "Short", "a long label text", 0, 10), RM_OK);
  // With a limit of 10 the text becomes nine characters: the first seven, "a long " with its
  // space, and two dots.
  EXPECT_STREQ(StringOf("Ask", "Short")->part.text, "a long ..");
  // A limit of 0 means no limit, so all 300 characters stay.
  EXPECT_EQ(nav->p_SetPopupLabel11(Id("Ask"), "Holder", longText.c_str(), 0, 0), RM_OK);
  EXPECT_EQ(std::string(StringOf("Ask", "Holder")->part.text), longText);
  testing::internal::CaptureStdout();
  // The id belongs to no popup. The printed text names the lookup that failed, so both the answer
  // and the message are checked.
  EXPECT_EQ(nav->p_ResetPopupButton(0x1FFFF), RM_ERROR);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("p_ResetPopupButton() GetObjectIndex() error"),
            std::string::npos);
}

TEST_F(Popups, PlaceholderTextsOfFiveOrMoreMAreEmptied) {
  StartFocus();
  ASSERT_EQ(nav->p_CleanPopup_default_value(Id("Ask")), RM_OK);
  EXPECT_STREQ(StringOf("Ask", "Holder")->part.text, "");
  // Four M are one short of the five that mark a placeholder, so this text is kept as if it were a
  // real one.
  EXPECT_STREQ(StringOf("Ask", "Short")->part.text, "MMMM");
  ASSERT_EQ(nav->p_CleanPopupLabel(Id("Ask")), RM_OK);
  // p_CleanPopupLabel does not look at what the text is, so the four M that survived the first
  // call go now.
  EXPECT_STREQ(StringOf("Ask", "Short")->part.text, "");
}

RMuint32 g_activated = 0;
// Stands in for the list's activation and counts its calls in a variable outside the test, as a
// plain function has no state of its own.
RMstatus CountActivation(const char*) {
  ++g_activated;
  return RM_OK;
}

// Thirteen items at six a page make three pages, numbered 0 to 2, with 6, 6 and 1 items. The steps
// depend on each other: the paging, the row checks and the filling up to the limit all go on from
// the state before.
TEST_F(Popups, TheGeneralListPagesSixItemsAndLinksItsButtons) {
  StartFocus();
  nav->DisplayPage(0);
  // The second argument is shown in brackets after the name, giving "Share(Guest)".
  ASSERT_EQ(nav->p_HandleGenList_add("Share", "Guest"), RM_OK);
  ASSERT_EQ(nav->p_HandleGenList_add("abcdefghijklmnopqrstuvwxyz0123", nullptr), RM_OK);  // 30 characters
  for (int i = 2; i < 13; ++i) ASSERT_EQ(nav->p_HandleGenList_add(("item" + std::to_string(i)).c_str(), ""), RM_OK);
  ASSERT_EQ(nav->p_ShowGenList_popup("A title longer than twenty-five"), RM_OK);
  guiPopupType* gen = PopupNamed("GenListPopup");
  EXPECT_STREQ(gen->buttons[0]->part.text, "Share(Guest)");
  // A name of 30 characters is cut to 22 and three dots are added, so 25 are shown. The title
  // below is cut at 25 as well, but without dots.
  EXPECT_STREQ(gen->buttons[1]->part.text, "abcdefghijklmnopqrstuv...");
  EXPECT_STREQ(gen->strings[0]->part.text, "A title longer than twent");  // 25 characters
  // The host is told of the popup's id and 1 for shown; the exit at the end reports 0 in the same
  // place.
  EXPECT_EQ(host.popups.back(), std::make_pair(gen->id, RMuint8(1)));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gen->buttons[i]->part.visible, 1);
  ASSERT_EQ(nav->p_ShowGenList_popup_DOWN(), RM_OK);
  ASSERT_EQ(nav->p_ShowGenList_popup_DOWN(), RM_OK);
  // Two steps reach page 2. The third finds no further page and still answers RM_OK, so a caller
  // cannot tell the end of the list from the answer.
  ASSERT_EQ(nav->p_ShowGenList_popup_DOWN(), RM_OK);  // the last page stays
  EXPECT_EQ(nav->GenList().current_page, 2);
  EXPECT_EQ(gen->buttons[0]->part.visible, 1);
  // Page 2 starts at item 12, the last of the thirteen, so the other five rows are hidden.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(gen->buttons[i]->part.visible, 0) << i;
  // The key links have to skip the hidden rows. With one row shown, down from it leads to G8, and
  // up from each of the buttons 6 to 8 leads to G0.
  EXPECT_STREQ(gen->buttons[0]->keydown, "G8");
  for (int i = 6; i < 9; ++i) EXPECT_STREQ(gen->buttons[i]->keyup, "G0") << i;
  // Rows come from the description: only shown rows of items activate.
  nav->GenList().activate = CountActivation;
  // Row 0 of page 2 holds the last item, so the activation runs once.
  EXPECT_EQ(nav->p_ShowGenList_popup_run_ACT_func(0), RM_OK);
  EXPECT_EQ(g_activated, 1u);
  // Rows 1 and 5 are hidden on this page, 6 is the first number past the six rows, and -1 and 1000
  // are far outside. Each is refused and the count below stays at 1.
  for (RMint32 row : {1, 5, 6, -1, 1000}) EXPECT_EQ(nav->p_ShowGenList_popup_run_ACT_func(row), RM_ERROR) << row;
  EXPECT_EQ(g_activated, 1u);
  // Four steps up from page 2 are two more than needed; the page stops at 0 and does not go below
  // it.
  for (int i = 0; i < 4; ++i) nav->p_ShowGenList_popup_UP();
  EXPECT_EQ(nav->GenList().current_page, 0);
  // Adds 37 items to the thirteen, which fills the list to its limit of 50.
  for (int i = 13; i < 50; ++i) nav->p_HandleGenList_add("more", nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(nav->p_HandleGenList_add("51st", nullptr), RM_ERROR);
  // A null name is refused as well; the output of both refused calls is captured together.
  EXPECT_EQ(nav->p_HandleGenList_add(nullptr, nullptr), RM_ERROR);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("p_HandleGenList_add() (out of General_list)"), std::string::npos);
  // Without an exit function the exit hides the current popup.
  host.popups.clear();
  nav->p_ShowGenList_popup_exit();
  // The record was cleared just before, so this single entry comes from the exit. Its second part
  // 0 means hidden.
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0].second, 0);
}

TEST_F(Popups, TheGeneralListFillsFromAFileIn79CharacterPieces) {
  StartFocus();
  // The 100 y make two pieces, of 79 and 21 characters, and the 79 z fill one piece exactly
  // without an empty one after it. With "first" and "last" that gives five items.
  tree.Write("/tmp/list.txt", "first\n" + std::string(100, 'y') + "\n" + std::string(79, 'z') + "\nlast\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->p_HandleGenList_add_from_file_no_meta("/tmp/list.txt"), RM_OK);
  // The missing file is refused, and the printed message names p_HandleGenList_add_from_file()
  // without the ending of the method called here.
  EXPECT_EQ(nav->p_HandleGenList_add_from_file_no_meta("/tmp/none.txt"), RM_ERROR);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("p_HandleGenList_add_from_file() open (/tmp/none.txt) error"), std::string::npos);
  ASSERT_EQ(nav->p_HandleGenList_add_from_file_no_meta("/tmp/list.txt"), RM_OK);
  const General_list& g = nav->GenList();
  // Five and not ten: the items of the first reading are gone, so a file replaces the list instead
  // of adding to it.
  ASSERT_EQ(g.next_avail, 5);
  EXPECT_EQ(std::string(g.names[1]), std::string(79, 'y'));
  EXPECT_EQ(std::string(g.names[2]), std::string(21, 'y'));
  EXPECT_EQ(std::string(g.names[3]), std::string(79, 'z'));
  EXPECT_STREQ(g.names[4], "last");
}

TEST_F(Popups, AListPopupChoiceIsWrittenBackOnlyForOfferedRows) {
  StartFocus();
  // Seven rows as the caller holds them: three scan lines, then empty ones.
  const char rows[7][64] = {"0 HomeNet WEP OPEN 80", "1 Office AES WPA2PSK 55", "2 Cafe NONE OPEN 9"};
  {
    // The name of the return field lives in this block alone. The choices below still have to find
    // "Wide", so the navigation must keep its own copy and not this pointer.
    std::string field = "Wide";  // the caller's text goes away before the return
    testing::internal::CaptureStdout();
    // The rows are passed as the address of the first and the distance between two, here 64 bytes,
    // with 3 as the number offered.
    ASSERT_EQ(nav->p_ListPopupSet(Id("Ask"), field.c_str(), 3, rows[0], sizeof rows[0], "Networks",
                                  Id("ListPopup")),
              RM_OK);
    testing::internal::GetCapturedStdout();
    // Overwrites the name before it is destroyed, so a kept pointer would read question marks
    // instead of the right text by luck.
    field.assign(200, '?');
  }
  // Each row fills two strings: L1, L3 and L5 take the name, L2, L4 and L6 the signal with the
  // security. "1 Office AES WPA2PSK 55" therefore shows "55 % WPA2" in L4.
  EXPECT_STREQ(StringOf("ListPopup", "L1")->part.text, "HomeNet");
  EXPECT_STREQ(StringOf("ListPopup", "L2")->part.text, "80 % WEP");
  EXPECT_STREQ(StringOf("ListPopup", "L4")->part.text, "55 % WPA2");
  // NONE adds no security text, so just the signal and the percent sign are shown.
  EXPECT_STREQ(StringOf("ListPopup", "L6")->part.text, "9  %");
  // L7 would be the name of a fourth row, but three are offered, so it is hidden.
  EXPECT_EQ(StringOf("ListPopup", "L7")->part.visible, 0);
  struct Case {
    const char* chosen;
    const char* written;  // the caller's "Wide" afterwards
    const char* printed;
  };
  // The order matters, since each case starts from the text the last one left. "Office" is cut to
  // "Offic" by Wide's five characters; 9999 chooses nothing, -1 and 3 lie outside rows 0 to 2, and
  // all three leave "Offic" in place until row 0 writes "HomeN".
  const Case cases[] = {{"1", "Offic", nullptr},
                        {"9999", "Offic", "choose string=(NULL)"},
                        {"-1", "Offic", "error choose_item_idx=-1 unknown"},
                        {"3", "Offic", "error choose_item_idx=3 unknown"},
                        {"0", "HomeN", nullptr}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    // The answer is the calling popup in each case, refused choices included, so the way back does
    // not depend on a valid choice.
    EXPECT_EQ(nav->p_ListPopupReturn(c.chosen), Id("Ask")) << c.chosen;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(StringOf("Ask", "Wide")->part.text, c.written) << c.chosen;
    if (c.printed) {
      EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
  }
  // A count past the popup's strings: the rows that have no name string.
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->p_ListPopupSet(Id("Ask"), "Wide", 12, rows[0], sizeof rows[0], "t", Id("ListPopup")), RM_OK);
  // Row 9 is below the offered count of 12 and is refused all the same, and Wide keeps the "HomeN"
  // of the last valid choice.
  EXPECT_EQ(nav->p_ListPopupReturn("9"), Id("Ask"));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("error choose_item_idx=9 unknown"), std::string::npos);
  EXPECT_STREQ(StringOf("Ask", "Wide")->part.text, "HomeN");
}

TEST_F(Popups, ScanSecurityTextsConvertToTheirShownTextPromptAndKind) {
  StartFocus();
  // Codes 0080 and 0081 hold the two prompts. One line ends with a carriage return and the other
  // does not; neither ending may show up in the prompt.
  tree.Write("/etc/kelvaro_locale/message.def",
             std::string(kMessages) + "0080 Enter the WEP key\r\n0081 Enter the WPA key\n");
  struct Case {
    const char* text;
    std::size_t capacity;
    const char* shown;
    const char* prompt;
    RMuint32 kind;
  };
  // The scan text has to match as a whole: lower case, a doubled space or a further word such as
  // the signal all give "None" with an empty prompt. A line end after the text is the one addition
  // that is accepted.
  const Case cases[] = {
      {"WEP OPEN", 64, "WEP64/WEP128", "Enter the WEP key", GUI_WSEC_WEP},
      {"AES WPAPSK", 64, "WPA(aes)", "Enter the WPA key", GUI_WSEC_WPA_AES},
      {"TKIP WPAPSK", 64, "WPA(tkip)", "Enter the WPA key", GUI_WSEC_WPA_TKIP},
      {"AES WPA2PSK", 64, "WPA2(aes)", "Enter the WPA key", GUI_WSEC_WPA2_AES},
      {"TKIP WPA2PSK", 64, "WPA2(tkip)", "Enter the WPA key", GUI_WSEC_WPA2_TKIP},
      {"TKIP WPA2PSK\r\n", 64, "WPA2(tkip)", "Enter the WPA key", GUI_WSEC_WPA2_TKIP},  // a scan line's end
      {"NONE OPEN", 64, "None", "", GUI_WSEC_NONE},
      {"wep open", 64, "None", "", GUI_WSEC_NONE},
      {"WEP  OPEN", 64, "None", "", GUI_WSEC_NONE},
      {"WEP OPEN 80", 64, "None", "", GUI_WSEC_NONE},
      {"", 64, "None", "", GUI_WSEC_NONE},
      // The shown text is longer than the scan text: kept inside the buffer.
      {"WEP OPEN", 9, "WEP64/WE", "Enter the WEP key", GUI_WSEC_WEP},
  };
  for (const Case& c : cases) {
    char text[64];
    // The filling lets the check below notice a write behind the capacity, even though the array
    // itself is larger.
    std::memset(text, 'x', sizeof text);
    // "WEP OPEN" has eight characters and fits a capacity of 9 exactly, with its terminator. The
    // longer "WEP64/WEP128" is then cut to the eight of "WEP64/WE".
    std::snprintf(text, c.capacity, "%s", c.text);
    // An old text in the buffer shows that "None" really empties the prompt instead of leaving it
    // untouched.
    char prompt[64] = "stale";
    EXPECT_EQ(nav->security_string_convert(text, c.capacity, prompt, sizeof prompt), c.kind) << c.text;
    EXPECT_STREQ(text, c.shown) << c.text;
    EXPECT_STREQ(prompt, c.prompt) << c.text;
    // The kind is also kept in the navigation, where later steps can ask for it; "None" resets it.
    EXPECT_EQ(nav->WirelessSecurityKind(), c.kind) << c.text;
    if (c.capacity < sizeof text) {
      EXPECT_EQ(text[c.capacity], 'x') << "written past the buffer: " << c.text;
    }
  }
  // A small prompt buffer keeps the start of the message.
  char text[16] = "AES WPAPSK", prompt[6];
  // Six bytes hold five characters and the terminator, so "Enter the WPA key" becomes "Enter".
  nav->security_string_convert(text, sizeof text, prompt, sizeof prompt);
  EXPECT_STREQ(prompt, "Enter");
}

TEST_F(Popups, ASecurityListChoiceFillsTheCallersLabelsOnlyForOfferedRows) {
  StartFocus();
  // Rows as the caller holds them: name, encryption, authentication, signal.
  char rows[7][64] = {"HomeNet WEP OPEN 80",  "Office AES WPAPSK 55", "Lab TKIP WPAPSK 40",
                      "Cafe AES WPA2PSK 70",  "Shop TKIP WPA2PSK 20", "Park NONE OPEN 9",
                      "Hall TKIP WPA2PSK"};
  testing::internal::CaptureStdout();
  // Offers 12 rows while the array has seven. The cases below show that the count alone does not
  // make a row valid.
  ASSERT_EQ(nav->p_ListPopupSet(Id("Ask"), "Wide", 12, rows[0], sizeof rows[0], "Networks", Id("ListPopup")), RM_OK);
  testing::internal::GetCapturedStdout();
  // The caller's rows go away before the choice (and hold no terminator now).
  std::memset(rows, '?', sizeof rows);
  struct Case {
    const char* chosen;
    RMstatus answer;
    const char* label1;  // afterwards ("" until the first choice)
    const char* label2;
    const char* input0;
    RMuint32 kind;
    const char* printed;
  };
  // The cases run in order, and a refused one expects what the last accepted one wrote, here
  // "Park" from row 5. The first word of a row goes to label1, the next two to label2, and input0
  // gets the converted text, so row 1 gives "Office", "AES WPAPSK" and "WPA(aes)". 9999 answers
  // RM_OK but fills nothing.
  const Case cases[] = {
      {"9999", RM_OK, "", "", "", GUI_WSEC_NONE, "p_ListPopupReturnSecurity() choose string=(NULL)"},
      {"0", RM_OK, "HomeNet", "WEP OPEN", "WEP64/WEP128", GUI_WSEC_WEP, "choose string=(HomeNet WEP OPEN 80)"},
      {"1", RM_OK, "Office", "AES WPAPSK", "WPA(aes)", GUI_WSEC_WPA_AES, nullptr},
      {"2", RM_OK, "Lab", "TKIP WPAPSK", "WPA(tkip)", GUI_WSEC_WPA_TKIP, nullptr},
      {"3", RM_OK, "Cafe", "AES WPA2PSK", "WPA2(aes)", GUI_WSEC_WPA2_AES, nullptr},
      {"4", RM_OK, "Shop", "TKIP WPA2PSK", "WPA2(tkip)", GUI_WSEC_WPA2_TKIP, nullptr},
      {"6", RM_OK, "Hall", "TKIP WPA2PSK", "WPA2(tkip)", GUI_WSEC_WPA2_TKIP, nullptr},  // no signal word
      {"5", RM_OK, "Park", "NONE OPEN", "None", GUI_WSEC_NONE, nullptr},
      // Out of range: nothing changes.
      {"-1", RM_ERROR, "Park", "NONE OPEN", "None", GUI_WSEC_NONE, "error choose_item_idx=-1 unknown"},
      // Offered (below the count of 12) but past the seven rows held.
      {"7", RM_ERROR, "Park", "NONE OPEN", "None", GUI_WSEC_NONE, "error choose_item_idx=7 unknown"},
      {"11", RM_ERROR, "Park", "NONE OPEN", "None", GUI_WSEC_NONE, "error choose_item_idx=11 unknown"},
      {"12", RM_ERROR, "Park", "NONE OPEN", "None", GUI_WSEC_NONE, "error choose_item_idx=12 unknown"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    // The popup to fill is given by the call and is not the one named to p_ListPopupSet, so the
    // two can differ, as they do here.
    EXPECT_EQ(nav->p_ListPopupReturnSecurity(c.chosen, Id("Security")), c.answer) << c.chosen;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(StringOf("Security", "label1")->part.text, c.label1) << c.chosen;
    EXPECT_STREQ(StringOf("Security", "label2")->part.text, c.label2) << c.chosen;
    EXPECT_STREQ(StringOf("Security", "input0")->part.text, c.input0) << c.chosen;
    EXPECT_EQ(nav->WirelessSecurityKind(), c.kind) << c.chosen;
    // Printed for refused choices too, and it shows that the field name from p_ListPopupSet was
    // kept.
    EXPECT_NE(printed.find("return_field_name=Wide"), std::string::npos) << printed;
    if (c.printed) {
      EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
  }
  // A caller that is not a popup gets nothing; the rows stay as they were.
  testing::internal::CaptureStdout();
  // AskOk exists but is no popup, so this otherwise valid row is refused.
  EXPECT_EQ(nav->p_ListPopupReturnSecurity("0", Id("AskOk")), RM_ERROR);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(StringOf("Security", "label1")->part.text, "Park");
  // Fewer rows offered than held: a held row past the count is refused.
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->p_ListPopupSet(Id("Ask"), "Wide", 2, rows[0], sizeof rows[0], "t", Id("ListPopup")), RM_OK);
  // Row 2 was accepted while 12 rows were offered; with a count of 2 the valid rows are 0 and 1.
  EXPECT_EQ(nav->p_ListPopupReturnSecurity("2", Id("Security")), RM_ERROR);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(StringOf("Security", "label1")->part.text, "Park");
}

TEST(GetField, FieldsOfATextSplitAtSpaces) {
  struct Case {
    int first, last;
    const char* text;
    std::size_t capacity;
    const char* out;
  };
  // Fields count from 0 and the last one is included: 1 to 2 of "a bb ccc dddd" is "bb ccc". Two
  // spaces enclose an empty field, so field 1 of "a  b" is empty. A range past the end or running
  // backwards gives an empty text, and a capacity of 5 keeps four characters, "bb c".
  const Case cases[] = {{1, 2, "a bb ccc dddd", 64, "bb ccc"}, {0, 0, "word", 64, "word"},
                        {3, 3, "a b", 64, ""},                 {1, 1, "a  b", 64, ""},
                        {3, 3, "a bb ccc dddd", 64, "dddd"},   {1, 3, "a bb ccc dddd", 5, "bb c"},
                        {0, 0, "", 64, ""},                    {2, 1, "a b c", 64, ""}};
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    char out[64];
    // Filled so that an empty result has to be written by get_field and cannot be a zero that was
    // there before.
    std::memset(out, 'Q', sizeof out);
    get_field(c.first, c.last, c.text, out, c.capacity);
    EXPECT_STREQ(out, c.out) << c.text << " " << c.first << "-" << c.last;
  }
  testing::internal::GetCapturedStdout();
}

// Adds file lists to the popup helpers: entries are written straight into the pool, and the page
// is then shown over them.
class FileInfo : public Popups {
 protected:
  // Sizes and durations grow with the position, 2048 bytes and one hour for the first entry and
  // twice that for the second, so a shown value tells which entry it came from. The pool is filled
  // before the page is displayed, as the page lists what it finds there.
  void ShowNames(const std::vector<std::string>& names) {
    FillPool(RMuint32(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
      typeIsoFile& e = nav->IsoPool()[i];
      e.isDir = 0;
      std::snprintf(e.name, sizeof e.name, "%s", names[i].c_str());
      std::snprintf(e.uri, sizeof e.uri, "http://198.18.0.1/%zu.mkv", i);
      e.size = 2048 * (i + 1);
      e.duration = RMuint32(3600 * (i + 1));
    }
    // A failing ASSERT returns from this helper alone; the test that called it goes on.
    ASSERT_EQ(nav->DisplayPage(PageIndex("LocalFileListPage")), RM_OK);
  }
};

TEST_F(FileInfo, TheFirstEntryOfANameGivesTheAttributesAndTheGoUpRowRefuses) {
  StartFocus();
  host.playerMode = 307;
  ShowNames({"dup", "dup", "other"});
  // Nothing was selected yet, so the selection is still on the go-up row, which has no file behind
  // it.
  EXPECT_EQ(nav->SetFileAttribute(301), RM_ERROR);  // the go-up row
  // The first step reaches the first "dup", the second step the other one.
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  nav->SelectNextListItem(0, GUI_DIR_DOWN);  // the second "dup"
  {
    Trace trace(tree);
    EXPECT_EQ(nav->SetFileAttribute(301), RM_OK);
    // The entry is looked up by name, so the first match wins: its 2048 bytes are shown, not the
    // 4096 of the selected one.
    EXPECT_EQ(trace.LastReplacedText(), "2.0 KB");  // the first "dup"
  }
  {
    Trace trace(tree);
    EXPECT_EQ(nav->SetFileAttribute(300), RM_OK);
    // The 3600 seconds of the first "dup", written as hours, minutes and seconds.
    EXPECT_EQ(trace.LastReplacedText(), "01:00:00");
  }
  EXPECT_EQ(nav->SetFileAttribute(399), RM_OK);  // no string shows it: nothing to do with a server
  host.playerMode = 300;
  // The same request is refused once the player mode is no longer the one for a server.
  EXPECT_EQ(nav->SetFileAttribute(399), RM_ERROR);
}

TEST_F(FileInfo, LongNamesScrollThreeCharactersATickUntilPlaybackStarts) {
  StartFocus();
  // 40 and 41 letters with the four of ".mkv" give 44 and 45 characters, one on each side of the
  // width that fits.
  const std::string n44 = std::string(40, 'a') + ".mkv", n45 = std::string(41, 'b') + ".mkv";
  ShowNames({n44, n45});
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  {
    Trace trace(tree);
    ASSERT_EQ(nav->SetFileAttribute(302), RM_OK);
    EXPECT_EQ(trace.LastReplacedText(), n44);
  }
  EXPECT_EQ(host.timers[TIMER_SCROLL_LIST], 0);  // 44 characters fit
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  {
    Trace trace(tree);
    ASSERT_EQ(nav->SetFileAttribute(302), RM_OK);
    // The first 44 characters are shown at once, before any tick has moved the text.
    EXPECT_EQ(trace.LastReplacedText(), n45.substr(0, 44));
  }
  // One character too many starts the scroll timer.
  ASSERT_EQ(host.timers[TIMER_SCROLL_LIST], 1);
  // The offset grows by 3 a tick. The rest of the name gets shorter than 44, with 42 characters
  // and then 39, and nothing is added to fill it up.
  const std::vector<std::string> shown = {n45.substr(3, 44), n45.substr(6, 44)};
  for (const std::string& expected : shown) {
    Trace trace(tree);
    nav->p_scroll_filename_running();
    EXPECT_EQ(trace.LastReplacedText(), expected);
    // Each tick sets the timer again, so the scroll lasts as long as this method keeps asking for
    // the next one.
    EXPECT_EQ(host.timers[TIMER_SCROLL_LIST], 1);
  }
  // The offset starts over once it reaches the length.
  for (int i = 0; i < 12; ++i) nav->p_scroll_filename_running();
  {
    // Two ticks and twelve more have moved the offset to 42. The next one reaches 45, the length
    // of the name, and so shows it from the start again.
    Trace trace(tree);
    nav->p_scroll_filename_running();
    EXPECT_EQ(trace.LastReplacedText(), n45.substr(0, 44));
  }
  host.playerState = 549;  // PLAY
  {
    Trace trace(tree);
    nav->p_scroll_filename_running();
    // The empty text means that no string was replaced: the tick in the play state draws no name.
    EXPECT_EQ(trace.LastReplacedText(), "");
  }
  EXPECT_EQ(host.timers[TIMER_SCROLL_LIST], 0);
  // Leaving the play state does not bring the scroll back, because the timer was not set again.
  host.playerState = 548;
  nav->p_scroll_filename_running();
  EXPECT_EQ(host.timers[TIMER_SCROLL_LIST], 0);  // stopped for good
}

}  // namespace

namespace {

TEST_F(Popups, UnderThePreviewOnlyTheTextsOfStringsAreBroughtUpToDate) {
  StartFocus();
  nav->DisplayPage(0);
  // The media popup (960-1000 x 430-460) meets the preview area but not the
  // string at 900-1000 x 320-340, which lies inside that area.
  for (RMuint8 previews : {RMuint8(0), RMuint8(1)}) {
    SCOPED_TRACE(int(previews));
    p_preview_media = previews;
    ASSERT_EQ(nav->p_DisplayPopup_transp(Id("MediaInfoPopup"), 1), RM_OK);
    // Cleared once the popup is open, so the count below covers its closing alone.
    host.commands.clear();
    Trace trace(tree);
    ASSERT_EQ(nav->p_DisplayPopup_transp(Id("MediaInfoPopup"), 0), RM_OK);
    unsigned updates = 0;
    for (const auto& c : host.commands) updates += c.commandId == 300 ? 1 : 0;
    // With previews on, the one string inside the preview area is updated by a single 300 command.
    // With previews off it is not touched, as the popup did not cover it.
    EXPECT_EQ(updates, previews ? 1u : 0u);
    // Holds in both passes: redrawing the string as a whole is not allowed in either.
    for (const std::string& line : trace.Lines()) EXPECT_EQ(line.find("\"gfxDrawString\""), std::string::npos) << line;
  }
  // This variable is shared by all tests in the program, so it is put back to off.
  p_preview_media = 0;
}

}  // namespace

namespace {

// One call of the preview hook. The comparison lets a whole list of calls be checked with a single
// EXPECT_EQ.
struct PreviewCall {
  RMuint8 upnp;
  RMuint32 index;
  bool operator==(const PreviewCall& o) const { return upnp == o.upnp && index == o.index; }
};
std::vector<PreviewCall> g_previews;
// Ignores the context pointer, which is registered as null, and keeps the calls in order.
void RecordPreview(void*, RMuint8 upnp, RMuint32 index) { g_previews.push_back({upnp, index}); }

TEST_F(FileInfo, ThePreviewFollowsTheSelectionWhilePreviewsAreOn) {
  StartFocus();
  host.playerMode = 307;
  host.mainSelectType = 161;
  ShowNames({"a", "b"});
  // Entry 0 turns into a folder and entry 1 gets album art, so the two rows take different ways
  // through the preview choice.
  nav->IsoPool()[0].isDir = 1;
  std::snprintf(nav->IsoPool()[1].albumArtUri, sizeof nav->IsoPool()[1].albumArtUri, "http://198.18.0.1/b.jpg");
  // Set before the page is shown again, because the pool was changed by hand after the first
  // display.
  nav->listChanged = 1;
  nav->DisplayPage(PageIndex("LocalFileListPage"));
  nav->SetPreviewShowHook(RecordPreview, nullptr);
  // Calls from before this point are dropped, so the list starts with the selection steps below.
  g_previews.clear();
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  nav->SetFileAttribute(301);  // previews off: nothing
  p_preview_media = 1;
  nav->SetFileAttribute(301);  // a server folder
  nav->SelectNextListItem(0, GUI_DIR_DOWN);
  nav->SetFileAttribute(301);  // a server file with album art
  // The same file without its album art now has to give a different call.
  nav->IsoPool()[1].albumArtUri[0] = '\0';
  nav->SetFileAttribute(301);  // without
  host.playerMode = 300;
  nav->SetFileAttribute(301);  // a local video
  p_preview_media = 0;
  // The call made with previews off left no entry. The folder gives {1, 0}, the file with art {1,
  // 1}, the same file without art {1, 0} like the folder, and in local mode {0, 1}, although its
  // album art is still empty.
  EXPECT_EQ(g_previews, std::vector<PreviewCall>({{1, 0}, {1, 1}, {1, 0}, {0, 1}}));
}

}  // namespace
