// Release of records: each frees the record's texts, then everything below
// it, then the record; each accepts null.
#include "gui/gui_alloc.h"
#include "gui/gui_parser.h"

namespace {

// Releases what the slots point to, not the table itself. Null slots are passed on too, so freeFn
// has to accept null. A count of 0 touches nothing, while a count larger than the table would read
// past its end.
template <class T>
void FreeAll(T** table, unsigned count, void (*freeFn)(T*)) {
  for (unsigned i = 0; i < count; ++i) {
    freeFn(table[i]);
    // With the slot cleared, a second pass over the same table finds null instead of a freed
    // record.
    table[i] = nullptr;
  }
}

}  // namespace

// The end of the ownership tree: an event holds four texts and no further records. The texts go
// before the record because their pointers are read out of it.
void RMkelvaroGuiParser::FreeEvent(guiEventType* e) {
  if (!e) return;
  gui::Free(e->name);
  gui::Free(e->command);
  gui::Free(e->link);
  gui::Free(e->value);
  gui::Free(e);
}

void RMkelvaroGuiParser::FreeCommand(guiCommandType* c) {
  if (!c) return;
  gui::Free(c->name);
  gui::Free(c);
}

// A button owns its four part texts and the four key texts besides its name. It is reached from
// menu items, pages and popups through FreeAll.
void RMkelvaroGuiParser::FreeButton(guiButtonType* b) {
  if (!b) return;
  gui::Free(b->name);
  gui::Free(b->part.file);
  gui::Free(b->part.selectedFile);
  gui::Free(b->part.text);
  gui::Free(b->part.fontfile);
  gui::Free(b->keyleft);
  gui::Free(b->keyup);
  gui::Free(b->keyright);
  gui::Free(b->keydown);
  // Slots below nbEvents must hold null or a live event that no other record also owns, or that
  // event would be freed twice.
  FreeAll(b->events, b->nbEvents, FreeEvent);
  gui::Free(b);
}

void RMkelvaroGuiParser::FreeString(guiStringType* s) {
  if (!s) return;
  gui::Free(s->name);
  gui::Free(s->part.text);
  gui::Free(s->part.fontfile);
  gui::Free(s->keyleft);
  gui::Free(s->keyup);
  gui::Free(s->keyright);
  gui::Free(s->keydown);
  FreeAll(s->events, s->nbEvents, FreeEvent);
  gui::Free(s);
}

void RMkelvaroGuiParser::FreeBitmap(guiBitmapType* b) {
  if (!b) return;
  gui::Free(b->name);
  gui::Free(b->event);
  gui::Free(b->bitmap.file);
  gui::Free(b->displayParameter);
  gui::Free(b);
}

// An item owns buttons as well as events, so releasing one menu goes three levels down: menu,
// item, button, and then the button's own events.
void RMkelvaroGuiParser::FreeMenuItem(guiMenuItemType* m) {
  if (!m) return;
  gui::Free(m->name);
  gui::Free(m->row.text);
  FreeAll(m->events, m->nbEvents, FreeEvent);
  FreeAll(m->buttons, m->nbButtons, FreeButton);
  gui::Free(m);
}

// Items are released before the menu because both the table and its count are read from the menu
// record.
void RMkelvaroGuiParser::FreeMenu(guiMenuType* m) {
  if (!m) return;
  gui::Free(m->name);
  gui::Free(m->part.fontfile);
  gui::Free(m->keyleft);
  gui::Free(m->keyright);
  FreeAll(m->items, m->nbItems, FreeMenuItem);
  FreeAll(m->events, m->nbEvents, FreeEvent);
  gui::Free(m);
}

void RMkelvaroGuiParser::FreeListItem(guiListItemType* i) {
  if (!i) return;
  FreeAll(i->events, i->nbEvents, FreeEvent);
  gui::Free(i);
}

void RMkelvaroGuiParser::FreeList(guiListType* l) {
  if (!l) return;
  gui::Free(l->name);
  gui::Free(l->part.fontfile);
  gui::Free(l->part.scrollIndicator);
  gui::Free(l->keyleft);
  gui::Free(l->keyright);
  // Every made row: a static list whose count was lowered at run time
  // still owns the rows past it (unused slots are null).
  FreeAll(l->items, unsigned(GUI_MAX_LIST_ITEMS), FreeListItem);
  FreeAll(l->events, l->nbEvents, FreeEvent);
  gui::Free(l);
}

// Releases a whole page: six tables, each handed to the function for its record type, which in
// turn releases that record's own events and children. The page record has to stay alive until the
// last table is done.
void RMkelvaroGuiParser::FreeOsdPage(guiOsdPageType* p) {
  if (!p) return;
  gui::Free(p->name);
  gui::Free(p->selectedObject);
  gui::Free(p->background.file);
  FreeAll(p->events, p->nbEvents, FreeEvent);
  FreeAll(p->buttons, p->nbButtons, FreeButton);
  FreeAll(p->bitmaps, p->nbBitmaps, FreeBitmap);
  FreeAll(p->menus, p->nbMenus, FreeMenu);
  FreeAll(p->lists, p->nbLists, FreeList);
  FreeAll(p->strings, p->nbStrings, FreeString);
  gui::Free(p);
}

// Popups release four tables; unlike a page, no bitmaps or menus are released here.
void RMkelvaroGuiParser::FreePopup(guiPopupType* p) {
  if (!p) return;
  gui::Free(p->name);
  gui::Free(p->selectedObject);
  gui::Free(p->background.file);
  FreeAll(p->strings, p->nbStrings, FreeString);
  FreeAll(p->events, p->nbEvents, FreeEvent);
  FreeAll(p->buttons, p->nbButtons, FreeButton);
  FreeAll(p->lists, p->nbLists, FreeList);
  gui::Free(p);
}

void RMkelvaroGuiParser::FreeIcon(guiIconType* i) {
  if (!i) return;
  gui::Free(i->name);
  gui::Free(i->file);
  gui::Free(i);
}

void RMkelvaroGuiParser::FreeSlider(guiSliderType* s) {
  if (!s) return;
  gui::Free(s->name);
  gui::Free(s->part.text);
  gui::Free(s->part.fontfile);
  FreeAll(s->events, s->nbEvents, FreeEvent);
  gui::Free(s);
}

void RMkelvaroGuiParser::FreeTextItem(guiTextItemType* t) {
  if (!t) return;
  gui::Free(t->name);
  gui::Free(t);
}

void RMkelvaroGuiParser::FreeTextTable(guiTextTableType* t) {
  if (!t) return;
  gui::Free(t->name);
  gui::Free(t->part.fontfile);
  FreeAll(t->items, t->nbItems, FreeTextItem);
  gui::Free(t);
}

void RMkelvaroGuiParser::FreeChapter(guiChapterType* c) {
  if (!c) return;
  gui::Free(c->name);
  gui::Free(c);
}

// Chapters are the only records below a media file; each holds just a name.
void RMkelvaroGuiParser::FreeMediaFile(guiMediaType* m) {
  if (!m) return;
  gui::Free(m->name);
  gui::Free(m->file);
  gui::Free(m->whenDone);
  FreeAll(m->chapters, m->nbChapters, FreeChapter);
  gui::Free(m);
}

// Unlike the functions above, this one does not free the record: its six page and popup names go
// and the structure stays with the caller, reset to default values so that no freed pointer is
// left in it.
void RMkelvaroGuiParser::FreePlayerParams(guiPlayerParams* p) {
  if (!p) return;
  gui::Free(p->mainPage);
  gui::Free(p->initLangPage);
  gui::Free(p->messagePopup);
  gui::Free(p->splashPage);
  gui::Free(p->setupPage);
  gui::Free(p->screenSaverPage);
  *p = guiPlayerParams{};
}
