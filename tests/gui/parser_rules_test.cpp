// Reading rules of the GUI description: lists, refusals, values, paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"

namespace {

using guitest::Button;
using guitest::DeviceTree;
using guitest::Doc;
using guitest::Page;
using guitest::Parse;

// Both members start at zero because a getter without entries may leave its arguments untouched.
// The array has the full table length, as the getter is not told its size.
struct Pages {
  guiOsdPageType* p[GUI_MAX_PAGES] = {};
  unsigned short n = 0;
};

// The status is dropped, so a failed read shows up as n == 0. The pointers lead to the parser's
// own objects, which is how later writes through the parser become visible in them; callers keep
// the parser alive while they use the result.
Pages GetPages(RMkelvaroGuiParser& parser) {
  Pages pages;
  parser.GetPages(pages.p, &pages.n);
  return pages;
}

// The blocks share one tree but each writes its own description and starts a new parser, so no
// state carries over. These failures are told through SilentFailure and not as a "Failed parsing"
// line.
TEST(ParserRules, RootRules) {
  DeviceTree tree;
  {
    // Only the case of the letters differs from the expected root. Elements below the root are
    // matched without regard to case, the root is not.
    tree.Description("<rmplayer_gui mainPage=\"M\" initLangPage=\"L\" url=\"gui\"/>");
    RMkelvaroGuiParser p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parse(p), RM_ERROR);  // the root is found by its exact name, silently
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(p.SilentFailure(), "no RMPLAYER_GUI root element");
  }
  {
    // The second argument gives the root's attributes, here without initLangPage.
    tree.Description(Doc(Page("M"), "mainPage=\"M\" url=\"gui\""));
    RMkelvaroGuiParser p;
    EXPECT_EQ(Parse(p), RM_ERROR);
    guiPlayerParams params{};
    p.GetPlayerParams(&params);
    ASSERT_NE(params.mainPage, nullptr);  // read before the missing initLangPage
    EXPECT_STREQ(params.mainPage, "M");
    EXPECT_EQ(params.initLangPage, nullptr);
    // The page in the body is well formed, but a missing root attribute ends the read before any
    // page is stored.
    EXPECT_EQ(GetPages(p).n, 0);
    EXPECT_STREQ(p.SilentFailure(), "the root element has no initLangPage attribute");
  }
  {
    tree.Description(Doc(Page("M"), "mainPage=\"M\" initLangPage=\"L\""));
    RMkelvaroGuiParser p;
    EXPECT_EQ(Parse(p), RM_ERROR);  // no url
    EXPECT_STREQ(p.SilentFailure(), "the root element has no url attribute");
  }
  {
    // Every child dropped: the read still succeeds, without pages.
    tree.Description(Doc("<osdPageList><osdPage name=\"x\"/></osdPageList>"));
    RMkelvaroGuiParser p;
    EXPECT_EQ(Parse(p), RM_OK);
    // A null reason goes with success, even when nothing was kept.
    EXPECT_EQ(p.SilentFailure(), nullptr);
    Pages pages = GetPages(p);
    // With no pages the getter reports RM_ERROR although the parse was fine, so this status alone
    // does not tell a failed parse from an empty one. GetEventBitmaps answers RM_OK in the same
    // situation.
    EXPECT_EQ(p.GetPages(pages.p, &pages.n), RM_ERROR);
  }
}

// Repeated lists at root level follow two rules: page and media lists add to what is there, while
// a new popup list throws the earlier one away. Capacity counts across joined page lists: 30 A
// pages leave 20 places, so B0 to B19 fit and B20 to B29 do not.
TEST(ParserRules, RootListsAppendOrStartAfresh) {
  DeviceTree tree;
  std::string a, b, popups;
  for (int i = 0; i < 30; ++i) a += Page("A" + std::to_string(i));
  for (int i = 0; i < 30; ++i) b += Page("B" + std::to_string(i));
  for (int i = 0; i < 130; ++i) popups += "<popup name=\"P" + std::to_string(i) + "\" file=\"p.png\" x=\"1\" y=\"1\"/>";
  // The second page list is in capitals, so it also shows that both spellings fill the same table.
  tree.Description(Doc("<osdPageList>" + a + "</osdPageList><OSDPAGELIST>" + b + "</OSDPAGELIST>" +
                       "<popupList><popup name=\"first\" file=\"f\" x=\"0\" y=\"0\"/></popupList>" +
                       "<popupList>" + popups + "</popupList>" +
                       "<mediaList><media name=\"m1\" file=\"f\" whenDone=\"x\"/></mediaList>"
                       "<mediaList><media name=\"m2\" file=\"f\" whenDone=\"x\"/></mediaList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  Pages pages = GetPages(p);
  ASSERT_EQ(pages.n, 50);
  EXPECT_STREQ(pages.p[29]->name, "A29");
  EXPECT_STREQ(pages.p[30]->name, "B0");
  EXPECT_STREQ(pages.p[49]->name, "B19");
  // Page ids run on across the two lists and equal the table index.
  for (unsigned i = 0; i < 50; ++i) EXPECT_EQ(pages.p[i]->id, i);
  guiPopupType* pp[GUI_MAX_POPUPS] = {};
  unsigned short np = 0;
  p.GetPopups(pp, &np);
  ASSERT_EQ(np, 128);  // of 130; "first" was replaced
  EXPECT_STREQ(pp[0]->name, "P0");
  // The id count starts again with the new list. Had "first" kept its id, the last popup would
  // have 0x10000 + 128.
  EXPECT_EQ(pp[127]->id, 0x10000u + 127);
  guiMediaType* media[GUI_MAX_MEDIA] = {};
  unsigned short nm = 0;
  p.GetMediaFiles(media, &nm);
  ASSERT_EQ(nm, 2);  // media lists append
  EXPECT_EQ(media[1]->id, 0x80001u);
}

// The elements in capitals are read, but "NAME" and "Name" do not count as a name. The second page
// and the second button are therefore refused for lack of one, leaving one of each.
TEST(ParserRules, ElementNamesIgnoreCaseAttributeNamesDoNot) {
  DeviceTree tree;
  tree.Description(Doc("<OSDPAGELIST><OsdPage name=\"A\" file=\"a\"><BUTTONLIST>" + Button("b", 1, 1) +
                       "<BUTTON Name=\"upper\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></BUTTONLIST>"
                       "</OsdPage><osdpage NAME=\"B\" file=\"b\"/></OSDPAGELIST>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  Pages pages = GetPages(p);
  ASSERT_EQ(pages.n, 1);
  EXPECT_EQ(pages.p[0]->nbButtons, 1);
}

// A visible value that is no accepted word removes the whole page instead of falling back to a
// default; "FALSE" in capitals is accepted. Names need not be unique, so two pages called x both
// stay.
TEST(ParserRules, RefusedWordsDropTheElement) {
  struct Case {
    const char* what;
    std::string body;
    int pages;
  } const cases[] = {
      {"page visible", "<osdPageList>" + Page("x", "", "visible=\"yes\"") + "</osdPageList>", 0},
      {"page visible FALSE", "<osdPageList>" + Page("x", "", "visible=\"FALSE\"") + "</osdPageList>", 1},
      {"two pages one name", "<osdPageList>" + Page("x") + Page("x") + "</osdPageList>", 2},
  };
  for (const Case& c : cases) {
    DeviceTree tree;
    tree.Description(Doc(c.body));
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);
    EXPECT_EQ(GetPages(p).n, c.pages) << c.what;
  }
}

// One object element inside a page: how many survive.
struct ChildCase {
  const char* what;
  std::string children;
  // The table rows are filled by position, so the order here must match the five numbers at the
  // end of each row.
  int buttons, strings, bitmaps, menus, lists;
};

// Most flags refuse an unknown word by dropping their element, but rounded just reads as false. A
// string may lack its text only when maxLength makes it a field. One Lists element yields at most
// one list, and an empty stringList after a full one still replaces it, leaving no strings.
TEST(ParserRules, ChildRefusalTable) {
  const ChildCase cases[] = {
      {"button usetransparentcolor word", "<buttonList>" + Button("b", 1, 1, "usetransparentcolor=\"1\"") + "</buttonList>", 0, 0, 0, 0, 0},
      {"button without width", "<buttonList><button name=\"b\" x=\"1\" y=\"1\" height=\"1\"/></buttonList>", 0, 0, 0, 0, 0},
      {"button rounded word is false, kept", "<buttonList>" + Button("b", 1, 1, "rounded=\"no\"") + "</buttonList>", 1, 0, 0, 0, 0},
      {"string transparentbackground word", "<stringList><string name=\"s\" text=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" transparentbackground=\"0\"/></stringList>", 0, 0, 0, 0, 0},
      {"plain string without text", "<stringList><string name=\"s\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></stringList>", 0, 0, 0, 0, 0},
      {"field string without text", "<stringList><string name=\"s\" maxLength=\"3\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></stringList>", 0, 1, 0, 0, 0},
      {"bitmap usetransparentcolor word", "<bitmapList><bitmap name=\"b\" file=\"f\" x=\"1\" y=\"1\" usetransparentcolor=\"on\"/></bitmapList>", 0, 0, 0, 0, 0},
      {"menu visible word", "<menuList><menu name=\"m\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" visible=\"1\"/></menuList>", 0, 0, 0, 0, 0},
      {"list visible word", "<Lists><list name=\"l\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" visible=\"no\"/></Lists>", 0, 0, 0, 0, 0},
      {"dynamic list with listItems", "<Lists><list name=\"l\" type=\"LISTTYPE_DYNAMIC\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><listItems/></list></Lists>", 0, 0, 0, 0, 0},
      {"other list type is static", "<Lists><list name=\"l\" type=\"whatever\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><listItems/></list></Lists>", 0, 0, 0, 0, 1},
      {"two lists inside Lists", "<Lists><list name=\"a\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/><list name=\"b\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></Lists>", 0, 0, 0, 0, 1},
      {"repeated stringList", "<stringList><string name=\"a\" text=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/><string name=\"b\" text=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></stringList><stringList/>", 0, 0, 0, 0, 0},
  };
  for (const ChildCase& c : cases) {
    DeviceTree tree;
    tree.Description(Doc("<osdPageList>" + Page("P", c.children) + "</osdPageList>"));
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);
    Pages pages = GetPages(p);
    // A refused child never takes its page with it.
    ASSERT_EQ(pages.n, 1) << c.what;
    EXPECT_EQ(pages.p[0]->nbButtons, c.buttons) << c.what;
    EXPECT_EQ(pages.p[0]->nbStrings, c.strings) << c.what;
    EXPECT_EQ(pages.p[0]->nbBitmaps, c.bitmaps) << c.what;
    EXPECT_EQ(pages.p[0]->nbMenus, c.menus) << c.what;
    EXPECT_EQ(pages.p[0]->nbLists, c.lists) << c.what;
  }
}

// Inside an object a later list replaces the earlier one, unlike page lists at root level. The ids
// do not start again as they do for popups, so code must not expect the first surviving list to
// have the first id.
TEST(ParserRules, RepeatedListsInsideOneObjectKeepTheLast) {
  DeviceTree tree;
  tree.Description(Doc("<osdPageList>" +
                       Page("P", "<Lists><list name=\"first\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></Lists>"
                                 "<Lists><list name=\"second\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></Lists>") +
                       "</osdPageList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  Pages pages = GetPages(p);
  ASSERT_EQ(pages.p[0]->nbLists, 1);
  EXPECT_STREQ(pages.p[0]->lists[0]->name, "second");
  EXPECT_EQ(pages.p[0]->lists[0]->id, 0x2001u);  // the first consumed 0x2000
}

// One row tests two separate readers at once: x goes into a 16-bit field and colour into a 32-bit
// one that also takes hex.
struct NumberCase {
  const char* x;       // u16 field
  const char* colour;  // number-or-hex field
  RMuint16 wantX;
  RMuint32 wantColour;
};

// Reading stops at the first character that is no digit and keeps what it has: "12abc" gives 12,
// while "-5" and " 7" give 0 because sign and blank already stop it. Values too large keep their
// low bits: 70000 - 65536 = 4464, and 4294967297 is 2^32 + 1, so 1 remains.
TEST(ParserRules, MalformedNumbersTable) {
  const NumberCase cases[] = {
      {"12abc", "0x1FFFFFFFF", 12, 0xFFFFFFFFu},  // hex keeps the low 32 bits
      {"abc", "0X10", 0, 0},                      // a capital X is not hex
      {"-5", "0xZZ", 0, 0},
      {"70000", "4294967297", 4464, 1},           // low bits that fit
      {" 7", "0x00ff00FF", 0, 0x00ff00FFu},
      {"", "99999999999999999999999", 0, 0xF67FFFFFu},  // decimal wraps modulo 2^64
  };
  for (const NumberCase& c : cases) {
    DeviceTree tree;
    tree.Description(Doc("<osdPageList>" +
                         Page("P", std::string("<buttonList><button name=\"b\" x=\"") + c.x +
                                       "\" y=\"1\" width=\"1\" height=\"1\" backgroundcolor=\"" + c.colour +
                                       "\"/></buttonList>") +
                         "</osdPageList>"));
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);
    Pages pages = GetPages(p);
    ASSERT_EQ(pages.p[0]->nbButtons, 1) << c.x;  // never dropped for a number
    EXPECT_EQ(pages.p[0]->buttons[0]->part.x, c.wantX) << c.x;
    EXPECT_EQ(pages.p[0]->buttons[0]->part.backgroundcolor, c.wantColour) << c.colour;
  }
}

// The value is hours x 3600 + minutes x 60 + seconds, with the fraction ignored: 12:34:56.78 is
// 43200 + 2040 + 56 = 45296. Texts that are too short or too long give 0. An unreadable field ends
// the sum but keeps the fields before it, so "01:xx:10.00" is 3600 and its 10 seconds are lost.
TEST(ParserRules, SmpteTimes) {
  const struct {
    const char* text;
    RMuint32 secs;
  } cases[] = {{"01:00:00.00", 3600}, {"00:00:59.9", 59}, {"0:00:59", 0},       {"12:34:56.78", 45296},
               {"aa:00:10.00", 0},    {"01:xx:10.00", 3600}, {"00:01:30.000", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(RMkelvaroGuiParser::ConvertSMPTEtoSecs(c.text), c.secs) << c.text;
  EXPECT_EQ(RMkelvaroGuiParser::ConvertSMPTEtoSecs(nullptr), 0u);
}

// Over-long text has two outcomes, depending on the element. Menu items and text table cells cut
// it to 1023 bytes and stay, while static list items are refused as a whole.
TEST(ParserRules, LongTextsAreCutOrRefused) {
  DeviceTree tree;
  // 1023 bytes is the longest text that fits, 1024 the shortest that does not.
  const std::string t1023(1023, 'a'), t1024(1024, 'b'), t2000(2000, 'c');
  // A 1023-byte text of two-byte characters plus one: the cut keeps whole ones.
  std::string utf;
  while (utf.size() < 1030) utf += "\xc3\xa9";
  // 1020 bytes would fit alone. The icon is refused because the resource base comes in front of
  // it: "/root/gui/" adds 10 and makes 1030.
  const std::string longIcon(1020, 'i');
  tree.Description(Doc(
      "<osdPageList>" +
      Page("P",
           "<menuList><menu name=\"m\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><menuitemList>"
           "<menuitem name=\"it\" text=\"t\" textvalue=\"" + t2000 + "\" index=\"9\" state=\"STATE_DISABLED\"/>"
           "<menuitem text=\"u\" textvalue=\"" + utf + "\" index=\"1\"/>"
           "</menuitemList></menu></menuList>"
           "<Lists><list name=\"l\" type=\"LISTTYPE_STATIC\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><listItems>"
           "<item text=\"" + t1023 + "\"/><item text=\"" + t1024 + "\"/><item text=\"ok\" icon=\"" + longIcon + "\"/>"
           "<item text=\"last\"/></listItems></list></Lists>") +
      "</osdPageList><textTableList><textTable name=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" columns=\"1\" "
      "backgroundcolor=\"0\"><textItemList><textItem text=\"" + t2000 + "\" row=\"3\" column=\"0\" "
      "foregroundcolor=\"0x12345678\" mergecolumns=\"TRUE\"/></textItemList></textTable></textTableList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  Pages pages = GetPages(p);
  const guiMenuItemType* it = pages.p[0]->menus[0]->items[0];
  EXPECT_EQ(std::strlen(it->row.textvalue), 1023u);
  EXPECT_EQ(it->row.state, GUI_STATE_DISABLED);  // neighbours intact
  EXPECT_EQ(it->index, 9);
  EXPECT_STREQ(it->name, "it");
  const guiMenuItemType* u = pages.p[0]->menus[0]->items[1];
  // The text is 515 characters of two bytes. A cut at 1023 would split the 512th, so 511 whole
  // ones remain, 1022 bytes.
  EXPECT_EQ(std::strlen(u->row.textvalue), 1022u);
  const guiListType* l = pages.p[0]->lists[0];
  ASSERT_EQ(l->nbItems, 2);  // 1024 characters and the over-long icon path are refused
  EXPECT_EQ(std::strlen(l->items[0]->row.text), 1023u);
  EXPECT_STREQ(l->items[1]->row.text, "last");
  guiTextTableType* tables[GUI_MAX_TEXT_TABLES] = {};
  unsigned short nt = 0;
  p.GetTextTables(tables, &nt);
  ASSERT_EQ(nt, 1);
  const guiTextItemType* cell = tables[0]->items[0];
  // The row, colour and merge checks that follow show that the 2000-byte text did not run into the
  // fields beside it.
  EXPECT_EQ(std::strlen(cell->row.text), 1023u);
  EXPECT_EQ(cell->row.row, 3);
  EXPECT_EQ(cell->row.foregroundcolor, 0x12345678u);
  EXPECT_EQ(cell->row.mergecolumns, 1);
}

// The base in front of a file name is the working directory as seen from the device root, followed
// by the url. When that directory is outside the root, only the url is left. Working directory and
// DEVICE_ROOT belong to the whole process, so the order of the steps matters and the root is set
// back at the end.
TEST(ParserRules, ResourceBaseFollowsTheWorkingDirectory) {
  DeviceTree tree;
  tree.Description(Doc("<osdPageList>" + Page("P", "<buttonList>" + Button("b", 1, 1, "file=\"b.bmp\"") +
                                                       "</buttonList><bitmapList><bitmap name=\"bm\" file=\"b.bmp\" "
                                                       "x=\"1\" y=\"1\"/></bitmapList>") +
                       "</osdPageList>"));
  // Button and bitmap name the same file, so the locale copy can only make a difference through
  // the kind of element.
  tree.Write("/etc/kelvaro_locale/b.bmp", "x");
  {
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);
    Pages pages = GetPages(p);
    EXPECT_STREQ(pages.p[0]->buttons[0]->part.file, "/root/gui/b.bmp");  // buttons never take the locale one
    EXPECT_STREQ(pages.p[0]->bitmaps[0]->bitmap.file, "/etc/kelvaro_locale/b.bmp");
    // A second reading replaces the parameters and the base (asan: no leak).
    ASSERT_EQ(Parse(p), RM_OK);
  }
  // A working directory outside the device tree: the url alone.
  const std::string inside = tree.Host("/root");
  ASSERT_EQ(::chdir("/"), 0);
  {
    RMkelvaroGuiParser p;
    // An absolute path is looked up below the device root, so the full host path ends up pointing
    // at a file that is not there.
    ASSERT_EQ(Parse(p, (inside + "/gui/kelvaro.xml").c_str()), RM_ERROR);  // a host path is not a device path
  }
  // The relative description path needs this directory again. Moving DEVICE_ROOT to another folder
  // then puts the same directory outside the root without losing the file.
  ASSERT_EQ(::chdir(inside.c_str()), 0);
  ::setenv("DEVICE_ROOT", (tree.Root() + "/elsewhere").c_str(), 1);
  {
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);  // "gui/kelvaro.xml" is relative: read from the working directory
    Pages pages = GetPages(p);
    EXPECT_STREQ(pages.p[0]->buttons[0]->part.file, "gui/b.bmp");
  }
  ::setenv("DEVICE_ROOT", tree.Root().c_str(), 1);
}

// Later elements overwrite earlier ones. A missing default clears the flag, as "overwrite" shows,
// but an unknown word keeps the earlier value, so "maybe" after "TRUE" leaves 1. A missing height
// reads as 0.
TEST(ParserRules, ScreenFormatRules) {
  const struct {
    const char* what;
    std::string body;
    RMuint16 w, h;
    RMuint8 flag;
  } cases[] = {
      {"none", "", 0, 0, 0},
      {"width only", "<screenFormat width=\"640\"/>", 640, 0, 0},
      {"overwrite", "<screenFormat width=\"640\" height=\"480\" default=\"true\"/><SCREENFORMAT width=\"720\" height=\"576\"/>", 720, 576, 0},
      {"other word leaves the flag", "<screenFormat width=\"1\" height=\"2\" default=\"TRUE\"/><screenFormat width=\"3\" height=\"4\" default=\"maybe\"/>", 3, 4, 1},
  };
  for (const auto& c : cases) {
    DeviceTree tree;
    tree.Description(Doc(c.body));
    RMkelvaroGuiParser p;
    ASSERT_EQ(Parse(p), RM_OK);
    // Filled with nines so that a field the getter did not write would fail the checks; even
    // without a screenFormat element it must write zeros.
    guiScreenFormatType f{9, 9, 9, 9};
    EXPECT_EQ(p.GetScreenFormat(&f), RM_OK);
    EXPECT_EQ(f.width, c.w) << c.what;
    EXPECT_EQ(f.height, c.h) << c.what;
    EXPECT_EQ(f.defaultFlag, c.flag) << c.what;
  }
}

// When there is nothing to copy, the getter succeeds and writes neither the table nor the count. A
// caller must therefore set its count to 0 beforehand, or it will go on to use stale entries.
TEST(ParserRules, CopyOutWithoutEntriesLeavesTheCallersTable) {
  DeviceTree tree;
  tree.Description(Doc("<osdPageList>" + Page("P") + "</osdPageList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  guiBitmapType marker{};
  guiBitmapType* bitmaps[GUI_MAX_EVENT_BITMAPS];
  for (auto& b : bitmaps) b = &marker;
  // Any value but 0 will do, so that a count reset by the getter would be noticed.
  unsigned short n = 3;
  EXPECT_EQ(p.GetEventBitmaps(bitmaps, &n), RM_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(bitmaps[79], &marker);
}

// The item is looked up by name on one page, given by a zero-based index. With a single page only
// index 0 is valid, and larger ones must fail before the table is read: 1 is just past the count,
// 50 past the whole table.
TEST(ParserRules, MenuLinkUpdateChecksThePage) {
  DeviceTree tree;
  tree.Description(Doc("<osdPageList>" +
                       Page("P", "<menuList><menu name=\"m\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><menuitemList>"
                                 "<menuitem name=\"noevent\" text=\"a\" index=\"0\"/>"
                                 "<menuitem name=\"item\" text=\"b\" index=\"1\"><eventList><event name=\"OnActivate\" "
                                 "command=\"C\" link=\"old\"/></eventList></menuitem>"
                                 "</menuitemList></menu></menuList>") +
                       "</osdPageList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  char item[] = "item", noevent[] = "noevent", missing[] = "missing", link[] = "new";
  EXPECT_EQ(p.UpdateMenuLink(item, link, 1), RM_ERROR);  // past the page count
  EXPECT_EQ(p.UpdateMenuLink(item, link, 50), RM_ERROR);
  EXPECT_EQ(p.UpdateMenuLink(item, link, 0xFFFFFFFFul), RM_ERROR);
  // This item exists but has no event whose link could be replaced; the next call names no item at
  // all.
  EXPECT_EQ(p.UpdateMenuLink(noevent, link, 0), RM_ERROR);
  EXPECT_EQ(p.UpdateMenuLink(missing, link, 0), RM_ERROR);
  EXPECT_EQ(p.UpdateMenuLink(item, link, 0), RM_OK);
  Pages pages = GetPages(p);
  // The new link is read from the parser's page and not from the caller's array, which shows that
  // the update reached the stored event.
  EXPECT_STREQ(pages.p[0]->menus[0]->items[1]->events[0]->link, "new");
}

// Three limits apply to text set at run time: a field string is cut to its maxLength, a plain
// string takes any length tried here, and a text table cell is cut to 1023 bytes. A cut is no
// error, so callers get RM_OK and must read the text back to see what was kept.
TEST(ParserRules, RunTimeTextWritesStayInTheirFields) {
  DeviceTree tree;
  tree.Description(Doc(
      "<osdPageList>" +
      Page("P", "<stringList><string name=\"f\" maxLength=\"4\" text=\"ab\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/>"
                "<string name=\"l\" text=\"label\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></stringList>") +
      "</osdPageList><textTableList><textTable name=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" columns=\"1\" "
      "backgroundcolor=\"0\"><textItemList><textItem text=\"x\" row=\"0\" column=\"0\"/></textItemList></textTable>"
      "</textTableList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  Pages pages = GetPages(p);
  guiStringType* field = pages.p[0]->strings[0];
  guiStringType* label = pages.p[0]->strings[1];
  EXPECT_EQ(p.SetStringText(field, "abcdefgh"), RM_OK);
  EXPECT_STREQ(field->part.text, "abcd");
  // maxLength counts bytes: the text has three characters but 1 + 2 + 2 = 5 bytes. A cut at 4
  // would split the last character, so 3 bytes stay.
  EXPECT_EQ(p.SetStringText(field, "x\xc3\xa9\xc3\xa9"), RM_OK);  // whole characters only
  EXPECT_STREQ(field->part.text, "x\xc3\xa9");
  // Far longer than the "label" it replaces, so the room for a plain string cannot be fixed by its
  // first text.
  EXPECT_EQ(p.SetStringText(label, std::string(3000, 'z').c_str()), RM_OK);
  EXPECT_EQ(std::strlen(label->part.text), 3000u);
  EXPECT_EQ(p.SetStringText(nullptr, "a"), RM_ERROR);
  guiTextTableType* tables[GUI_MAX_TEXT_TABLES] = {};
  unsigned short nt = 0;
  p.GetTextTables(tables, &nt);
  EXPECT_EQ(p.SetTextItemText(tables[0]->items[0], std::string(5000, 'q').c_str()), RM_OK);
  EXPECT_EQ(std::strlen(tables[0]->items[0]->row.text), 1023u);
}

}  // namespace
