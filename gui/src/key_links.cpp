// Automatic key links: every arrow-key link a page or popup leaves empty is
// filled with the name of the nearest object exactly in the same column (up,
// down) or row (left, right) of its group. Comparisons are strict and
// unsigned, starting from the bounds 0 (up, left) and 1000 (down, right), in
// table order, so the first of equally near objects wins, nothing at 0 is an
// up or left neighbour and nothing at 1000 or beyond a down or right one.
// An explicit link always stays.
#include <vector>

#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"

namespace {

enum Dir { kLeft, kUp, kRight, kDown };

struct Node {
  RMuint16 x, y;
  bool target;       // may be chosen as a neighbour
  const char* name;
  char** link[4];    // keyleft, keyup, keyright, keydown
};

void LinkGroup(const std::vector<Node>& group) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    const Node& o = group[i];
    const Node* cand[4] = {nullptr, nullptr, nullptr, nullptr};
    RMuint16 upBound = 0, leftBound = 0, downBound = 1000, rightBound = 1000;
    for (std::size_t j = 0; j < group.size(); ++j) {
      const Node& c = group[j];
      if (j == i || !c.target) continue;
      if (c.x == o.x) {
        if (c.y < o.y && c.y > upBound) cand[kUp] = &c, upBound = c.y;
        if (c.y > o.y && c.y < downBound) cand[kDown] = &c, downBound = c.y;
      } else if (c.y == o.y) {
        if (c.x < o.x && c.x > leftBound) cand[kLeft] = &c, leftBound = c.x;
        if (c.x > o.x && c.x < rightBound) cand[kRight] = &c, rightBound = c.x;
      }
    }
    for (int d = 0; d < 4; ++d) {
      char** link = o.link[d];
      if (!cand[d] || !cand[d]->name || (*link && **link)) continue;
      if (char* copy = gui::StrDup(cand[d]->name)) {
        gui::Free(*link);
        *link = copy;
      }
    }
  }
}

void AddButtons(std::vector<Node>* group, guiButtonType* const* buttons, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    guiButtonType* b = buttons[i];
    if (!b) continue;
    group->push_back(Node{b->part.x, b->part.y, b->part.state != GUI_STATE_DISABLED, b->name,
                          {&b->keyleft, &b->keyup, &b->keyright, &b->keydown}});
  }
}

}  // namespace

RMstatus RMkelvaroGuiParser::DoPopupAutoKeyNavigation(guiPopupType* popup) {
  if (!popup) return RM_OK;
  std::vector<Node> buttons;
  AddButtons(&buttons, popup->buttons, popup->nbButtons);
  LinkGroup(buttons);
  // Typed strings (input fields) link among themselves; labels take no part.
  std::vector<Node> strings;
  for (unsigned i = 0; i < popup->nbStrings; ++i) {
    guiStringType* s = popup->strings[i];
    if (!s || s->part.type == GUI_STRING_PLAIN) continue;
    strings.push_back(Node{s->part.x, s->part.y, true, s->name, {&s->keyleft, &s->keyup, &s->keyright, &s->keydown}});
  }
  LinkGroup(strings);
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::DoPageAutoKeyNavigation(guiOsdPageType* page) {
  if (!page) return RM_OK;
  std::vector<Node> buttons;
  AddButtons(&buttons, page->buttons, page->nbButtons);
  LinkGroup(buttons);
  for (unsigned m = 0; m < page->nbMenus; ++m) {
    const guiMenuType* menu = page->menus[m];
    for (unsigned i = 0; menu && i < menu->nbItems; ++i) {
      const guiMenuItemType* item = menu->items[i];
      if (!item || item->nbButtons < 2) continue;
      std::vector<Node> group;
      AddButtons(&group, item->buttons, item->nbButtons);
      LinkGroup(group);
    }
  }
  return RM_OK;
}
