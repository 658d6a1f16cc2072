// The record table, one line a record, children indented under their owner.
#include <string>

#include "guidesc_dump.h"

namespace guidesc {

namespace {

// Prints an already parsed GUI description to a stdio stream as plain text, without changing a
// record. DumpAll asks the parser for each top-level table in turn and hands nested objects to one
// printer per kind, which print their own line first and then their children two spaces deeper.
// Events is the shared leaf under pages, popups, buttons, lists, menus and sliders. Missing
// strings go through two helpers that turn null into a bare dash, because passing null to %s is
// undefined; an empty string stays empty here and becomes a pair of quotes in the other.
const char* S(const char* s) { return s ? s : "-"; }

// Quotes free text so that spaces in it cannot be taken for the next field. Null gives an unquoted
// dash, which keeps it apart from a text that really is a dash, printed as "-" with its quotes.
// The result is a temporary: callers may use its c_str() inside the same fprintf call, but must
// not keep the pointer.
std::string Q(const char* s) {
  if (!s) return "-";
  std::string q = "\"";
  for (const char* p = s; *p; ++p) {
    // Only the quote and the backslash are escaped, so a"b comes out as "a\"b"; other characters,
    // line breaks included, pass through as they are.
    if (*p == '"' || *p == '\\') q += '\\';
    q += *p;
  }
  return q + "\"";
}

// Null slots are skipped without a trace, so fewer lines than n may appear. The indent is just a
// prefix and need not be blanks: DumpAll passes a word for the global events.
void Events(std::FILE* out, const char* indent, guiEventType* const* events, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (const guiEventType* e = events[i])
      std::fprintf(out, "%sevent name=%s command=%s link=%s value=%s\n", indent, S(e->name), S(e->command),
                   S(e->link), Q(e->value).c_str());
}

// Serves page and popup buttons as well as those inside a menu item; only the indent differs. b
// must not be null, as its part is read at once.
void Button(std::FILE* out, const char* indent, const guiButtonType* b) {
  const tagRMButtonObject& p = b->part;
  std::fprintf(out,
               "%sbutton id=0x%x name=%s at=%u,%u size=%ux%u state=%u visible=%u z=%u align=%u file=%s "
               "selected=%s font=%s text=%s links=L:%s,U:%s,R:%s,D:%s\n",
               indent, b->id, S(b->name), p.x, p.y, p.width, p.height, p.state, p.visible, p.zIndex, p.textalign,
               S(p.file), S(p.selectedFile), S(p.fontfile), Q(p.text).c_str(), S(b->keyleft), S(b->keyup),
               S(b->keyright), S(b->keydown));
  // The string has to outlive the Events call, which gets only its c_str(). With an indent of two
  // spaces the events stand at four.
  std::string deeper = std::string(indent) + "  ";
  Events(out, deeper.c_str(), b->events, b->nbEvents);
}

void String(std::FILE* out, const char* indent, const guiStringType* s) {
  // The text is built into a local first, since its form depends on the type: a password of abc
  // prints as <3>, any other type prints it quoted. The size counts bytes, not characters.
  const tagRMStringObject& p = s->part;
  // Password fields are shown by length only.
  const std::string text = p.type == GUI_STRING_PASSWORD ? "<" + std::to_string(std::string(S(p.text)).size()) + ">"
                                                         : Q(p.text);
  std::fprintf(out,
               "%sstring id=0x%x name=%s type=%u at=%u,%u size=%ux%u max=%u align=%u text=%s "
               "links=L:%s,U:%s,R:%s,D:%s\n",
               indent, s->id, S(s->name), p.type, p.x, p.y, p.width, p.height, s->maxLength, p.textalign,
               text.c_str(), S(s->keyleft), S(s->keyup), S(s->keyright), S(s->keydown));
}

void List(std::FILE* out, const char* indent, const guiListType* l) {
  const tagRMListObject& p = l->part;
  std::fprintf(out, "%slist id=0x%x name=%s type=%u at=%u,%u size=%ux%u rows=%u icon=%ux%u indicator=%s links=L:%s,R:%s\n",
               indent, l->id, S(l->name), l->type, p.x, p.y, p.width, p.height, l->nbItems, p.iconWidth,
               p.iconheight, S(p.scrollIndicator), S(l->keyleft), S(l->keyright));
  std::string deeper = std::string(indent) + "  ";
  // Items come before the list's own events, and both stand at the same depth; an item's events go
  // one level further in. For a list at two spaces that gives items at four, item events at six
  // and list events at four again.
  for (unsigned i = 0; i < l->nbItems; ++i)
    if (const guiListItemType* it = l->items[i]) {
      std::fprintf(out, "%sitem text=%s icon=%s state=%u\n", deeper.c_str(), Q(it->row.text).c_str(),
                   it->row.icon[0] ? it->row.icon : "-", it->row.state);
      Events(out, (deeper + "  ").c_str(), it->events, it->nbEvents);
    }
  Events(out, deeper.c_str(), l->events, l->nbEvents);
}

// Takes no indent because menus are printed only under pages: the menu stands at two spaces, its
// items at four, their events and buttons at six, and the events of those buttons at eight.
void Menu(std::FILE* out, const guiMenuType* m) {
  const tagRMMenuObject& p = m->part;
  std::fprintf(out, "  menu id=0x%x name=%s at=%u,%u size=%ux%u visible=%u font=%s links=L:%s,R:%s\n", m->id,
               S(m->name), p.x, p.y, p.width, p.height, p.visible, S(p.fontfile), S(m->keyleft), S(m->keyright));
  for (unsigned i = 0; i < m->nbItems; ++i) {
    const guiMenuItemType* it = m->items[i];
    // An empty slot drops the whole item, with its events and buttons. The printed index is the
    // item's own field, not the loop position.
    if (!it) continue;
    std::fprintf(out, "    menuitem index=%u name=%s text=%s value=%s state=%u\n", it->index, S(it->name),
                 Q(it->row.text).c_str(), Q(it->row.textvalue).c_str(), it->row.state);
    Events(out, "      ", it->events, it->nbEvents);
    for (unsigned b = 0; b < it->nbButtons; ++b) Button(out, "      ", it->buttons[b]);
  }
  Events(out, "    ", m->events, m->nbEvents);
}

// The kind word starts the line, so one printer serves both the bitmaps of a page and the global
// event bitmaps. The event is a single name held in the record, not an event list.
void Bitmap(std::FILE* out, const char* indent, const char* kind, const guiBitmapType* b) {
  const tagRMBitmapObject& p = b->bitmap;
  char transparent[16] = "-";
  // The mask keeps the low 24 bits, so 0xff102030 prints as 0x102030. That is eight characters and
  // a terminator, well within the buffer; without the flag the dash stays.
  if (p.usetransparentcolor) std::snprintf(transparent, sizeof transparent, "0x%06x", p.transparentcolor & 0xffffffu);
  std::fprintf(out, "%s%s id=0x%x name=%s file=%s at=%u,%u visible=%u z=%u transparent=%s event=%s\n", indent, kind,
               b->id, S(b->name), S(p.file), p.x, p.y, p.visible, p.zIndex, transparent, S(b->event));
}

}  // namespace

// Needs a parser whose DoParsing has succeeded, as main ensures. The order of the sections and of
// the children is fixed by the calls below, so moving one changes the output for anyone comparing
// dumps.
void DumpAll(RMkelvaroGuiParser& parser, std::FILE* out) {
  // Both structs start zeroed, so a field the parser leaves alone prints as a dash or 0 and not as
  // stack garbage.
  guiPlayerParams pp{};
  guiScreenFormatType f{};
  parser.GetPlayerParams(&pp);
  parser.GetScreenFormat(&f);
  std::fprintf(out, "screen %ux%u default=%u\n", f.width, f.height, f.defaultFlag);
  std::fprintf(out, "params main=%s initLang=%s message=%s splash=%s setup=%s saver=%s\n", S(pp.mainPage),
               S(pp.initLangPage), S(pp.messagePopup), S(pp.splashPage), S(pp.setupPage), S(pp.screenSaverPage));

  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  // One counter serves all tables. It is set back to 0 before each later getter, so a getter that
  // leaves it untouched yields no lines instead of reusing the previous table's count on an array
  // of nulls.
  unsigned short n = 0;
  parser.GetCommands(commands, &n);
  for (unsigned i = 0; i < n; ++i) std::fprintf(out, "command id=%u name=%s\n", commands[i]->id, S(commands[i]->name));

  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  n = 0;
  parser.GetPages(pages, &n);
  // Children are grouped by kind, not by their z value. Page ids print in decimal, whereas popups
  // and the objects inside pages use hex, which matters when searching the output for an id.
  for (unsigned i = 0; i < n; ++i) {
    const guiOsdPageType* p = pages[i];
    std::fprintf(out, "page id=%u name=%s file=%s at=%u,%u visible=%u selected=%s\n", p->id, S(p->name),
                 S(p->background.file), p->background.x, p->background.y, p->background.visible,
                 S(p->selectedObject));
    Events(out, "  ", p->events, p->nbEvents);
    for (unsigned k = 0; k < p->nbButtons; ++k) Button(out, "  ", p->buttons[k]);
    for (unsigned k = 0; k < p->nbStrings; ++k) String(out, "  ", p->strings[k]);
    for (unsigned k = 0; k < p->nbBitmaps; ++k) Bitmap(out, "  ", "bitmap", p->bitmaps[k]);
    for (unsigned k = 0; k < p->nbMenus; ++k) Menu(out, p->menus[k]);
    for (unsigned k = 0; k < p->nbLists; ++k) List(out, "  ", p->lists[k]);
  }

  guiPopupType* popups[GUI_MAX_POPUPS] = {};
  n = 0;
  parser.GetPopups(popups, &n);
  // Popups list strings before buttons, the reverse of pages, and print no bitmaps or menus.
  for (unsigned i = 0; i < n; ++i) {
    const guiPopupType* p = popups[i];
    std::fprintf(out, "popup id=0x%x name=%s file=%s at=%u,%u visible=%u selected=%s\n", p->id, S(p->name),
                 S(p->background.file), p->background.x, p->background.y, p->background.visible,
                 S(p->selectedObject));
    Events(out, "  ", p->events, p->nbEvents);
    for (unsigned k = 0; k < p->nbStrings; ++k) String(out, "  ", p->strings[k]);
    for (unsigned k = 0; k < p->nbButtons; ++k) Button(out, "  ", p->buttons[k]);
    for (unsigned k = 0; k < p->nbLists; ++k) List(out, "  ", p->lists[k]);
  }

  guiIconType* icons[GUI_MAX_ICONS] = {};
  n = 0;
  parser.GetIcons(icons, &n);
  for (unsigned i = 0; i < n; ++i) std::fprintf(out, "icon id=%u name=%s file=%s\n", icons[i]->id, S(icons[i]->name), S(icons[i]->file));

  guiBitmapType* bitmaps[GUI_MAX_EVENT_BITMAPS] = {};
  n = 0;
  parser.GetEventBitmaps(bitmaps, &n);
  for (unsigned i = 0; i < n; ++i) Bitmap(out, "", "eventbitmap", bitmaps[i]);

  guiSliderType* sliders[GUI_MAX_SLIDERS] = {};
  n = 0;
  parser.GetSliders(sliders, &n);
  for (unsigned i = 0; i < n; ++i) {
    const guiSliderType* s = sliders[i];
    std::fprintf(out, "slider id=0x%x name=%s min=%u max=%u value=%u steps=%u at=%u,%u size=%ux%u text=%s\n", s->id,
                 S(s->name), s->min, s->max, s->value, s->part.steps, s->part.x, s->part.y, s->part.width,
                 s->part.height, Q(s->part.text).c_str());
    Events(out, "  ", s->events, s->nbEvents);
  }

  guiTextTableType* tables[GUI_MAX_TEXT_TABLES] = {};
  n = 0;
  parser.GetTextTables(tables, &n);
  for (unsigned i = 0; i < n; ++i) {
    const guiTextTableType* t = tables[i];
    std::fprintf(out, "texttable id=0x%x name=%s at=%u,%u size=%ux%u columns=%u columnWidth=%u\n", t->id,
                 S(t->name), t->part.x, t->part.y, t->part.width, t->part.height, t->part.columns,
                 t->part.columnWidth);
    // Text items carry a row and column instead of a position, and are printed in stored order,
    // not sorted by cell.
    for (unsigned k = 0; k < t->nbItems; ++k)
      std::fprintf(out, "  textitem name=%s row=%u column=%u merge=%u text=%s\n", S(t->items[k]->name),
                   t->items[k]->row.row, t->items[k]->row.column, t->items[k]->row.mergecolumns,
                   Q(t->items[k]->row.text).c_str());
  }

  guiMediaType* media[GUI_MAX_MEDIA] = {};
  n = 0;
  parser.GetMediaFiles(media, &n);
  for (unsigned i = 0; i < n; ++i) {
    const guiMediaType* m = media[i];
    std::fprintf(out, "media id=0x%x name=%s file=%s duration=%u canskip=%u whenDone=%s\n", m->id, S(m->name),
                 S(m->file), m->duration, m->canskip, S(m->whenDone));
    for (unsigned k = 0; k < m->nbChapters; ++k)
      std::fprintf(out, "  chapter id=0x%x name=%s start=%u\n", m->chapters[k]->id, S(m->chapters[k]->name),
                   m->chapters[k]->startTime);
  }

  guiEventType* events[GUI_MAX_GLOBAL_EVENTS] = {};
  n = 0;
  parser.GetEvents(events, &n);
  // The prefix makes these lines start with "global event", which tells them from the indented
  // events that belong to the record above them.
  Events(out, "global ", events, n);
}

}  // namespace guidesc
