// Focus movement as the controller drives it (arrows: GetNextObjectId then
// SelectObject): the focused object after each key, the "OnSelect" and
// "OnDeSelect" commands in the order they ran, menus with disabled items and
// item buttons, popup strings with their cursor, and the screen at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/time_scale.h"
#include "gfxlib.h"
#include "gui/gui_alloc.h"
#include "nav_focus_doc.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

using namespace guitest;

namespace {

constexpr RMGuiObjectSelectDirection L = GUI_DIR_LEFT, U = GUI_DIR_UP, R = GUI_DIR_RIGHT, D = GUI_DIR_DOWN;

struct Step {
  RMGuiObjectSelectDirection key;
  const char* focused;           // name of the focused object afterwards
  std::vector<RMuint32> events;  // select 1xx, deselect 2xx
};

struct Path {
  const char* name;
  std::vector<Step> steps;
};

class Focus : public FocusTest {};

TEST_F(Focus, ScriptedPathsOverButtonsMenusAndItemButtons) {
  const std::vector<Path> paths = {
      {"buttons, stop at the last",
       {{D, "B2", {200, 101}}, {D, "B3", {201, 102}}, {D, "B3", {}}, {U, "B2", {202, 101}}, {U, "B1", {201, 100}}}},
      {"menu: disabled items skipped, the focus stays on the menu",
       {{R, "Menu", {200, 103}}, {D, "Menu", {203}}, {D, "Menu", {}}, {U, "Menu", {103}}, {L, "B1", {203, 100}}}},
      {"item button and back keeps the selected item",
       {{R, "Menu", {200, 103}}, {D, "Menu", {203}}, {R, "MB", {104}}, {L, "Menu", {204}}, {L, "B1", {100}}}},
  };
  StartFocus();
  for (const Path& path : paths) {
    ASSERT_EQ(nav->DisplayPage(0), RM_OK);
    ASSERT_EQ(nav->m_currentObject, Id("B1")) << path.name;
    Events();
    int n = 0;
    const tagRMMenuObject& menu = PageAt(0).menus[0]->part;
    EXPECT_EQ(menu.focused, 0) << path.name << ": the page draws its menu unfocused";
    for (const Step& step : path.steps) {
      Arrow(step.key);
      EXPECT_EQ(nav->m_currentObject, Id(step.focused)) << path.name << " step " << n;
      EXPECT_EQ(Events(), step.events) << path.name << " step " << n;
      // The menu is drawn focused exactly while it has the focus.
      EXPECT_EQ(menu.focused, nav->m_currentObject == Id("Menu") ? 1 : 0) << path.name << " step " << n;
      ++n;
    }
  }
  // The menu kept item 2 from the item button; every page button ends normal.
  const guiOsdPageType* page = &PageAt(0);
  EXPECT_EQ(page->menus[0]->part.selectedItem, 2);
  EXPECT_STREQ(nav->FipModText(), "Two b");
  for (int b = 0; b < page->nbButtons; ++b)
    EXPECT_EQ(page->buttons[b]->part.state, b == 0 ? GUI_STATE_SELECTED : GUI_STATE_NORMAL);
  // The final screen shows B1 focused and the menu unfocused.
  const std::string png = tree.Host("/focus_end.png");
  ASSERT_EQ(sim_screen_snapshot(png.c_str()), RM_OK);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST_F(Focus, PageButtonShowsItsDisabledLookOnceBeforeAMenu) {
  StartFocus();
  nav->DisplayPage(0);
  const std::string trace = tree.Host("/tmp/focus.jsonl");
  std::filesystem::create_directories(tree.Host("/tmp"));
  sim_trace_open(trace.c_str());
  Arrow(R);
  sim_trace_open(nullptr);
  EXPECT_EQ(PageAt(0).buttons[0]->part.state, GUI_STATE_NORMAL);
  std::ifstream in(trace);
  std::string line;
  unsigned buttonDraws = 0;
  while (std::getline(in, line)) buttonDraws += line.find("\"gfxDrawButton\"") != std::string::npos ? 1 : 0;
  EXPECT_EQ(buttonDraws, 1u);  // one draw of B1, in its disabled look
}

TEST_F(Focus, SelectingSlidersOrPopupsIsRefusedAndMenuIndexSevenIsRefused) {
  StartFocus();
  nav->DisplayPage(0);
  Events();
  EXPECT_EQ(nav->SelectObject(256), RM_ERROR);
  EXPECT_EQ(nav->SelectObject(Id("Other")), RM_ERROR);
  EXPECT_EQ(nav->m_currentObject, Id("B1"));
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(nav->DisplayMenu(RMuint8(7), 1, 1), RM_ERROR);
}

TEST_F(Focus, DefaultActivationEntersTheSelectedItemsFirstButton) {
  StartFocus();
  nav->DisplayPage(0);
  Arrow(R);
  EXPECT_EQ(nav->DefaultActivateCurrentObject(), RM_OK);  // item 0 has no buttons
  EXPECT_EQ(nav->m_currentObject, Id("Menu"));
  Arrow(D);
  EXPECT_EQ(nav->DefaultActivateCurrentObject(), RM_OK);
  EXPECT_EQ(nav->m_currentObject, Id("MB"));
}

TEST_F(Focus, ASliderOverAButtonGivesTheFocusBackAndRedrawsWhatItCovered) {
  StartFocus();
  nav->DisplayPage(0);
  Arrow(D);  // B2, under the slider
  Events();
  ASSERT_EQ(nav->DisplaySlider(256, 4), RM_OK);
  EXPECT_EQ(nav->m_currentObject, 256u);
  const std::string trace = tree.Host("/tmp/slider.jsonl");
  std::filesystem::create_directories(tree.Host("/tmp"));
  sim_trace_open(trace.c_str());
  EXPECT_EQ(nav->DeSelectCurrentObject(0), RM_OK);
  sim_trace_open(nullptr);
  EXPECT_EQ(nav->m_currentObject, 0u);
  EXPECT_EQ(Events(), std::vector<RMuint32>({201}));  // the object before the slider is deselected
  std::ifstream in(trace);
  std::string line, calls;
  while (std::getline(in, line)) {
    const auto at = line.find("\"call\":\"");
    const std::string call = at == std::string::npos ? "" : line.substr(at + 8, line.find('"', at + 8) - at - 8);
    if (!call.empty() && call != "gfxLoadPicture") calls += call + " ";
  }
  // B2 and the menu lie under the slider's rectangle (buttons before menus);
  // B1, B3 and the title do not. Then B2 is drawn unfocused.
  EXPECT_EQ(calls, "gfxHideSlider gfxDrawButton gfxDrawMenu gfxDrawButton ");
}

class PopupStrings : public FocusTest {
 protected:
  guiStringType* PopupString(const char* name) {
    guiPopupType* p = nullptr;
    for (RMuint16 i = 0; i < nav->PopupCount(); ++i) {
      guiPopupType* q = nav->PopupAt(i);
      if (q && std::strcmp(q->name, "Ask") == 0) p = q;
    }
    for (RMuint16 s = 0; p && s < p->nbStrings; ++s) {
      if (std::strcmp(p->strings[s]->name, name) == 0) return p->strings[s];
    }
    ADD_FAILURE() << name;
    return nullptr;
  }
};

TEST_F(PopupStrings, ShowingFillsFieldsAndMasksPasswords) {
  StartFocus();
  nav->DisplayPage(0);
  ASSERT_EQ(nav->p_DisplayPopup_transp(Id("Ask"), 1), RM_OK);
  EXPECT_STREQ(PopupString("Field")->part.text, "");  // maxLength 3 keeps its text
  EXPECT_STREQ(PopupString("Wide")->part.text, "0");  // maxLength 5
  EXPECT_STREQ(PopupString("Pin")->part.text, "####");
  EXPECT_EQ(nav->PopupObject(), Id("Field"));
}

TEST_F(PopupStrings, TypingFillsTheFieldAndMovesRightAtItsEnd) {
  StartFocus();
  nav->DisplayPage(0);
  nav->p_DisplayPopup_transp(Id("Ask"), 1);
  Events();
  EXPECT_EQ(nav->CharacterInput('1'), RM_OK);
  EXPECT_EQ(nav->CharacterInput('2'), RM_OK);
  EXPECT_EQ(PopupString("Field")->part.cursor, 2);
  EXPECT_EQ(nav->CharacterInput('3'), RM_OK);
  EXPECT_STREQ(PopupString("Field")->part.text, "123");
  EXPECT_EQ(nav->PopupObject(), Id("AskOk"));
  EXPECT_EQ(Events(), std::vector<RMuint32>({207, 108}));
  // A button takes no characters; the field refuses past its end.
  EXPECT_EQ(nav->CharacterInput('4'), RM_ERROR);
  nav->SelectObject(Id("Field"));
  PopupString("Field")->part.cursor = 3;
  EXPECT_EQ(nav->CharacterInput('9'), RM_ERROR);
  EXPECT_STREQ(PopupString("Field")->part.text, "123");
}

TEST_F(PopupStrings, CursorStepsOverColonsAndStopsAtTheEnds) {
  StartFocus();
  nav->DisplayPage(0);
  nav->p_DisplayPopup_transp(Id("Ask"), 1);
  nav->SelectObject(Id("Clock"));
  guiStringType* clock = PopupString("Clock");
  EXPECT_EQ(Arrow(L), RM_ERROR);  // at 0: the cursor stays
  EXPECT_EQ(clock->part.cursor, 0);
  const int expected[] = {1, 3, 4, 6, 7, 7};
  for (int c : expected) {
    EXPECT_EQ(Arrow(R), RM_ERROR);  // the focus stays on the string
    EXPECT_EQ(clock->part.cursor, c);
  }
  EXPECT_EQ(nav->PopupObject(), Id("Clock"));
  EXPECT_EQ(nav->HandleDefaultClear(), RM_OK);
  EXPECT_STREQ(clock->part.text, "00:00:00");
  EXPECT_EQ(clock->part.cursor, 0);
  nav->CharacterInput('1');
  nav->CharacterInput('2');
  EXPECT_STREQ(clock->part.text, "12:00:00");
  EXPECT_EQ(clock->part.cursor, 3);
}

TEST_F(PopupStrings, ClearRestoresDefaultsAndPasswordsAreReset) {
  StartFocus();
  nav->DisplayPage(0);
  nav->p_DisplayPopup_transp(Id("Ask"), 1);
  nav->CharacterInput('7');
  EXPECT_EQ(nav->HandleDefaultClear(), RM_OK);
  EXPECT_STREQ(PopupString("Field")->part.text, "0");
  std::strcpy(PopupString("Pin")->part.text, "9876");
  EXPECT_EQ(nav->ClearPasswordInput(), RM_OK);
  EXPECT_STREQ(PopupString("Pin")->part.text, "####");
  EXPECT_EQ(nav->PopupObject(), Id("Pin"));
  // A plain string has no default.
  nav->SelectObject(Id("Holder"));
  EXPECT_EQ(nav->HandleDefaultClear(), RM_ERROR);
}

}  // namespace

namespace {

TEST_F(Focus, TheFrontPanelTextOfTwoLongTextsIsCutAtAWholeCharacter) {
  StartFocus();
  nav->DisplayPage(0);
  guiMenuItemType* item = PageAt(0).menus[0]->items[0];
  // 511 two-byte characters and the value: "%s %s" would need 2046 bytes.
  std::string text;
  for (int i = 0; i < 511; ++i) text += "\xC3\xA9";
  gui::Free(item->row.text);
  item->row.text = gui::StrDup(text.c_str());
  std::memset(item->row.textvalue, 'v', sizeof item->row.textvalue - 1);
  Arrow(R);  // selects the menu, item 0
  const std::string fip = nav->FipModText();
  EXPECT_LE(fip.size(), 1023u);
  EXPECT_EQ(fip.substr(0, text.size()), text);
  EXPECT_EQ(fip[text.size()], ' ');
  // A cut inside the two-byte text would leave a lead byte at the end.
  item->row.textvalue[0] = '\0';
  std::string odd = "a" + text;
  gui::Free(item->row.text);
  odd += odd;  // 2045 bytes, the cut falls inside a character
  item->row.text = gui::StrDup(odd.c_str());
  nav->DisplayPage(0);
  Arrow(R);
  const std::string cut = nav->FipModText();
  ASSERT_FALSE(cut.empty());
  EXPECT_LE(cut.size(), 1023u);
  EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3u);
}

TEST_F(Focus, TheServiceTourShowsEveryScreenAndEndsOnTheMainPage) {
  setenv("SIM_TIME_SCALE", "0.0001", 1);
  kv::ReloadTimeScale();
  StartFocus();
  nav->DisplayPage(0);
  host.messages.clear();
  EXPECT_EQ(nav->p_callup_all_screen(), RM_OK);
  unsetenv("SIM_TIME_SCALE");
  kv::ReloadTimeScale();
  EXPECT_EQ(nav->m_currentPage, 0u);
  EXPECT_EQ(GuiIdBand(nav->m_currentObject), GUI_ID_BUTTON);
  // Every popup but the skipped ones was shown and dismissed once.
  std::vector<RMuint32> dismissed;
  for (const auto& m : host.messages) {
    if (m.message == 625) dismissed.push_back(m.word);
  }
  EXPECT_EQ(dismissed.size(), std::size_t(nav->PopupCount() - 1));  // "MediaInfoPopup" is skipped
}

TEST_F(Focus, TextTablesAndTheEventBitmapRefuseWhatTheyDoNotHave) {
  StartFocus();
  nav->DisplayPage(0);
  EXPECT_EQ(nav->RemoveEventBitmap(), RM_ERROR);  // the description has no event bitmaps
  EXPECT_EQ(nav->DisplayTextTable(RMuint32(0x2000), 1, 0), RM_ERROR);
  EXPECT_EQ(nav->DisplayTextTable(static_cast<guiTextTableType*>(nullptr), 1, 0), RM_ERROR);
  EXPECT_EQ(nav->ShowSubMenu(Id("Menu"), 1), RM_OK);
  EXPECT_EQ(nav->ShowSubMenu(Id("B1"), 1), RM_ERROR);
}

}  // namespace
