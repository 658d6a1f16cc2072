// Copy-outs of the tables, run-time text writes and the menu link update.
#include <cstring>

#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"
#include "gui_values.h"

namespace {

// Copies all slots and the count; a count of 0 leaves the caller's table.
template <class T>
RMstatus CopyTable(T* const* from, RMuint16 count, unsigned capacity, T** to, unsigned short* toCount) {
  // Both outputs are checked before anything is written, so a caller that gets RM_ERROR finds its
  // table and count as they were.
  if (!to || !toCount) return RM_ERROR;
  // The count is not written on this path either, so a caller that goes by its own variable must
  // set it to 0 before the call.
  if (count == 0) return RM_OK;
  // The whole array is copied whatever the count, so the caller's array needs room for capacity
  // pointers even when 3 are in use; the slots from the count on are null. Only pointers are
  // copied: the records stay the parser's and are freed by Close, or when a root list that starts
  // afresh is read again.
  std::memcpy(to, from, sizeof(T*) * capacity);
  *toCount = count;
  return RM_OK;
}

}  // namespace

// Unlike the other tables, an empty page table is an error here, so RM_OK means at least one page
// was handed out.
RMstatus RMkelvaroGuiParser::GetPages(guiOsdPageType** pages, unsigned short* count) {
  if (m_nbPages == 0) return RM_ERROR;
  return CopyTable(m_pages, m_nbPages, GUI_MAX_PAGES, pages, count);
}

RMstatus RMkelvaroGuiParser::GetCommands(guiCommandType** commands, unsigned short* count) {
  return CopyTable(m_commands, m_nbCommands, GUI_MAX_COMMANDS, commands, count);
}

RMstatus RMkelvaroGuiParser::GetPopups(guiPopupType** popups, unsigned short* count) {
  return CopyTable(m_popups, m_nbPopups, GUI_MAX_POPUPS, popups, count);
}

RMstatus RMkelvaroGuiParser::GetIcons(guiIconType** icons, unsigned short* count) {
  return CopyTable(m_icons, m_nbIcons, GUI_MAX_ICONS, icons, count);
}

RMstatus RMkelvaroGuiParser::GetEventBitmaps(guiBitmapType** bitmaps, unsigned short* count) {
  return CopyTable(m_eventBitmaps, m_nbEventBitmaps, GUI_MAX_EVENT_BITMAPS, bitmaps, count);
}

RMstatus RMkelvaroGuiParser::GetSliders(guiSliderType** sliders, unsigned short* count) {
  return CopyTable(m_sliders, m_nbSliders, GUI_MAX_SLIDERS, sliders, count);
}

RMstatus RMkelvaroGuiParser::GetTextTables(guiTextTableType** tables, unsigned short* count) {
  return CopyTable(m_textTables, m_nbTextTables, GUI_MAX_TEXT_TABLES, tables, count);
}

RMstatus RMkelvaroGuiParser::GetMediaFiles(guiMediaType** media, unsigned short* count) {
  return CopyTable(m_media, m_nbMedia, GUI_MAX_MEDIA, media, count);
}

RMstatus RMkelvaroGuiParser::GetEvents(guiEventType** events, unsigned short* count) {
  return CopyTable(m_events, m_nbEvents, GUI_MAX_GLOBAL_EVENTS, events, count);
}

// Until a screenFormat element has been read, this hands out the zeroes set by the constructor.
RMstatus RMkelvaroGuiParser::GetScreenFormat(guiScreenFormatType* format) {
  if (!format) return RM_ERROR;
  std::memcpy(format, &m_screenFormat, sizeof *format);
  return RM_OK;
}

// The copy is shallow: the page names in it are still the parser's strings, released by Close and
// by a later DoParsing that finds its root element.
RMstatus RMkelvaroGuiParser::GetPlayerParams(guiPlayerParams* params) {
  if (!params) return RM_ERROR;
  *params = m_playerParams;
  return RM_OK;
}

RMstatus RMkelvaroGuiParser::SetStringText(guiStringType* s, const char* text) {
  if (!s || !text) return RM_ERROR;
  if (s->maxLength > 0) {
    // The field was made with maxLength + 1 bytes.
    if (!s->part.text) return RM_ERROR;
    // The cut takes maxLength as its limit, which keeps the last byte of the field for the
    // terminator. Clearing the whole field first ends the new text and removes the tail of a
    // longer old one: "abcdef" replaced by "xy" leaves "xy" and zeroes.
    const std::size_t n = gui::Utf8CutLength(text, s->maxLength);
    std::memset(s->part.text, 0, std::size_t(s->maxLength) + 1);
    std::memcpy(s->part.text, text, n);
    return RM_OK;
  }
  // The copy is made before the old text is freed, so a failed allocation keeps the old text, and
  // text may be the string's own current text.
  char* copy = gui::StrDup(text);
  if (!copy) return RM_ERROR;
  gui::Free(s->part.text);
  s->part.text = copy;
  return RM_OK;
}

namespace {

// A null text empties the field. Otherwise the new copy must exist before the old one goes, so
// RM_ERROR leaves the field unchanged.
RMstatus ReplaceOwned(char** field, const char* text) {
  char* copy = nullptr;
  if (text && !(copy = gui::StrDup(text))) return RM_ERROR;
  gui::Free(*field);
  *field = copy;
  return RM_OK;
}

}  // namespace

RMstatus RMkelvaroGuiParser::SetButtonText(guiButtonType* button, const char* text) {
  return button ? ReplaceOwned(&button->part.text, text) : RM_ERROR;
}

RMstatus RMkelvaroGuiParser::SetButtonLink(guiButtonType* button, RMuint32 direction, const char* name) {
  if (!button) return RM_ERROR;
  // The index is the direction: 0 left, 1 up, 2 right, 3 down. Direction 2 with "ok" makes
  // keyright "ok", and with a null name it removes that link.
  char** links[] = {&button->keyleft, &button->keyup, &button->keyright, &button->keydown};
  return direction < 4 ? ReplaceOwned(links[direction], name) : RM_ERROR;
}

RMstatus RMkelvaroGuiParser::SetTextItemText(guiTextItemType* item, const char* text) {
  if (!item || !text) return RM_ERROR;
  const std::size_t n = gui::Utf8CutLength(text, GUI_TEXT_FIELD - 1);
  // memmove allows text to lie inside this same row. The bytes after the new text are not cleared,
  // so the terminator has to be written explicitly.
  std::memmove(item->row.text, text, n);
  item->row.text[n] = '\0';
  return RM_OK;
}

// Item names must match exactly, and the first match in menu order, then item order, decides;
// later items of the same name keep their links.
RMstatus RMkelvaroGuiParser::UpdateMenuLink(char* itemName, char* link, unsigned long pageIndex) {
  if (!itemName || !link || pageIndex >= m_nbPages || !m_pages[pageIndex]) return RM_ERROR;
  guiOsdPageType* page = m_pages[pageIndex];
  for (unsigned m = 0; m < page->nbMenus; ++m) {
    guiMenuType* menu = page->menus[m];
    for (unsigned i = 0; menu && i < menu->nbItems; ++i) {
      guiMenuItemType* item = menu->items[i];
      if (!item || !item->name || std::strcmp(item->name, itemName) != 0) continue;
      // Only the first event carries the link that is replaced. A matching item without one ends
      // the search with an error instead of trying a later item.
      if (item->nbEvents == 0 || !item->events[0]) return RM_ERROR;
      char* copy = gui::StrDup(link);
      if (!copy) return RM_ERROR;
      gui::Free(item->events[0]->link);
      item->events[0]->link = copy;
      return RM_OK;
    }
  }
  return RM_ERROR;
}
