// Table capacities, id bands and release, also when allocations fail.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"

namespace {

using guitest::Button;
using guitest::DeviceTree;
using guitest::Doc;
using guitest::Page;
using guitest::Parse;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Text, position and size are all given, so a string missing from a count was lost to a limit and
// not to a missing attribute. Callers start i again at 0 for each list, so the same names come
// back in other pages and popups.
std::string Str(int i) {
  return "<string name=\"s" + std::to_string(i) + "\" text=\"t\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/>";
}

// Each list is longer than its table: 60 pages for 50 places, 300 commands for 256, 130 popups for
// 128, 40 events for 32, and 40 buttons for 28. The surplus is left out and the parse still
// returns RM_OK.
TEST(ParserCapacity, TablesStopAtTheirCapacity) {
  DeviceTree tree;
  std::string pages, commands, popups, buttons, events;
  for (int i = 0; i < 40; ++i) buttons += Button("b" + std::to_string(i), i, 0);
  pages += Page("P0", "<buttonList>" + buttons + "</buttonList>");
  for (int i = 1; i < 60; ++i) pages += Page("P" + std::to_string(i));
  for (int i = 0; i < 300; ++i) commands += "<command name=\"c" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\"/>";
  for (int i = 0; i < 130; ++i) popups += "<popup name=\"p\" file=\"f\" x=\"0\" y=\"0\"/>";
  for (int i = 0; i < 40; ++i) events += "<event name=\"e\" command=\"c\"/>";
  tree.Description(Doc("<osdPageList>" + pages + "</osdPageList><commandList>" + commands +
                       "</commandList><popupList>" + popups + "</popupList><eventList>" + events + "</eventList>"));
  RMkelvaroGuiParser p;
  ASSERT_EQ(Parse(p), RM_OK);
  // The getters are given no array size, so each array needs the full GUI_MAX length of its table.
  guiOsdPageType* pg[GUI_MAX_PAGES] = {};
  guiCommandType* cm[GUI_MAX_COMMANDS] = {};
  guiPopupType* pp[GUI_MAX_POPUPS] = {};
  guiEventType* ev[GUI_MAX_GLOBAL_EVENTS] = {};
  unsigned short np = 0, nc = 0, npp = 0, ne = 0;
  p.GetPages(pg, &np);
  p.GetCommands(cm, &nc);
  p.GetPopups(pp, &npp);
  p.GetEvents(ev, &ne);
  EXPECT_EQ(np, 50);
  EXPECT_EQ(nc, 256);
  // Each id was written equal to its position, so 255 in the last place shows that the first 256
  // commands stayed, in document order.
  EXPECT_EQ(cm[255]->id, 255u);
  EXPECT_EQ(npp, 128);
  EXPECT_EQ(ne, 32);
  EXPECT_EQ(pg[0]->nbButtons, 28);
  EXPECT_EQ(pg[0]->buttons[27]->id, 0x20000u + 27);  // items past capacity are not read: no ids
  p.Close();
  p.GetPages(pg, &np);
  // Once closed, the parser has no pages to hand out and the getter fails, while a second Close
  // still returns RM_OK.
  EXPECT_EQ(p.GetPages(pg, &np), RM_ERROR);
  EXPECT_EQ(p.Close(), RM_OK);
}

TEST(ParserCapacity, StringsPastTheirBandAreDropped) {
  DeviceTree tree;
  // 50 x 128 page strings and 82 x 128 + 104 popup strings: 17000.
  std::string pages, popups, page128;
  for (int i = 0; i < 128; ++i) page128 += Str(i);
  for (int i = 0; i < 50; ++i) pages += Page("P" + std::to_string(i), "<stringList>" + page128 + "</stringList>");
  for (int i = 0; i < 83; ++i) {
    std::string list;
    for (int j = 0; j < (i < 82 ? 128 : 104); ++j) list += Str(j);
    popups += "<popup name=\"pp" + std::to_string(i) + "\" file=\"f\" x=\"0\" y=\"0\"><stringList>" + list +
              "</stringList></popup>";
  }
  tree.Description(Doc("<osdPageList>" + pages + "</osdPageList><popupList>" + popups + "</popupList>"));
  RMkelvaroGuiParser p;
  CaptureStderr();
  ASSERT_EQ(Parse(p), RM_OK);
  // 17000 - 16384 = 616 strings are dropped, but the whole output is compared, so the warning may
  // appear only once.
  EXPECT_EQ(GetCapturedStderr(), "GUI description: too many strings, ids past 0x7fff dropped\n");
  guiOsdPageType* pg[GUI_MAX_PAGES] = {};
  guiPopupType* pp[GUI_MAX_POPUPS] = {};
  unsigned short np = 0, npp = 0;
  p.GetPages(pg, &np);
  p.GetPopups(pp, &npp);
  // A popup keeps its place in the table even when its strings are dropped.
  ASSERT_EQ(npp, 83);
  unsigned total = 0;
  RMuint32 highest = 0;
  for (unsigned i = 0; i < np; ++i) total += pg[i]->nbStrings;
  for (unsigned i = 0; i < npp; ++i) {
    total += pp[i]->nbStrings;
    for (unsigned j = 0; j < pp[i]->nbStrings; ++j) highest = std::max(highest, pp[i]->strings[j]->id);
  }
  EXPECT_EQ(total, 16384u);
  EXPECT_EQ(highest, 0x7fffu);  // nothing reads as the global events' 0x8000
  // The pages take 50 x 128 = 6400 ids, which leaves 9984 = 78 x 128. Popups 0 to 77 are therefore
  // full and popup 78 is the first without strings.
  EXPECT_EQ(pp[78]->nbStrings, 0);
}

// 6 menus x 10 items x 28 buttons ask for 1680 ids where 1024 exist, although no single item
// exceeds the 28 buttons it may hold.
TEST(ParserCapacity, MenuItemButtonsPastTheirBandAreDropped) {
  DeviceTree tree;
  std::string items;
  for (int i = 0; i < 10; ++i) {
    std::string buttons;
    for (int j = 0; j < 28; ++j) buttons += Button("b", j, i);
    items += "<menuitem text=\"t\" index=\"" + std::to_string(i) + "\"><buttonList>" + buttons + "</buttonList></menuitem>";
  }
  std::string menus;
  for (int m = 0; m < 6; ++m)
    menus += "<menu name=\"m\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"><menuitemList>" + items + "</menuitemList></menu>";
  tree.Description(Doc("<osdPageList>" + Page("P", "<menuList>" + menus + "</menuList>") + "</osdPageList>"));
  RMkelvaroGuiParser p;
  CaptureStderr();
  ASSERT_EQ(Parse(p), RM_OK);
  EXPECT_EQ(GetCapturedStderr(), "GUI description: too many menu item buttons, ids past 0x7ff dropped\n");
  guiOsdPageType* pg[GUI_MAX_PAGES] = {};
  unsigned short np = 0;
  p.GetPages(pg, &np);
  unsigned total = 0;
  for (unsigned m = 0; m < pg[0]->nbMenus; ++m)
    for (unsigned i = 0; i < pg[0]->menus[m]->nbItems; ++i) {
      const guiMenuItemType* it = pg[0]->menus[m]->items[i];
      total += it->nbButtons;
      for (unsigned b = 0; b < it->nbButtons; ++b) EXPECT_LT(it->buttons[b]->id, 0x800u);
    }
  // 1024 is not a multiple of 28, so the cut falls inside one item's button list and not between
  // two items.
  EXPECT_EQ(total, 1024u);
}

TEST(ParserCapacity, ListRowsThatCannotBeMadeDropTheList) {
  DeviceTree tree;
  tree.Description(Doc("<osdPageList>" +
                       Page("P", "<Lists><list name=\"files\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></Lists>") +
                       Page("Q", "<Lists><list name=\"later\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></Lists>") +
                       "</osdPageList>"));
  RMkelvaroGuiParser p;
  // Failing by size leaves the pages themselves alone: both are still there below. The setting
  // lasts for the whole parse, which is why the list of the second page is lost too.
  gui::AllocFailSize(sizeof(guiListItemType));
  ASSERT_EQ(Parse(p), RM_OK);
  gui::AllocFailSize(0);
  guiOsdPageType* pg[GUI_MAX_PAGES] = {};
  unsigned short np = 0;
  p.GetPages(pg, &np);
  ASSERT_EQ(np, 2);
  EXPECT_EQ(pg[0]->nbLists, 0);  // dropped, the rows it had made released (asan)
  EXPECT_EQ(pg[1]->nbLists, 0);
}

TEST(ParserCapacity, EveryFailedAllocationIsHandled) {
  DeviceTree tree;
  tree.Description(guitest::ReadFile(guitest::Fixture("all_kinds.xml")));
  tree.Locale(guitest::ReadFile(guitest::Fixture("all_kinds_locale.def")));
  // Each round moves the point of failure three allocations further, with a fresh parser that is
  // also destroyed after its broken parse. The status is ignored because a failure may or may not
  // end the parse.
  for (long n = 1; n < 1600; n += 3) {
    RMkelvaroGuiParser p;
    gui::AllocFailAfter(n);
    CaptureStderr();
    Parse(p);
    GetCapturedStderr();
    // Switched off before the checks, so that the getter and the next round's constructor run with
    // normal allocation.
    gui::AllocFailAfter(-1);
    guiOsdPageType* pg[GUI_MAX_PAGES] = {};
    unsigned short np = 0;
    p.GetPages(pg, &np);
    // A failed page must not leave a hole: each entry below the count has to be usable.
    for (unsigned i = 0; i < np; ++i) ASSERT_NE(pg[i], nullptr);
  }
}

}  // namespace
