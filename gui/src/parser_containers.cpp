// Element readers of the objects that hold others: pages, popups, menus
// with their items, and lists with their rows. Attributes are read in the
// order of the description format; the first missing required attribute,
// refused word or failed condition drops the element with all it holds.
#include <cstring>
#include <string>

#include "gui/gui_parser.h"
#include "parser_draft.h"

using gui::Attr;
using gui::Draft;
using gui::NameIs;

// Builds one object per XML element, with its attributes first and its child lists after them. The
// object sits in a Draft tied to its free function, so an early return drops it, and Take at the
// end hands it to the caller. Child lists go to their own list readers, whose outcome does not
// decide the fate of the holder, and unknown child elements are skipped. Pages and popups are
// numbered from the current table count, menus and lists from counters. Key navigation is worked
// out last, when the children are in place.
guiOsdPageType* RMkelvaroGuiParser::ParseOsdPage(TiXmlElement* e) {
  Draft<guiOsdPageType> p(FreeOsdPage);
  if (!p || !gui::CopyRequired(e, "name", &p->name)) return nullptr;
  const char* file = Attr(e, "file");
  if (!file || !(p->background.file = ResourcePath(file))) return nullptr;
  p->background.x = gui::U16(Attr(e, "x"));
  p->background.y = gui::U16(Attr(e, "y"));
  if (!gui::VisibleFlag(e, "visible", &p->background.visible)) return nullptr;
  if (!gui::CopyOptional(e, "selectedObject", &p->selectedObject)) return nullptr;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "eventList")) ParseEventList(c, p->events, &p->nbEvents, GUI_MAX_EVENTS);
    else if (NameIs(c, "buttonList")) ParseButtonList(c, p->buttons, &p->nbButtons, nullptr);
    else if (NameIs(c, "stringList")) ParseStringList(c, p->strings, &p->nbStrings);
    else if (NameIs(c, "bitmapList")) ParseBitmapList(c, p->bitmaps, &p->nbBitmaps);
    else if (NameIs(c, "menuList")) ParseMenuList(c, p->menus, &p->nbMenus);
    else if (NameIs(c, "Lists")) ParseLists(c, p->lists, &p->nbLists);
  }
  // The id equals the number of pages held so far, so the caller has to add this page before it
  // reads the next one.
  p->id = m_nbPages;
  DoPageAutoKeyNavigation(p.get());
  return p.Take();
}

// Unlike a page, a popup must state its x and y. It holds events, strings, buttons and lists;
// bitmapList and menuList elements are passed over.
guiPopupType* RMkelvaroGuiParser::ParsePopup(TiXmlElement* e) {
  Draft<guiPopupType> p(FreePopup);
  if (!p || !gui::CopyRequired(e, "name", &p->name)) return nullptr;
  const char* file = Attr(e, "file");
  // Two conditions in one: the attribute must be there, and the path built from it must not be
  // null.
  if (!file || !(p->background.file = ResourcePath(file))) return nullptr;
  if (!gui::RequiredU16(e, "x", &p->background.x) || !gui::RequiredU16(e, "y", &p->background.y)) return nullptr;
  if (!gui::VisibleFlag(e, "visible", &p->background.visible)) return nullptr;
  p->background.transparentcolor = gui::Colour(e, "transparentcolor");
  if (!gui::FalseDefaultFlag(e, "usetransparentcolor", &p->background.usetransparentcolor)) return nullptr;
  if (!gui::CopyOptional(e, "selectedObject", &p->selectedObject)) return nullptr;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "eventList")) ParseEventList(c, p->events, &p->nbEvents, GUI_MAX_EVENTS);
    else if (NameIs(c, "stringList")) ParseStringList(c, p->strings, &p->nbStrings);
    else if (NameIs(c, "buttonList")) ParseButtonList(c, p->buttons, &p->nbButtons, nullptr);
    else if (NameIs(c, "Lists")) ParseLists(c, p->lists, &p->nbLists);
  }
  // With two popups already held, the next gets GUI_ID_POPUP + 2. The id is set before the key
  // navigation is worked out.
  p->id = GUI_ID_POPUP + m_nbPopups;
  DoPopupAutoKeyNavigation(p.get());
  return p.Take();
}

// The id is taken as the last step that can fail, so a menu dropped for a bad attribute uses up no
// number.
guiMenuType* RMkelvaroGuiParser::ParseMenu(TiXmlElement* e) {
  Draft<guiMenuType> m(FreeMenu);
  if (!m || !gui::CopyRequired(e, "name", &m->name)) return nullptr;
  tagRMMenuObject& part = m->part;
  if (!gui::RequiredU16(e, "x", &part.x) || !gui::RequiredU16(e, "y", &part.y) ||
      !gui::RequiredU16(e, "width", &part.width) || !gui::RequiredU16(e, "height", &part.height))
    return nullptr;
  part.backgroundcolor = gui::Colour(e, "backgroundcolor");
  part.foregroundcolor = gui::Colour(e, "foregroundcolor");
  part.outlinecolor = gui::Colour(e, "outlinecolor");
  part.menuOutlineColor = gui::Colour(e, "menuOutlineColor");
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  const char* font = Attr(e, "fontfile");
  // A missing font falls back to the default. The name is duplicated in both cases, so the menu
  // has its own copy to free.
  if (!(part.fontfile = gui::StrDup(font ? font : gui::kDefaultFont))) return nullptr;
  // The flag is read into a local byte and then assigned, as the helper writes through a pointer
  // to RMuint8.
  RMuint8 rounded = 0;
  if (!gui::VisibleFlag(e, "rounded", &rounded)) return nullptr;
  part.rounded = rounded;
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  if (!gui::CopyOptional(e, "keyleft", &m->keyleft) || !gui::CopyOptional(e, "keyright", &m->keyright))
    return nullptr;
  part.shown = 1;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "eventList")) ParseEventList(c, m->events, &m->nbEvents, GUI_MAX_EVENTS);
    else if (NameIs(c, "menuitemList")) ParseMenuItemList(c, m->items, &m->nbItems, m.get());
  }
  // The third argument is the distance to the next id band, which limits menu ids to those below
  // GUI_ID_MENU_BUTTON. A failure drops the menu with its items.
  if (!TakeId(&m_counters.menus, GUI_ID_MENU, GUI_ID_MENU_BUTTON - GUI_ID_MENU, "menus", &m->id)) return nullptr;
  return m.Take();
}

// The name is optional here, but text and index are required. The owning menu is only passed
// through to the readers of the item's buttons.
guiMenuItemType* RMkelvaroGuiParser::ParseMenuItem(TiXmlElement* e, guiMenuType* menu) {
  Draft<guiMenuItemType> it(FreeMenuItem);
  if (!it || !gui::CopyOptional(e, "name", &it->name)) return nullptr;
  const char* text = Attr(e, "text");
  if (!text || !(it->row.text = LocalizedCopy(text))) return nullptr;
  if (const char* value = Attr(e, "textvalue")) {
    // A longer value is shortened rather than refused, and the cut length leaves one byte free. No
    // terminator is written, so the copy relies on the new row being zeroed.
    const std::size_t n = gui::Utf8CutLength(value, GUI_TEXT_FIELD - 1);
    std::memcpy(it->row.textvalue, value, n);
  }
  const char* index = Attr(e, "index");
  if (!index) return nullptr;
  it->index = gui::U8(index);
  it->row.state = gui::StateWord(e);
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "eventList")) ParseEventList(c, it->events, &it->nbEvents, GUI_MAX_EVENTS);
    else if (NameIs(c, "buttonList")) ParseButtonList(c, it->buttons, &it->nbButtons, menu);
  }
  return it.Take();
}

// The type decides who supplies the rows: a static list reads them from its listItems element,
// while file and dynamic lists get a full set of empty rows here.
guiListType* RMkelvaroGuiParser::ParseList(TiXmlElement* e) {
  Draft<guiListType> l(FreeList);
  if (!l || !gui::CopyRequired(e, "name", &l->name)) return nullptr;
  tagRMListObject& part = l->part;
  if (!gui::RequiredU16(e, "x", &part.x) || !gui::RequiredU16(e, "y", &part.y) ||
      !gui::RequiredU16(e, "width", &part.width) || !gui::RequiredU16(e, "height", &part.height))
    return nullptr;
  part.backgroundcolor = gui::Colour(e, "backgroundcolor");
  part.foregroundcolor = gui::Colour(e, "foregroundcolor");
  part.transparentcolor = gui::Colour(e, "transparentcolor");
  const char* font = Attr(e, "fontfile");
  if (!(part.fontfile = gui::StrDup(font ? font : gui::kDefaultFont))) return nullptr;
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  if (!gui::CopyOptional(e, "keyleft", &l->keyleft) || !gui::CopyOptional(e, "keyright", &l->keyright))
    return nullptr;
  const char* type = Attr(e, "type");
  // A missing type means a file list. The words are compared exactly, so any other spelling, even
  // in lower case, gives a static list.
  if (!type || std::strcmp(type, "LISTTYPE_FILE") == 0) l->type = GUI_LIST_FILE;
  else if (std::strcmp(type, "LISTTYPE_DYNAMIC") == 0) l->type = GUI_LIST_DYNAMIC;
  else l->type = GUI_LIST_STATIC;
  // Only a true value inverts; a missing or unreadable word counts as 0 and does not drop the
  // list.
  part.invertDisplay = gui::ReadBool(Attr(e, "invertDisplay")) == gui::Bool::True ? 1 : 0;
  // The default depends on two earlier values, so invertDisplay and foregroundcolor must be read
  // before it: an inverted list without an outline colour takes its foreground colour, others take
  // 0.
  part.outlinecolor = gui::Colour(e, "outlinecolor", part.invertDisplay ? part.foregroundcolor : 0);
  part.iconWidth = gui::U16(Attr(e, "iconWidth"));
  // The height is read only when the width is not 0, so iconheight alone has no effect.
  if (part.iconWidth) part.iconheight = gui::U16(Attr(e, "iconheight"));
  const char* indicator = Attr(e, "scrollIndicator");
  const char* indicatorWidth = Attr(e, "scrollIndicatorWidth");
  // Both attributes are needed; one without the other is ignored and the list is kept. Once both
  // are given, a null path drops the list.
  if (indicator && indicatorWidth) {
    if (!(part.scrollIndicator = ResourcePath(indicator))) return nullptr;
    part.scrollIndicatorWidth = gui::U16(indicatorWidth);
  }
  part.shown = 1;
  // Comes before the children are read, and nbItems is not raised: the rows are storage to be
  // filled later, not entries.
  if (l->type != GUI_LIST_STATIC) {
    // The navigation fills these rows; a list without all of them is dropped.
    for (unsigned i = 0; i < GUI_MAX_LIST_ITEMS; ++i)
      if (!(l->items[i] = static_cast<guiListItemType*>(gui::Calloc(1, sizeof(guiListItemType))))) return nullptr;
  }
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "eventList")) {
      ParseEventList(c, l->events, &l->nbEvents, GUI_MAX_EVENTS);
    } else if (NameIs(c, "listItems")) {
      // The rows allocated above already occupy l->items, which ParseListItems would fill, so such
      // an element drops the whole list.
      if (l->type != GUI_LIST_STATIC) return nullptr;
      ParseListItems(c, l->items, &l->nbItems, l.get());
    }
  }
  // List ids must stay below GUI_ID_STRING, where the next band starts. Taken last, so a list
  // refused earlier uses up no number.
  if (!TakeId(&m_counters.lists, GUI_ID_LIST, GUI_ID_STRING - GUI_ID_LIST, "lists", &l->id)) return nullptr;
  return l.Take();
}

// The row has no name or id of its own, and the owning list is not used. Text and icon path are
// stored in fixed arrays inside the row.
guiListItemType* RMkelvaroGuiParser::ParseListItem(TiXmlElement* e, guiListType*) {
  Draft<guiListItemType> it(FreeListItem);
  if (!it) return nullptr;
  const char* text = Attr(e, "text");
  if (!text) return nullptr;
  const char* shown = LocalizeText(text, 0);
  const std::size_t len = std::strlen(shown);
  // The length is tested after localizing, as the shown text may be longer than the attribute.
  // Unlike a menu item's textvalue, a text that is too long drops the row instead of being cut.
  if (len > GUI_TEXT_FIELD - 1) return nullptr;
  std::memcpy(it->row.text, shown, len);
  it->row.state = gui::StateWord(e);
  if (const char* icon = Attr(e, "icon")) {
    std::string path = m_resourceBase ? m_resourceBase : "";
    path += '/';
    path += icon;
    // The limit covers base, slash and icon together: base "/res" with icon "a.bmp" gives
    // "/res/a.bmp", 10 bytes. One byte stays free for the terminator, which the copy does not
    // write.
    if (path.size() > GUI_TEXT_FIELD - 1) return nullptr;
    std::memcpy(it->row.icon, path.c_str(), path.size());
  }
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "eventList")) ParseEventList(c, it->events, &it->nbEvents, GUI_MAX_EVENTS);
  return it.Take();
}
