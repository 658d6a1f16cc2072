// Ids and lookups: the band table, name search order, command resolution per
// band, slider steps, rectangles and chapters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "nav_fixture.h"

using namespace guitest;

namespace {

// NavLookup's checks lean on the order of declaration in Description(), since ids count up within
// their band. Root attributes come last in its Doc() call.
const char* kRoot = "mainPage=\"Main\" initLangPage=\"Lang\" url=\"gui\" messagePopup=\"Msg\"";

// An empty link or value leaves its attribute out altogether, so the tests can tell "no value"
// from a value that was handed on. Ev("OnShow", "GO", "Main") has a link and no value.
std::string Ev(const std::string& name, const std::string& command, const std::string& link = "",
               const std::string& value = "") {
  std::string e = "<event name=\"" + name + "\" command=\"" + command + "\"";
  if (!link.empty()) e += " link=\"" + link + "\"";
  if (!value.empty()) e += " value=\"" + value + "\"";
  return e + "/>";
}

// The name doubles as the label. The buttons may all sit at 10,10 because these tests look up ids
// and draw nothing by position.
std::string Btn(const std::string& name, const std::string& events, int x = 10, int y = 10) {
  return "<button name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" width=\"40\" height=\"20\" text=\"" + name + "\"><eventList>" + events + "</eventList></button>";
}

std::string Str(const std::string& name, const std::string& events) {
  return "<string name=\"" + name + "\" text=\"t\" x=\"10\" y=\"300\" width=\"100\" height=\"20\"><eventList>" +
         events + "</eventList></string>";
}

// One description for the lookups: a main page with a button, a menu with
// an item button, a list and a string; a second page; popups; sliders;
// media with chapters; global events.
std::string Description(int sliderMax = 31) {
  // "GO" and "Go" differ only in case and have different ids, which is what the lookup of a
  // command by name is checked with.
  const std::string commands =
      "<commandList><command name=\"GO\" id=\"1\"/><command name=\"Go\" id=\"2\"/>"
      "<command name=\"SEL\" id=\"3\"/><command name=\"VOL\" id=\"61\"/><command name=\"CLEAR\" id=\"105\"/>"
      "</commandList>";
  // The item and its button both answer OnActivate, but with different commands (GO and SEL), so a
  // result shows which of the two was consulted.
  const std::string menu =
      "<menuList><menu name=\"Menu1\" x=\"300\" y=\"10\" width=\"200\" height=\"100\"><menuitemList>"
      "<menuitem name=\"I0\" text=\"zero\" index=\"0\"><eventList>" + Ev("OnActivate", "GO", "Second") +
      "</eventList><buttonList>" + Btn("ItemButton", Ev("OnActivate", "SEL", "", "v1")) +
      "</buttonList></menuitem></menuitemList></menu></menuList>";
  // The list itself has only OnOther and its row has only OnActivate. Asking the list for
  // OnActivate therefore succeeds only by falling back to the row.
  const std::string list =
      "<Lists><list name=\"List1\" type=\"LISTTYPE_STATIC\" x=\"10\" y=\"400\" width=\"300\" height=\"100\">"
      "<eventList>" + Ev("OnOther", "GO") + "</eventList><listItems><item text=\"a\"><eventList>" +
      Ev("OnActivate", "SEL", "Main", "row") + "</eventList></item></listItems></list></Lists>";
  // Main is page 0. Its buttons take GUI_ID_BUTTON + 0 ("Dup") and + 1 ("PageButton"), and its
  // string takes GUI_ID_STRING + 0. "Nowhere" matches no object here, and PageButton's event is
  // written in lower case on purpose for the case check.
  const std::string main = NavPage("Main", "<eventList>" + Ev("OnSelect", "GO", "Second") + "</eventList>" +
                                               "<buttonList>" + Btn("Dup", Ev("OnActivate", "SEL", "Nowhere", "7")) +
                                               Btn("PageButton", Ev("onactivate", "GO", "Second", "val")) +
                                               "</buttonList><stringList>" + Str("Str1", Ev("OnUpdate", "SEL", "Main")) +
                                               "</stringList>" + menu + list);
  // These become pages 1 and 2. The page "Dup" shares its name with Main's first button, so the
  // search order decides which one a lookup returns.
  const std::string second = NavPage("Second") + NavPage("Dup");
  // Msg, P1 and P2 are popups 0, 1 and 2. Button and string numbers run on from the pages: P1's
  // PopButton is GUI_ID_BUTTON + 2, P2's is + 3, and PopStr is GUI_ID_STRING + 1. Adding a button
  // to a page would shift these ids.
  const std::string popups = "<popupList>" + Popup("Msg") +
                             Popup("P1", "<eventList>" + Ev("OnShow", "GO", "Main") + "</eventList><buttonList>" +
                                             Btn("PopButton", Ev("OnActivate", "CLEAR", "", "pv")) +
                                             "</buttonList><stringList>" + Str("PopStr", Ev("OnUpdate", "SEL")) +
                                             "</stringList>") +
                             Popup("P2", "<buttonList>" + Btn("PopButton", Ev("OnActivate", "GO")) + "</buttonList>") +
                             "</popupList>";
  std::string sliders = "<sliderList>";
  // Slider ids are decimal in the description.
  for (const char* id : {"256", "257", "258", "259"}) {
    // The stored value 7 is what GetSliderStep answers when no step fits, so the step table
    // expects it in those rows. It stays 7 even where the maximum is 1.
    sliders += std::string("<slider name=\"S") + id + "\" text=\"s\" id=\"" + id +
               "\" x=\"390\" y=\"650\" width=\"500\" height=\"40\" value=\"7\" min=\"0\" max=\"" +
               std::to_string(sliderMax) + "\" "
               "backgroundcolor=\"0x80000000\" foregroundcolor=\"0xFFFFFFFF\"><eventList>" +
               Ev("OnChange", "VOL", "Main") + "</eventList></slider>";
  }
  sliders += "</sliderList>";
  const std::string media =
      "<mediaList><media name=\"Film\" file=\"f.mpg\" whenDone=\"Second\"><chapterList>"
      "<chapter name=\"C1\" startTime=\"00:00:10\"/><chapter name=\"C2\" startTime=\"00:01:00\"/>"
      "</chapterList></media></mediaList>";
  return Doc("<screenFormat width=\"1280\" height=\"720\"/>" + commands + "<osdPageList>" + main + second +
                 "</osdPageList>" + popups + sliders + media + "<eventList>" + Ev("OnClear", "CLEAR", "P1") +
                 "</eventList>",
             kRoot);
}

class NavLookup : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    // Every NavLookup test starts from the default description, whose sliders have 32 steps (0 to
    // 31).
    ASSERT_EQ(Start(Description()), RM_OK) << output;
  }
  // EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed
  // lookup the caller may go on with 0, which is also the id of page Main, so look at the first
  // failure reported.
  RMuint32 Id(const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(nav->GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
};

}  // namespace

TEST_F(NavLookup, TheBandTableWithAndWithoutAFocusedPopup) {
  const RMuint32 popup1 = Id("P1");
  // Index is the position within the owner and not the offset in the band. GUI_ID_BUTTON + 2 is
  // P1's first button, so it gives index 0 with P1 focused and an error without. Page id 3 fails
  // because the pages are 0 to 2.
  struct Case {
    RMuint32 id;
    bool popupFocused;
    RMstatus status;
    RMuint16 index;
  } const cases[] = {
      {1, false, RM_OK, 1},                     {3, false, RM_ERROR, 0},          // pages below the count
      {49, false, RM_ERROR, 0},                 {50, false, RM_ERROR, 0},
      {0x100, false, RM_OK, 0},                 {0x103, false, RM_OK, 3},
      {0x200, false, RM_OK, 0},                 {0x400, false, RM_ERROR, 0},       // menu-item buttons: not indexed
      {0x7ff, false, RM_ERROR, 0},              {0x1000, false, RM_ERROR, 0},      // 0x1000-0x1fff: none
      {0x1fff, false, RM_ERROR, 0},             {0x2000, false, RM_OK, 0},         // page list
      {0x2000, true, RM_ERROR, 0},              {0x4000, false, RM_ERROR, 0},      // popup lists; strings need a popup
      {0x8000, false, RM_ERROR, 0},             {GUI_ID_POPUP + 2, false, RM_OK, 2},
      {GUI_ID_BUTTON + 1, false, RM_OK, 1},     {GUI_ID_BUTTON + 2, false, RM_ERROR, 0},
      {GUI_ID_BUTTON + 2, true, RM_OK, 0},      {GUI_ID_MEDIA, false, RM_OK, 0},
      {GUI_ID_CHAPTER + 1, false, RM_OK, 1},    {0x200000, false, RM_ERROR, 0},
  };
  for (const Case& c : cases) {
    // m_currentObject decides whose buttons and strings are searched. An id of 0 is a page, so it
    // stands for "no popup focused" here.
    nav->m_currentObject = c.popupFocused ? popup1 : 0;
    // 999 is an index no row expects, so a success that forgets to write the result is caught.
    RMuint16 index = 999;
    EXPECT_EQ(nav->GetObjectIndex(c.id, &index), c.status) << std::hex << c.id;
    if (c.status == RM_OK) {
      EXPECT_EQ(index, c.index) << std::hex << c.id;
    }
  }
  // The focused popup's strings.
  nav->m_currentObject = popup1;
  RMuint16 index = 999;
  // The offset 1 turns into index 0: the page's Str1 took the first string id, and PopStr is the
  // first string of P1.
  EXPECT_EQ(nav->GetObjectIndex(GUI_ID_STRING + 1, &index), RM_OK);
  EXPECT_EQ(index, 0);
}

// Names match in any case here, as "dup" and "ITEMBUTTON" show, unlike command names.
TEST_F(NavLookup, NamesAreSearchedInOrderAndThePageWinsADuplicate) {
  EXPECT_EQ(Id("dup"), 2u);  // the page "Dup" before the button "Dup"
  EXPECT_EQ(Id("ITEMBUTTON"), GUI_ID_MENU_BUTTON);
  EXPECT_EQ(Id("PopButton"), GUI_ID_BUTTON + 2);  // popup P1's, the first in table order
  EXPECT_EQ(Id("PopStr"), GUI_ID_STRING + 1);
  EXPECT_EQ(Id("List1"), GUI_ID_LIST);
  EXPECT_EQ(Id("C2"), GUI_ID_CHAPTER + 1);
  RMuint32 id = 0;
  EXPECT_EQ(nav->GetObjectIdByName("Str1", &id), RM_ERROR);  // page strings are not searched
  EXPECT_EQ(nav->GetObjectIdByName("S256", &id), RM_ERROR);  // nor sliders
  EXPECT_EQ(nav->GetObjectIdByName(nullptr, &id), RM_ERROR);
  // This lookup hands back the id itself instead of a status, and 129 is its answer for a name no
  // popup has.
  EXPECT_EQ(nav->p_get_PUPOP_id("nope"), 129u);
  EXPECT_EQ(nav->GetObjectIdByNameWithinPopup("PopStr", &id), RM_ERROR);  // no popup focused
  // With P2 focused the same name gives P2's own button, + 3, where the general search above
  // stopped at P1's, + 2.
  nav->m_currentObject = Id("P2");
  EXPECT_EQ(nav->GetObjectIdByNameWithinPopup("PopButton", &id), RM_OK);
  EXPECT_EQ(id, GUI_ID_BUTTON + 3);
}

TEST_F(NavLookup, CommandInfoPerBand) {
  struct Case {
    const char* what;
    RMuint32 id;
    const char* event;
    bool popupFocused;
    RMstatus status;
    RMuint32 command;
    // Needed beside linkId because 0 is a real target: the static list's row links to Main, which
    // is page 0 with linkValid 1.
    RMuint8 linkValid;
    // 0xdead means the lookup must leave the field as it was. An unresolved link still returns
    // RM_OK and the command; only linkValid drops to 0.
    RMuint32 linkId;
    const char* value;  // null: untouched
  } const cases[] = {
      {"page, exact case", 0, "OnSelect", false, RM_OK, 1, 1, 1, nullptr},
      {"page, other case", 0, "onselect", false, RM_ERROR, 0, 0, 0, nullptr},
      {"page button, any case, value", GUI_ID_BUTTON + 1, "OnActivate", false, RM_OK, 1, 1, 1, "val"},
      {"link that does not resolve", GUI_ID_BUTTON, "OnActivate", false, RM_OK, 3, 0, 0xdead, "7"},
      {"popup button first", GUI_ID_BUTTON + 2, "OnActivate", true, RM_OK, 105, 0, 0xdead, "pv"},
      {"menu: the selected item", GUI_ID_MENU, "OnActivate", false, RM_OK, 1, 1, 1, nullptr},
      {"menu-item button", GUI_ID_MENU_BUTTON, "OnActivate", false, RM_OK, 3, 0, 0xdead, "v1"},
      // The row's event hands on its value.
      {"static list falls back to its item", GUI_ID_LIST, "OnActivate", false, RM_OK, 3, 1, 0, "row"},
      {"list's own event", GUI_ID_LIST, "OnOther", false, RM_OK, 1, 0, 0xdead, nullptr},
      {"popup", GUI_ID_POPUP + 1, "OnShow", false, RM_OK, 1, 1, 0, nullptr},
      {"page string: no link", GUI_ID_STRING, "OnUpdate", false, RM_OK, 3, 0, 0xdead, nullptr},
      {"slider: no link", 0x101, "onchange", false, RM_OK, 61, 0, 0xdead, nullptr},
      {"global events", 0x8000, "OnClear", false, RM_OK, 105, 1, GUI_ID_POPUP + 1, nullptr},
      {"band 0x1000", 0x1000, "OnActivate", false, RM_ERROR, 0, 0, 0xdead, nullptr},
  };
  for (const Case& c : cases) {
    nav->m_currentObject = c.popupFocused ? Id("P1") : 0;
    // The fields start with values the lookups would not produce, so an untouched field can be
    // recognised afterwards. The const_cast only satisfies the type of value; the literal must not
    // be written to.
    typeCommandInfo info{0xbeef, 0xdead, 9, const_cast<char*>("untouched")};
    EXPECT_EQ(nav->GetCommandInfo(c.id, c.event, &info), c.status) << c.what;
    // For a failing row only the status is checked; its remaining columns are fillers.
    if (c.status != RM_OK) continue;
    EXPECT_EQ(info.commandId, c.command) << c.what;
    EXPECT_EQ(info.linkValid, c.linkValid) << c.what;
    if (c.linkValid || c.linkId == 0xdead) {
      EXPECT_EQ(info.linkId, c.linkId) << c.what;
    }
    EXPECT_STREQ(info.value, c.value ? c.value : "untouched") << c.what;
  }
}

TEST_F(NavLookup, CommandsByNameAreCaseSensitiveAndNamesAreCutToTheCapacity) {
  RMuint32 id = 0;
  // "GO" with id 1 comes first in the list, so getting 2 proves that the case was compared.
  ASSERT_EQ(nav->GetCommandByName("Go", &id), RM_OK);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(nav->GetCommandByName("go", &id), RM_ERROR);
  // Three bytes hold two characters and the terminator, so "CLEAR" comes back as "CL".
  char name[3];
  ASSERT_EQ(nav->GetCommandName(105, name, sizeof name), RM_OK);
  EXPECT_STREQ(name, "CL");
  EXPECT_EQ(nav->GetCommandName(999, name, sizeof name), RM_ERROR);
}

namespace {

// Hand-computed steps. Sliders go 0..n-1 (min 0, max n-1), stored value 7.
struct StepCase {
  RMuint32 slider;
  // The number of steps. The slider is loaded with maximum n - 1, so 33 steps means a maximum of
  // 32.
  RMuint32 n;
  RMint32 value;
  RMuint8 step;
};

}  // namespace

TEST_F(NavLookup, SliderStepsByTheirRules) {
  // In the volume rows a negative value acts as a large unsigned one: INT32_MIN is 0x80000000 and
  // reaches level 31, while -1 is 0xFFFFFFFF and falls back to 7. For 0x102 with 32 steps a step
  // is worth 256 / 32 = 8, so 200 gives 25. With 2 steps the sums are 0 and 128, so 129 is past
  // both and gives 7. For 0x103, -5 lies below the first sum and gives 0.
  const StepCase cases[] = {
      // Volume: the first level at or above the value; never past level 31.
      {0x100, 32, 0, 0},            {0x100, 32, 2097152, 1},      {0x100, 32, 2097153, 2},
      {0x100, 32, INT32_MIN, 31},   {0x100, 32, -1, 7},           // above every level: the stored value
      {0x100, 2, 2097153, 7},       {0x100, 33, INT32_MIN, 31},   {0x100, 256, 2147483647, 31},
      {0x100, 256, -1, 7},
      // 0x101: sum(k) = -128 + k * (256 / n) as a signed byte.
      {0x101, 2, -128, 0},          {0x101, 2, 0, 1},             {0x101, 2, 1, 7},
      {0x101, 32, -120, 1},         {0x101, 32, 0, 16},           {0x101, 32, 120, 31},
      {0x101, 33, 0, 19},           // 256 / 33 = 7: sum(18) = -2, sum(19) = 5
      {0x101, 256, -127, 1},        {0x101, 256, 127, 255},
      // 0x102 / 0x103: sum(k) = k * (256 / n) as an unsigned byte.
      {0x102, 2, 0, 0},             {0x102, 2, 128, 1},           {0x102, 2, 129, 7},
      {0x102, 32, 8, 1},            {0x102, 32, 200, 25},         {0x102, 33, 7, 1},
      {0x102, 256, 255, 255},       {0x103, 32, 248, 31},         {0x103, 32, -5, 0},
  };
  // The maximum belongs to the description, so each step count needs its own load. A row whose n
  // is missing from this list would be skipped without notice.
  for (RMuint32 n : {2u, 32u, 33u, 256u}) {
    ASSERT_EQ(Start(Description(int(n) - 1)), RM_OK);
    for (const StepCase& c : cases) {
      if (c.n != n) continue;
      EXPECT_EQ(nav->GetSliderStep(c.slider, 0, c.value), c.step)
          << std::hex << c.slider << std::dec << " n=" << c.n << " v=" << c.value;
    }
  }
}

TEST(NavRects, CornersAndEdgesCount) {
  struct Case {
    RMuint16 a[4], b[4];
    bool meet;
  } const cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true},   // corner
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},   // one pixel apart
      {{0, 0, 10, 10}, {0, 10, 10, 20}, true},    // edge
      {{5, 5, 6, 6}, {0, 0, 20, 20}, true},       // inside
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RMkelvaroGuiNavigation::CheckRectsIntersect(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2],
                                                          c.b[3]),
              c.meet);
    // The same pair with its arguments swapped, since the answer must not depend on which
    // rectangle comes first.
    EXPECT_EQ(RMkelvaroGuiNavigation::CheckRectsIntersect(c.b[0], c.b[1], c.b[2], c.b[3], c.a[0], c.a[1], c.a[2],
                                                          c.a[3]),
              c.meet);
  }
}

TEST_F(NavLookup, ChaptersAndMedia) {
  const RMuint32 film = GUI_ID_MEDIA;
  EXPECT_EQ(nav->GetMediaChapterCount(film), 2u);
  // The description has one medium, so this id names none. The count is then 1 and not 0.
  EXPECT_EQ(nav->GetMediaChapterCount(GUI_ID_MEDIA + 5), 1u);
  RMuint32 id = 0;
  // Chapter numbers start at 1 while chapter ids start at offset 0: chapter 2 of the film is C2,
  // GUI_ID_CHAPTER + 1. Both 0 and 3 are out of range.
  EXPECT_EQ(nav->GetChapterId(film, 0, &id), RM_ERROR);
  ASSERT_EQ(nav->GetChapterId(film, 2, &id), RM_OK);
  EXPECT_EQ(id, GUI_ID_CHAPTER + 1);
  EXPECT_EQ(nav->GetChapterId(film, 3, &id), RM_ERROR);
  // The film's whenDone names "Second", which is page 1.
  EXPECT_EQ(nav->GetNextObjectFromMedia(film, &id), RM_OK);
  EXPECT_EQ(id, 1u);
  // EXPECT_STREQ accepts null pointers, so this checks for a null result and not for an empty
  // text.
  EXPECT_STREQ(nav->GetMediaFile(0x12345), nullptr);
}
