// A description for the focus, list and popup tests: a main page of buttons
// and a menu (disabled items, item buttons), a file-list page, a static-list
// page, popups with strings, the general list and the list popup, and a
// slider over a button. Every focusable object runs numbered "OnSelect" and
// "OnDeSelect" commands so that the host double records their order.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nav_fixture.h"

namespace guitest {

// Command ids: select 100 + k, deselect 200 + k for object k below.
enum FocusObject { kB1, kB2, kB3, kMenu, kItemButton, kFileList, kStaticList, kAskField, kAskOk, kObjectCount };

// Ties an object to its pair of commands by number: kItemButton is 4, so its markup names SEL4 and
// DES4, which Commands() declares with ids 104 and 204. An object whose markup lacks this list
// changes focus without leaving a trace in the recorded commands.
inline std::string Events(FocusObject k) {
  return "<eventList><event name=\"OnSelect\" command=\"SEL" + std::to_string(k) +
         "\"/><event name=\"OnDeSelect\" command=\"DES" + std::to_string(k) + "\"/></eventList>";
}

// The loop runs to kObjectCount, so an object added before that last enumerator gets its two
// commands without a change here. Nine objects take 100 to 108 and 200 to 208; from the hundredth
// on, select ids would run into the deselect ids.
inline std::string Commands() {
  std::string s = "<commandList>";
  for (int k = 0; k < kObjectCount; ++k) {
    s += "<command name=\"SEL" + std::to_string(k) + "\" id=\"" + std::to_string(100 + k) + "\"/>";
    s += "<command name=\"DES" + std::to_string(k) + "\" id=\"" + std::to_string(200 + k) + "\"/>";
  }
  // These ids lie outside 100 to 299 on purpose: FocusTest::Events() filters by that range, so
  // attribute updates and general-list activations do not show up among the focus commands.
  s += "<command name=\"ATTR_TIME\" id=\"300\"/><command name=\"ATTR_SIZE\" id=\"301\"/>"
       "<command name=\"ATTR_NAME\" id=\"302\"/><command name=\"GEN\" id=\"400\"/></commandList>";
  return s;
}

// links is pasted in as raw attribute text and inner as child elements, so both must already be
// well-formed markup. The name doubles as the caption, and every button is 60 by 24 pixels, which
// the positions below rely on.
inline std::string Btn(const std::string& name, int x, int y, const std::string& links, const std::string& inner = "") {
  return "<button name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" width=\"60\" height=\"24\" text=\"" + name + "\" backgroundcolor=\"0xFF204060\" foregroundcolor=\"0xFFFFFFFF\" " + links + ">" + inner +
         "</button>";
}

// Both parameters reach only the file-list page; the other pages and the popups stay the same
// whatever a test passes.
inline std::string FocusDescription(const std::string& listFont = "KelvaroOSD118x30", int listHeight = 400) {
  // The key links form the paths the tests walk: B1, B2 and B3 in a column, with the menu to the
  // right of B1. B3 has no keydown, so the focus stops there. The menu's commands sit on item I0,
  // not on the menu itself: stepping down from I0 skips the disabled I1 and runs 203, while
  // leaving the menu from I2 runs no menu command. I3 is disabled too, so a further step down
  // stays on I2.
  const std::string main =
      "<osdPage name=\"Main\" file=\"p.png\" selectedObject=\"B1\"><buttonList>" +
      Btn("B1", 20, 20, "keydown=\"B2\" keyright=\"Menu\"", Events(kB1)) +
      Btn("B2", 20, 60, "keyup=\"B1\" keydown=\"B3\"", Events(kB2)) +
      Btn("B3", 20, 400, "keyup=\"B2\"", Events(kB3)) +
      "</buttonList><menuList><menu name=\"Menu\" x=\"200\" y=\"20\" width=\"300\" height=\"200\" keyleft=\"B1\" "
      "backgroundcolor=\"0xFF101010\" foregroundcolor=\"0xFFFFFFFF\" outlinecolor=\"0xFF00FF00\">"
      "<menuitemList>"
      "<menuitem name=\"I0\" index=\"0\" text=\"Zero\" textvalue=\"a\">" + Events(kMenu) + "</menuitem>"
      "<menuitem name=\"I1\" index=\"1\" text=\"One\" state=\"STATE_DISABLED\"/>"
      "<menuitem name=\"I2\" index=\"2\" text=\"Two\" textvalue=\"b\"><buttonList>" +
      Btn("MB", 520, 100, "", Events(kItemButton)) +
      "</buttonList></menuitem>"
      "<menuitem name=\"I3\" index=\"3\" text=\"Three\" state=\"STATE_DISABLED\"/>"
      "</menuitemList></menu></menuList>"
      "<stringList><string name=\"Title\" text=\"Main\" x=\"20\" y=\"600\" width=\"200\" height=\"30\"/>"
      "<string name=\"Info\" text=\"i\" x=\"900\" y=\"320\" width=\"100\" height=\"20\"><eventList>"
      "<event name=\"OnUpdate\" command=\"ATTR_TIME\"/></eventList></string></stringList>"
      "</osdPage>";
  const std::string lang = "<osdPage name=\"Lang\" file=\"p.png\"/>";
  // 10 rows of 30 + 10 pixels in a 400-pixel list.
  const std::string files =
      "<osdPage name=\"LocalFileListPage\" file=\"p.png\" selectedObject=\"Files\"><Lists><list name=\"Files\" "
      "x=\"40\" y=\"0\" width=\"600\" height=\"" + std::to_string(listHeight) + "\" fontfile=\"" + listFont + "\" type=\"LISTTYPE_FILE\" "
      "backgroundcolor=\"0xFF000000\" foregroundcolor=\"0xFFFFFFFF\" outlinecolor=\"0xFF806000\">" +
      Events(kFileList) + "</list></Lists><stringList>"
      "<string name=\"Head\" text=\"Files\" x=\"700\" y=\"20\" width=\"300\" height=\"30\"/>"
      "<string name=\"Name\" text=\"-\" x=\"700\" y=\"60\" width=\"500\" height=\"30\"><eventList>"
      "<event name=\"OnUpdate\" command=\"ATTR_NAME\"/></eventList></string>"
      "<string name=\"Size\" text=\"-\" x=\"700\" y=\"100\" width=\"300\" height=\"30\"><eventList>"
      "<event name=\"OnUpdate\" command=\"ATTR_SIZE\"/></eventList></string>"
      "<string name=\"Time\" text=\"-\" x=\"700\" y=\"140\" width=\"300\" height=\"30\"><eventList>"
      "<event name=\"OnUpdate\" command=\"ATTR_TIME\"/></eventList></string>"
      "</stringList></osdPage>";
  // The first and last of the five rows are disabled, which leaves Row1 to Row3 selectable and
  // puts a disabled row at both ends of the list.
  std::string items;
  for (int i = 0; i < 5; ++i) {
    items += "<item text=\"Row" + std::to_string(i) + "\"" +
             ((i == 0 || i == 4) ? std::string(" state=\"STATE_DISABLED\"") : std::string()) + "/>";
  }
  const std::string statics =
      "<osdPage name=\"Statics\" file=\"p.png\"><Lists><list name=\"Static\" type=\"LISTTYPE_STATIC\" x=\"40\" "
      "y=\"40\" width=\"400\" height=\"80\" fontfile=\"KelvaroOSD118x30\">" + Events(kStaticList) +
      "<listItems>" + items + "</listItems></list></Lists></osdPage>";
  // Nine buttons that share one command, GEN; the event's value, 0 to 8, is what tells them apart.
  std::string genButtons;
  for (int i = 0; i < 9; ++i)
    genButtons += Btn("G" + std::to_string(i), 300, 100 + 40 * i, "",
                      "<eventList><event name=\"OnActivate\" command=\"GEN\" value=\"" + std::to_string(i) +
                          "\"/></eventList>");
  // Fourteen strings make seven name and sec pairs: i = 0 gives L1 "name0", i = 1 gives L2 "sec0",
  // and i = 13 gives L14 "sec6". String names count from 1, while the buttons below count from 0.
  std::string listStrings = "<string name=\"LTitle\" text=\"Choose\" x=\"500\" y=\"100\" width=\"200\" height=\"20\"/>";
  for (int i = 0; i < 14; ++i)
    listStrings += "<string name=\"L" + std::to_string(i + 1) + "\" text=\"" + std::string(i % 2 ? "sec" : "name") +
                   std::to_string(i / 2) + "\" x=\"500\" y=\"" + std::to_string(130 + 20 * i) +
                   "\" width=\"200\" height=\"20\"/>";
  // The buttons step by 40 pixels and the strings by 20, so LB0 at y 130 stands beside L1 and L2.
  // The eighth button, LB7 at 410, lies below the last string at 390 and has no pair beside it.
  std::string listButtons;
  for (int i = 0; i < 8; ++i) listButtons += Btn("LB" + std::to_string(i), 460, 130 + 40 * i, "");
  // In "Ask", only Field and AskOk carry select and deselect commands. Field's keyright leads to
  // AskOk, which is where typing its third and last character moves the focus. The differing
  // maxLength values matter as well: when the popup is shown, Field (3) keeps its empty text and
  // Wide (5) becomes "0".
  const std::string popups =
      "<popupList>"
      "<popup name=\"Msg\" file=\"b.png\" x=\"500\" y=\"300\"><stringList><string name=\"MsgCap\" text=\"c\" "
      "x=\"500\" y=\"300\" width=\"100\" height=\"20\"/></stringList><buttonList>" + Btn("MsgOk", 500, 300, "") +
      "</buttonList></popup>"
      "<popup name=\"Ask\" file=\"b.png\" x=\"100\" y=\"100\" selectedObject=\"Field\"><stringList>"
      "<string name=\"Field\" type=\"STRING_FIELD\" maxLength=\"3\" text=\"\" x=\"110\" y=\"110\" width=\"100\" "
      "height=\"20\" keydown=\"AskOk\" keyright=\"AskOk\">" + Events(kAskField) + "</string>"
      "<string name=\"Clock\" type=\"STRING_TIME_HMS\" x=\"110\" y=\"140\" width=\"100\" height=\"20\"/>"
      "<string name=\"Pin\" type=\"STRING_PASSWORD\" maxLength=\"4\" text=\"1234\" x=\"110\" y=\"170\" width=\"100\" "
      "height=\"20\"/>"
      "<string name=\"Wide\" type=\"STRING_FIELD\" maxLength=\"5\" text=\"abc\" x=\"110\" y=\"200\" width=\"100\" "
      "height=\"20\"/>"
      "<string name=\"Holder\" text=\"MMMMMMMM\" x=\"110\" y=\"230\" width=\"100\" height=\"20\"/>"
      "<string name=\"Short\" text=\"MMMM\" x=\"110\" y=\"260\" width=\"100\" height=\"20\"/>"
      "</stringList><buttonList>" + Btn("AskOk", 250, 110, "keyup=\"Field\" keyright=\"Field\"", Events(kAskOk)) +
      "</buttonList></popup>"
      "<popup name=\"Other\" file=\"b.png\" x=\"600\" y=\"400\" selectedObject=\"Ob\"><buttonList>" +
      Btn("Ob", 600, 400, "") + "</buttonList></popup>"
      "<popup name=\"MediaInfoPopup\" file=\"b.png\" x=\"960\" y=\"430\"><buttonList>" + Btn("Mi", 960, 430, "") +
      "</buttonList></popup>"
      "<popup name=\"GenListPopup\" file=\"b.png\" x=\"300\" y=\"80\"><stringList><string name=\"GTitle\" "
      "text=\"title\" x=\"300\" y=\"80\" width=\"300\" height=\"20\"/></stringList><buttonList>" + genButtons +
      "</buttonList></popup>"
      "<popup name=\"ListPopup\" file=\"b.png\" x=\"450\" y=\"90\"><stringList>" + listStrings +
      "</stringList><buttonList>" + listButtons + "</buttonList></popup>"
      "<popup name=\"Security\" file=\"b.png\" x=\"100\" y=\"300\"><stringList>"
      "<string name=\"label1\" text=\"\" x=\"110\" y=\"310\" width=\"200\" height=\"20\"/>"
      "<string name=\"label2\" text=\"\" x=\"110\" y=\"340\" width=\"200\" height=\"20\"/>"
      "<string name=\"input0\" text=\"\" x=\"110\" y=\"370\" width=\"200\" height=\"20\"/>"
      "</stringList></popup>"
      "</popupList>";
  // The rectangle spans x 10 to 510 and y 50 to 90. It covers B2 (y 60 to 84) and part of the
  // menu, but misses B1 (y 20 to 44), B3 (y 400) and MB (x from 520). Moving any of them changes
  // which objects are redrawn when the slider goes.
  const std::string sliders =
      "<sliderList><slider name=\"Vol\" text=\"v\" id=\"256\" x=\"10\" y=\"50\" width=\"500\" height=\"40\" "
      "value=\"0\" min=\"0\" max=\"31\" backgroundcolor=\"0x80000000\" foregroundcolor=\"0xFFFFFFFF\"/></sliderList>";
  const std::string icons = "<iconList><icon name=\"folder\" id=\"1003\" file=\"b.png\"/></iconList>";
  // Main must stay the first page, since the tests show it and read it as page 0. The names in the
  // attributes have to match the pages and the popup above.
  return Doc(Commands() + "<screenFormat width=\"1280\" height=\"720\"/><osdPageList>" + main + lang + files +
                 statics + "</osdPageList>" + popups + sliders + icons,
             "mainPage=\"Main\" initLangPage=\"Lang\" url=\"gui\" messagePopup=\"Msg\"");
}

// A test calls StartFocus, shows a page, then calls Events() once to drop the commands which that
// display caused; after that, each Arrow can be checked against just the commands it ran.
class FocusTest : public NavTest {
 protected:
  void StartFocus(const std::string& listFont = "KelvaroOSD118x30", int listHeight = 400) {
    // A failed ASSERT leaves only this function, so the calling test still carries on after the
    // failure is reported.
    ASSERT_EQ(Start(FocusDescription(listFont, listHeight)), RM_OK) << output;
  }
  RMuint32 Id(const char* name) {
    RMuint32 id = 0;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. An unknown name
    // fails the test, and the id stays 0 unless the lookup wrote to it.
    EXPECT_EQ(nav->GetObjectIdByName(name, &id), RM_OK) << name;
    return id;
  }
  // The page at an index (the test stops when there is none).
  guiOsdPageType& PageAt(RMuint32 index) {
    guiOsdPageType* page = nav->Page(index);
    // A reference cannot stand for a missing page, and abort ends the whole test process, not just
    // the current test.
    if (!page) std::abort();
    return *page;
  }
  RMuint32 PageIndex(const char* name) {
    RMuint32 id = 0;
    EXPECT_EQ(nav->GetPageIdByName(name, &id), RM_OK) << name;
    return id;
  }
  // The select (1xx) and deselect (2xx) commands since the last call.
  std::vector<RMuint32> Events() {
    // Inside the fixture and its tests this member hides the free Events(FocusObject) that builds
    // markup.
    std::vector<RMuint32> out;
    for (const auto& c : host.commands) {
      if (c.commandId >= 100 && c.commandId < 300) out.push_back(c.commandId);
    }
    // Clears the filtered-out commands too, so the next call starts from this moment.
    host.commands.clear();
    return out;
  }
  // An arrow as the controller sends it.
  RMstatus Arrow(RMGuiObjectSelectDirection d) {
    RMuint32 next = 0;
    // The result is that of the search, not of SelectObject. RM_ERROR means the focus did not
    // move, yet the key may still have acted: in the Clock string a right arrow returns RM_ERROR
    // while the cursor advances.
    const RMstatus s = nav->GetNextObjectId(nav->m_currentObject, d, &next);
    if (s == RM_OK) nav->SelectObject(next);
    return s;
  }
  // Fills the pool with n entries: every fifth a folder, the others videos.
  void FillPool(RMuint32 n) {
    // The entries exist only in memory, with no files behind them, and they stay in the
    // navigation's own pool, so n must not exceed what that pool holds.
    typeIsoFile* pool = nav->IsoPool();
    for (RMuint32 i = 0; i < n; ++i) {
      typeIsoFile& e = pool[i];
      std::memset(&e, 0, sizeof e);
      e.isDir = i % 5 == 0;
      // With n = 7 this gives folder00000, clip00001.mkv to clip00004.mkv, folder00005 and
      // clip00006.mkv. The five-digit padding keeps name order equal to index order within each
      // kind.
      std::snprintf(e.name, sizeof e.name, e.isDir ? "folder%05u" : "clip%05u.mkv", unsigned(i));
    }
    nav->m_isoData.numItems = n;
    nav->m_isoData.entries = pool;
    std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/USB/");
    nav->m_readingKind = GUI_FILE_VIDEO;
    nav->listChanged = 1;
  }
};

}  // namespace guitest
