// Automatic key links of a page and a popup against a hand-derived table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gui/gui_parser.h"
#include "gui_test_doc.h"
#include "gui_test_tree.h"

namespace {

struct Links {
  const char* left;
  const char* up;
  const char* right;
  const char* down;
};

std::string Show(const char* s) { return s ? s : "-"; }

template <class T>
void Expect(const std::string& who, const T* o, const Links& want) {
  ASSERT_NE(o, nullptr) << who;
  EXPECT_EQ(Show(o->keyleft), Show(want.left)) << who << " left";
  EXPECT_EQ(Show(o->keyup), Show(want.up)) << who << " up";
  EXPECT_EQ(Show(o->keyright), Show(want.right)) << who << " right";
  EXPECT_EQ(Show(o->keydown), Show(want.down)) << who << " down";
}

TEST(KeyLinks, PageAndPopupTable) {
  guitest::DeviceTree tree;
  tree.Description(guitest::ReadFile(guitest::Fixture("key_links.xml")));
  RMkelvaroGuiParser p;
  ASSERT_EQ(guitest::Parse(p), RM_OK);
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  guiPopupType* popups[GUI_MAX_POPUPS] = {};
  unsigned short np = 0, npp = 0;
  p.GetPages(pages, &np);
  p.GetPopups(popups, &npp);
  ASSERT_EQ(np, 1);
  ASSERT_EQ(npp, 1);

  const std::map<std::string, Links> page = {
      {"A", {nullptr, nullptr, "B", "D"}},      // nearest in its row and column
      {"B", {"A", nullptr, nullptr, "C"}},
      {"C", {nullptr, "B", nullptr, nullptr}},  // five pixels lower: not in A's row
      {"D", {nullptr, "A", nullptr, "F"}},      // the disabled E is never chosen
      {"E", {nullptr, "D", nullptr, "F"}},      // but receives links
      {"F", {nullptr, "D", nullptr, nullptr}},  // no link into the menu item's group
      {"G", {nullptr, nullptr, "H", nullptr}},
      {"H", {nullptr, nullptr, nullptr, nullptr}},  // G at x 0 is no left link, I at 1000 no right link
      {"I", {"H", nullptr, nullptr, nullptr}},
      {"J", {nullptr, nullptr, "Explicit", nullptr}},  // an explicit link wins
      {"K", {"J", nullptr, nullptr, nullptr}},
      {"L", {nullptr, nullptr, nullptr, nullptr}},  // two buttons at one spot
      {"M", {nullptr, nullptr, nullptr, nullptr}},
  };
  const guiOsdPageType* pg = pages[0];
  ASSERT_EQ(pg->nbButtons, page.size());
  for (unsigned i = 0; i < pg->nbButtons; ++i) Expect(pg->buttons[i]->name, pg->buttons[i], page.at(pg->buttons[i]->name));
  Expect("PageInput", pg->strings[0], Links{nullptr, nullptr, nullptr, nullptr});  // page strings get none
  const guiMenuItemType* two = pg->menus[0]->items[0];
  Expect("N", two->buttons[0], Links{nullptr, nullptr, "O", nullptr});
  Expect("O", two->buttons[1], Links{"N", nullptr, nullptr, nullptr});
  Expect("P", pg->menus[0]->items[1]->buttons[0], Links{nullptr, nullptr, nullptr, nullptr});  // one-button item

  const guiPopupType* pp = popups[0];
  Expect("S3", pp->strings[0], Links{nullptr, nullptr, nullptr, "S1"});  // past the label
  Expect("S2", pp->strings[1], Links{nullptr, nullptr, nullptr, nullptr});
  Expect("S1", pp->strings[2], Links{nullptr, "S3", nullptr, nullptr});
  Expect("Q", pp->buttons[0], Links{nullptr, nullptr, "R", nullptr});  // no link to the strings above
  Expect("R", pp->buttons[1], Links{"Q", nullptr, nullptr, nullptr});
}

}  // namespace
