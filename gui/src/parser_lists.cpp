// List readers: each reads its item elements, in document order, into the
// next free slot while the table has room. Root lists that start afresh and
// every per-record list first release the records the table holds.
#include <tinyxml.h>

#include "gui/gui_parser.h"
#include "gui_values.h"

namespace {

// Walking only to the count is enough here, because ReadItems fills the slots without gaps.
template <class T, class FreeFn>
void Reset(T** table, RMuint16* count, FreeFn freeFn) {
  for (unsigned i = 0; i < *count; ++i) {
    freeFn(table[i]);
    table[i] = nullptr;
  }
  *count = 0;
}

// parse returns a finished record, which the table then owns, or null to drop the element. A
// dropped element takes no slot: if the second of three items is refused, the first and third land
// in slots 0 and 1.
template <class T, class ParseFn>
void ReadItems(TiXmlElement* list, const char* item, T** table, RMuint16* count, unsigned capacity,
               ParseFn parse) {
  // Room is tested before an element is parsed, so items beyond a full table are not read at all
  // and draw no ids.
  for (TiXmlElement* e = list->FirstChildElement(); e && *count < capacity; e = e->NextSiblingElement()) {
    if (!gui::NameIs(e, item)) continue;
    // The count goes up only after parse has returned. ParseTextTable and ParseMediaFile rely on
    // this: while they run, the count is the slot their record will take.
    if (T* record = parse(e)) table[(*count)++] = record;
  }
}

}  // namespace

// ---- root lists ---------------------------------------------------------------

RMstatus RMkelvaroGuiParser::ParsePageList(TiXmlElement* list) {
  // There is no reset, so a second osdPageList, or a second reading without Close, adds its pages
  // behind those already held.
  ReadItems(list, "osdPage", m_pages, &m_nbPages, GUI_MAX_PAGES, [this](TiXmlElement* e) { return ParseOsdPage(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseCommandList(TiXmlElement* list) {
  // A later commandList replaces the earlier one completely, even when the later one is empty.
  Reset(m_commands, &m_nbCommands, FreeCommand);
  ReadItems(list, "command", m_commands, &m_nbCommands, GUI_MAX_COMMANDS,
            [this](TiXmlElement* e) { return ParseCommand(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParsePopupList(TiXmlElement* list) {
  Reset(m_popups, &m_nbPopups, FreePopup);
  ReadItems(list, "popup", m_popups, &m_nbPopups, GUI_MAX_POPUPS, [this](TiXmlElement* e) { return ParsePopup(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseIconList(TiXmlElement* list) {
  Reset(m_icons, &m_nbIcons, FreeIcon);
  ReadItems(list, "icon", m_icons, &m_nbIcons, GUI_MAX_ICONS, [this](TiXmlElement* e) { return ParseIcon(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseEventBitmapList(TiXmlElement* list) {
  // Event bitmaps go through the same ParseBitmap as page bitmaps, so both draw their ids from one
  // counter and look in the locale directory first.
  Reset(m_eventBitmaps, &m_nbEventBitmaps, FreeBitmap);
  ReadItems(list, "bitmap", m_eventBitmaps, &m_nbEventBitmaps, GUI_MAX_EVENT_BITMAPS,
            [this](TiXmlElement* e) { return ParseBitmap(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseSliderList(TiXmlElement* list) {
  Reset(m_sliders, &m_nbSliders, FreeSlider);
  ReadItems(list, "slider", m_sliders, &m_nbSliders, GUI_MAX_SLIDERS,
            [this](TiXmlElement* e) { return ParseSlider(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseTextTableList(TiXmlElement* list) {
  // Emptying the table also restarts the text table ids, since ParseTextTable derives them from
  // the count.
  Reset(m_textTables, &m_nbTextTables, FreeTextTable);
  ReadItems(list, "textTable", m_textTables, &m_nbTextTables, GUI_MAX_TEXT_TABLES,
            [this](TiXmlElement* e) { return ParseTextTable(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseMediaList(TiXmlElement* list) {
  // Media are added to those already held. Their ids follow the slot, so those of a second
  // mediaList continue where the first stopped.
  ReadItems(list, "media", m_media, &m_nbMedia, GUI_MAX_MEDIA, [this](TiXmlElement* e) { return ParseMediaFile(e); });
  return RM_OK;
}

// This one-argument form fills the parser's global event table and appends to it; the form with a
// table serves single records and starts afresh.
RMstatus RMkelvaroGuiParser::ParseEventList(TiXmlElement* list) {
  ReadItems(list, "event", m_events, &m_nbEvents, GUI_MAX_GLOBAL_EVENTS,
            [this](TiXmlElement* e) { return ParseEvent(e); });
  return RM_OK;
}

// ---- per-record lists ------------------------------------------------------------

RMstatus RMkelvaroGuiParser::ParseEventList(TiXmlElement* list, guiEventType** table, RMuint16* count,
                                            unsigned capacity) {
  // When an element holds two eventList children, the second replaces the events of the first. The
  // capacity is a parameter because sliders have a limit of their own.
  Reset(table, count, FreeEvent);
  ReadItems(list, "event", table, count, capacity, [this](TiXmlElement* e) { return ParseEvent(e); });
  return RM_OK;
}

// menu goes on to ParseButton for each button, which takes missing colours and fonts from it. With
// null the button gets the plain defaults and an id from the other button band.
RMstatus RMkelvaroGuiParser::ParseButtonList(TiXmlElement* list, guiButtonType** table, RMuint16* count,
                                             guiMenuType* menu) {
  Reset(table, count, FreeButton);
  ReadItems(list, "button", table, count, GUI_MAX_BUTTONS,
            [this, menu](TiXmlElement* e) { return ParseButton(e, menu); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseStringList(TiXmlElement* list, guiStringType** table, RMuint16* count) {
  Reset(table, count, FreeString);
  ReadItems(list, "string", table, count, GUI_MAX_STRINGS, [this](TiXmlElement* e) { return ParseString(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseBitmapList(TiXmlElement* list, guiBitmapType** table, RMuint16* count) {
  Reset(table, count, FreeBitmap);
  ReadItems(list, "bitmap", table, count, GUI_MAX_PAGE_BITMAPS, [this](TiXmlElement* e) { return ParseBitmap(e); });
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::ParseMenuList(TiXmlElement* list, guiMenuType** table, RMuint16* count) {
  Reset(table, count, FreeMenu);
  ReadItems(list, "menu", table, count, GUI_MAX_MENUS, [this](TiXmlElement* e) { return ParseMenu(e); });
  return RM_OK;
}

// A list element that ParseList refuses leaves the slot open for a later one; once the table is
// full, further list elements are not even parsed.
RMstatus RMkelvaroGuiParser::ParseLists(TiXmlElement* list, guiListType** table, RMuint16* count) {
  Reset(table, count, FreeList);
  // Only the first list read successfully counts.
  ReadItems(list, "list", table, count, GUI_MAX_LISTS, [this](TiXmlElement* e) { return ParseList(e); });
  return RM_OK;
}

// The lambda holds only the menu pointer, which is enough because ReadItems makes all its calls
// before it returns.
RMstatus RMkelvaroGuiParser::ParseMenuItemList(TiXmlElement* list, guiMenuItemType** table, RMuint16* count,
                                               guiMenuType* menu) {
  Reset(table, count, FreeMenuItem);
  ReadItems(list, "menuitem", table, count, GUI_MAX_MENU_ITEMS,
            [this, menu](TiXmlElement* e) { return ParseMenuItem(e, menu); });
  return RM_OK;
}

// owner is handed to ParseListItem for each item in the same way as the menu above.
RMstatus RMkelvaroGuiParser::ParseListItems(TiXmlElement* list, guiListItemType** table, RMuint16* count,
                                            guiListType* owner) {
  Reset(table, count, FreeListItem);
  ReadItems(list, "item", table, count, GUI_MAX_LIST_ITEMS,
            [this, owner](TiXmlElement* e) { return ParseListItem(e, owner); });
  return RM_OK;
}

// The items stay in document order; they are neither sorted nor checked for two items with the
// same row and column.
RMstatus RMkelvaroGuiParser::ParseTextItemList(TiXmlElement* list, guiTextItemType** table, RMuint16* count) {
  Reset(table, count, FreeTextItem);
  ReadItems(list, "textItem", table, count, GUI_MAX_TEXT_ITEMS, [this](TiXmlElement* e) { return ParseTextItem(e); });
  return RM_OK;
}

// Chapters are kept in document order whatever their start times, so code that searches by time
// cannot assume a sorted table.
RMstatus RMkelvaroGuiParser::ParseChapterList(TiXmlElement* list, guiChapterType** table, RMuint16* count) {
  Reset(table, count, FreeChapter);
  ReadItems(list, "chapter", table, count, GUI_MAX_CHAPTERS, [this](TiXmlElement* e) { return ParseChapter(e); });
  return RM_OK;
}
