// Element readers of the leaf objects: buttons, strings, bitmaps, icons,
// sliders, text tables and their cells, media with chapters, events,
// commands and the screen format.
#include <cstring>

#include "gui/gui_parser.h"
#include "parser_draft.h"

using gui::Attr;
using gui::Draft;
using gui::NameIs;

namespace {

// A missing word and an unknown word differ inside a menu item: missing gives 0, left, while
// unknown gives 2. Outside a menu both give 2.
RMuint32 ButtonAlign(const char* v, bool inMenuItem) {
  if (!v) return inMenuItem ? 0u : 2u;
  if (std::strcmp(v, "ALIGN_LEFT") == 0) return 0;
  if (std::strcmp(v, "ALIGN_RIGHT") == 0) return 1;
  if (std::strcmp(v, "ALIGN_LEFT_IDT") == 0) return 3;
  if (std::strcmp(v, "ALIGN_LEFT_IDT2") == 0) return 4;
  return 2;
}

// The result is the table index plus one, so "STRING_TRACK" at index 2 gives 3. ParseString
// compares it with GUI_STRING_TIME_HMS and GUI_STRING_TRACK, so the order here must agree with
// those constants.
RMuint32 StringType(const char* v) {
  static const char* const kTypes[] = {"STRING_PASSWORD", "STRING_TIME_HMS", "STRING_TRACK",
                                       "STRING_FIELD",    "STRING_PID",      "STRING_LANG"};
  for (unsigned i = 0; v && i < sizeof kTypes / sizeof kTypes[0]; ++i)
    if (std::strcmp(v, kTypes[i]) == 0) return i + 1;
  return GUI_STRING_PLAIN;
}

// Reading stops at the first missing attribute, with the earlier ones already stored. That does no
// harm to the callers, which drop the whole record.
bool RequiredRect(const TiXmlElement* e, RMuint16* x, RMuint16* y, RMuint16* w, RMuint16* h) {
  return gui::RequiredU16(e, "x", x) && gui::RequiredU16(e, "y", y) && gui::RequiredU16(e, "width", w) &&
         gui::RequiredU16(e, "height", h);
}

// A missing link leaves its field null and is no failure; false means that a copy could not be
// allocated.
bool CopyLinks(const TiXmlElement* e, char** up, char** down, char** left, char** right) {
  return gui::CopyOptional(e, "keyup", up) && gui::CopyOptional(e, "keydown", down) &&
         gui::CopyOptional(e, "keyleft", left) && gui::CopyOptional(e, "keyright", right);
}

}  // namespace

// Reads a button of a menu item when menu is given, otherwise a free-standing one. The menu's
// colours, font and character width are read at this moment, so they must be filled in before its
// buttons are parsed.
guiButtonType* RMkelvaroGuiParser::ParseButton(TiXmlElement* e, guiMenuType* menu) {
  // From here on each return of nullptr lets the Draft release the record with all strings and
  // events read so far; only Take hands it over. The record starts zeroed, so fields not yet read
  // are null or 0 when it is released.
  Draft<guiButtonType> b(FreeButton);
  if (!b || !gui::CopyRequired(e, "name", &b->name)) return nullptr;
  tagRMButtonObject& part = b->part;
  const char* file = Attr(e, "file");
  // Both image files are optional, so only a file that is named but cannot be copied refuses the
  // button.
  if (file && !(part.file = ResourcePath(file))) return nullptr;
  const char* selected = Attr(e, "selectedFile");
  if (selected && !(part.selectedFile = ResourcePath(selected))) return nullptr;
  if (!RequiredRect(e, &part.x, &part.y, &part.width, &part.height)) return nullptr;
  const tagRMMenuObject* m = menu ? &menu->part : nullptr;
  // A colour given on the button wins, then the menu's, then 0. The transparent colour below is
  // not taken from the menu.
  part.backgroundcolor = gui::Colour(e, "backgroundcolor", m ? m->backgroundcolor : 0);
  part.outlinecolor = gui::Colour(e, "outlinecolor", m ? m->outlinecolor : 0);
  part.foregroundcolor = gui::Colour(e, "foregroundcolor", m ? m->foregroundcolor : 0);
  part.transparentcolor = gui::Colour(e, "transparentcolor");
  if (!gui::FalseDefaultFlag(e, "usetransparentcolor", &part.usetransparentcolor)) return nullptr;
  const char* font = Attr(e, "fontfile");
  // The order is the button's own font, the menu's font if it has one, then the default. The
  // choice is copied because the button frees its font separately from the menu.
  if (!font) font = (m && m->fontfile) ? m->fontfile : gui::kDefaultFont;
  if (!(part.fontfile = gui::StrDup(font))) return nullptr;
  const char* charwidth = Attr(e, "charwidth");
  part.charwidth = charwidth ? gui::U8(charwidth) : (m ? m->charwidth : 0);
  part.textalign = ButtonAlign(Attr(e, "textalign"), menu != nullptr);
  // Missing means rounded. An unknown word gives 0 and does not refuse the button, as it does for
  // visible and usetransparentcolor.
  part.rounded = gui::ReadBool(Attr(e, "rounded")) == gui::Bool::Absent ||
                 gui::ReadBool(Attr(e, "rounded")) == gui::Bool::True;
  const char* text = Attr(e, "text");
  if (text && !(part.text = LocalizedCopy(text))) return nullptr;
  part.state = gui::StateWord(e);
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  if (!CopyLinks(e, &b->keyup, &b->keydown, &b->keyleft, &b->keyright)) return nullptr;
  part.zIndex = gui::U8(Attr(e, "zIndex"));
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "eventList")) ParseEventList(c, b->events, &b->nbEvents, GUI_MAX_EVENTS);
  // A band ends where the next kind's base begins, so its size is the difference of the two bases.
  // Moving a base constant therefore changes how many buttons fit.
  const bool ok = menu ? TakeId(&m_counters.menuButtons, GUI_ID_MENU_BUTTON, GUI_ID_TEXT_TABLE - GUI_ID_MENU_BUTTON,
                                "menu item buttons", &b->id)
                       : TakeId(&m_counters.buttons, GUI_ID_BUTTON, GUI_ID_BITMAP - GUI_ID_BUTTON, "buttons", &b->id);
  // When the band is full, the finished button is still in the Draft and is freed on return.
  return ok ? b.Take() : nullptr;
}

// The text comes from one of four cases, tried in order: an input field, a given text, a
// placeholder for the time and track types, or refusal of the string.
guiStringType* RMkelvaroGuiParser::ParseString(TiXmlElement* e) {
  Draft<guiStringType> s(FreeString);
  if (!s || !gui::CopyRequired(e, "name", &s->name)) return nullptr;
  tagRMStringObject& part = s->part;
  part.type = StringType(Attr(e, "type"));
  s->minLength = gui::U8(Attr(e, "minLength"));
  s->maxLength = gui::U8(Attr(e, "maxLength"));
  const char* text = Attr(e, "text");
  // The input field case comes first, so a time string with a maxLength and no text starts empty
  // and not as "00:00:00". SetStringText tests the same condition and relies on the buffer made
  // here.
  if (s->maxLength > 0) {
    // An input field of maxLength characters and a terminator, edited in place.
    if (!(part.text = static_cast<char*>(gui::Calloc(std::size_t(s->maxLength) + 1, 1)))) return nullptr;
    if (text) {
      const char* shown = LocalizeText(text, 0);
      // The text is localised before it is cut, so the limit applies to the translation. The
      // zeroed buffer supplies the terminator, provided the cut length stays within maxLength.
      std::memcpy(part.text, shown, gui::Utf8CutLength(shown, s->maxLength));
    }
  } else if (text) {
    if (!(part.text = LocalizedCopy(text))) return nullptr;
  } else if (part.type == GUI_STRING_TIME_HMS || part.type == GUI_STRING_TRACK) {
    // The placeholder gives the string a text until SetStringText replaces it with a copy of the
    // real value.
    if (!(part.text = gui::StrDup(part.type == GUI_STRING_TIME_HMS ? "00:00:00" : "000"))) return nullptr;
  } else {
    return nullptr;
  }
  if (!RequiredRect(e, &part.x, &part.y, &part.width, &part.height)) return nullptr;
  part.backgroundcolor = gui::Colour(e, "backgroundcolor");
  part.foregroundcolor = gui::Colour(e, "foregroundcolor");
  if (!gui::FalseDefaultFlag(e, "transparentbackground", &part.transparentbackground)) return nullptr;
  const char* font = Attr(e, "fontfile");
  if (!(part.fontfile = gui::StrDup(font ? font : gui::kDefaultFont))) return nullptr;
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  const char* align = Attr(e, "textalign");
  // Missing and unknown words both give 0 here, whereas ButtonAlign turns an unknown word into 2.
  part.textalign = !align ? 0 : std::strcmp(align, "ALIGN_CENTER") == 0 ? 2 : std::strcmp(align, "ALIGN_RIGHT") == 0 ? 1 : 0;
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  if (!CopyLinks(e, &s->keyup, &s->keydown, &s->keyleft, &s->keyright)) return nullptr;
  part.outlinecolor = gui::Colour(e, "outlinecolor");
  // The outline colour is the fallback, so it has to be read first.
  part.selectioncolor = gui::Colour(e, "selectioncolor", part.outlinecolor);
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "eventList")) ParseEventList(c, s->events, &s->nbEvents, GUI_MAX_EVENTS);
  if (!TakeId(&m_counters.strings, GUI_ID_STRING, GUI_ID_GLOBAL_EVENTS - GUI_ID_STRING, "strings", &s->id))
    return nullptr;
  return s.Take();
}

// Serves page bitmaps and event bitmaps alike. Only a position is required; no size is read.
guiBitmapType* RMkelvaroGuiParser::ParseBitmap(TiXmlElement* e) {
  Draft<guiBitmapType> b(FreeBitmap);
  if (!b || !gui::CopyRequired(e, "name", &b->name)) return nullptr;
  tagRMBitmapObject& bm = b->bitmap;
  const char* file = Attr(e, "file");
  // The path is settled now: BitmapFullPath looks for a localised file once, and the record keeps
  // the answer even if such a file appears later.
  if (!file || !(bm.file = BitmapFullPath(file))) return nullptr;
  if (!gui::RequiredU16(e, "x", &bm.x) || !gui::RequiredU16(e, "y", &bm.y)) return nullptr;
  if (!gui::VisibleFlag(e, "visible", &bm.visible)) return nullptr;
  bm.transparentcolor = gui::Colour(e, "transparentcolor");
  if (!gui::FalseDefaultFlag(e, "usetransparentcolor", &bm.usetransparentcolor)) return nullptr;
  // The event is kept as a copied name and is not looked up here, so a name that matches nothing
  // goes unnoticed at this point.
  if (!gui::CopyOptional(e, "event", &b->event)) return nullptr;
  bm.zIndex = gui::U8(Attr(e, "zIndex"));
  if (!TakeId(&m_counters.bitmaps, GUI_ID_BITMAP, GUI_ID_MEDIA - GUI_ID_BITMAP, "bitmaps", &b->id)) return nullptr;
  return b.Take();
}

guiIconType* RMkelvaroGuiParser::ParseIcon(TiXmlElement* e) {
  Draft<guiIconType> i(FreeIcon);
  if (!i || !gui::CopyRequired(e, "name", &i->name)) return nullptr;
  const char* file = Attr(e, "file");
  if (!file || !(i->file = ResourcePath(file))) return nullptr;
  i->transparentcolor = gui::Colour(e, "transparentcolor");
  const char* id = Attr(e, "id");
  if (!id) return nullptr;
  // The id is taken from the document and not from TakeId, so two icons with the same id are both
  // kept.
  i->id = gui::U32(id);
  return i.Take();
}

// Everything from the name to the two colours is required except visible, the font and the
// character width. The id comes from the document, as for icons.
guiSliderType* RMkelvaroGuiParser::ParseSlider(TiXmlElement* e) {
  Draft<guiSliderType> s(FreeSlider);
  if (!s || !gui::CopyRequired(e, "name", &s->name)) return nullptr;
  tagRMSliderObject& part = s->part;
  const char* text = Attr(e, "text");
  if (!text || !(part.text = LocalizedCopy(text))) return nullptr;
  const char* id = Attr(e, "id");
  if (!id) return nullptr;
  s->id = gui::U32(id);
  if (!RequiredRect(e, &part.x, &part.y, &part.width, &part.height)) return nullptr;
  const char* value = Attr(e, "value");
  const char* min = Attr(e, "min");
  const char* max = Attr(e, "max");
  if (!value || !min || !max) return nullptr;
  // The three numbers may be decimal or hexadecimal, while the position and size are read as
  // decimal only.
  s->value = gui::NumberOrHex(value);
  s->min = gui::NumberOrHex(min);
  s->max = gui::NumberOrHex(max);
  // An equal minimum and maximum is refused too, so a slider that is kept has at least two values.
  if (!(s->min < s->max)) return nullptr;
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  const char* font = Attr(e, "fontfile");
  if (!(part.fontfile = gui::StrDup(font ? font : gui::kDefaultFont))) return nullptr;
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  const char* bg = Attr(e, "backgroundcolor");
  const char* fg = Attr(e, "foregroundcolor");
  if (!bg || !fg) return nullptr;
  part.backgroundcolor = gui::NumberOrHex(bg);
  part.foregroundcolor = gui::NumberOrHex(fg);
  // max - min + 1 held in 8 bits: a full 0-255 range wraps to 0, which the
  // drawing reads as 256.
  part.steps = RMuint8(s->max - s->min + 1u);
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "eventList")) ParseEventList(c, s->events, &s->nbEvents, GUI_MAX_SLIDER_EVENTS);
  return s.Take();
}

guiTextTableType* RMkelvaroGuiParser::ParseTextTable(TiXmlElement* e) {
  Draft<guiTextTableType> t(FreeTextTable);
  if (!t || !gui::CopyRequired(e, "name", &t->name)) return nullptr;
  tagRMTextTableObject& part = t->part;
  if (!RequiredRect(e, &part.x, &part.y, &part.width, &part.height)) return nullptr;
  const char* columns = Attr(e, "columns");
  // Zero columns are refused, and the test sees the value after it has been narrowed to 8 bits.
  if (!columns || (part.columns = gui::U8(columns)) == 0) return nullptr;
  part.columnWidth = gui::U16(Attr(e, "columnWidth"));
  if (!gui::VisibleFlag(e, "visible", &part.visible)) return nullptr;
  const char* font = Attr(e, "fontfile");
  if (!(part.fontfile = gui::StrDup(font ? font : gui::kDefaultFont))) return nullptr;
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  const char* bg = Attr(e, "backgroundcolor");
  if (!bg) return nullptr;
  part.backgroundcolor = gui::NumberOrHex(bg);
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "textItemList")) ParseTextItemList(c, t->items, &t->nbItems);
  // The count is still the slot this table will take, so the first table gets GUI_ID_TEXT_TABLE
  // and the third GUI_ID_TEXT_TABLE + 2. The table's capacity limits these ids in place of TakeId.
  t->id = GUI_ID_TEXT_TABLE + m_nbTextTables;
  return t.Take();
}

guiTextItemType* RMkelvaroGuiParser::ParseTextItem(TiXmlElement* e) {
  Draft<guiTextItemType> t(FreeTextItem);
  // The name is optional here, unlike for the other objects, so code that searches text items by
  // name has to expect null.
  if (!t || !gui::CopyOptional(e, "name", &t->name)) return nullptr;
  const char* text = Attr(e, "text");
  if (!text) return nullptr;
  const char* shown = LocalizeText(text, 0);
  // The localised text may belong to the locale map or the document, so it is copied into the row
  // at once. At most GUI_TEXT_FIELD - 1 bytes may be used, which leaves a zero of the cleared
  // record as terminator.
  std::memcpy(t->row.text, shown, gui::Utf8CutLength(shown, GUI_TEXT_FIELD - 1));
  const char* row = Attr(e, "row");
  const char* column = Attr(e, "column");
  if (!row || !column) return nullptr;
  t->row.row = gui::U8(row);
  t->row.column = gui::U8(column);
  t->row.foregroundcolor = gui::Colour(e, "foregroundcolor");
  // Only a true value merges; any other word counts as 0 and does not refuse the item.
  t->row.mergecolumns = gui::ReadBool(Attr(e, "mergecolumns")) == gui::Bool::True ? 1 : 0;
  return t.Take();
}

guiMediaType* RMkelvaroGuiParser::ParseMediaFile(TiXmlElement* e) {
  Draft<guiMediaType> m(FreeMediaFile);
  // The file is stored exactly as written, without the resource base that button and icon files
  // get.
  if (!m || !gui::CopyRequired(e, "name", &m->name) || !gui::CopyRequired(e, "file", &m->file)) return nullptr;
  if (!gui::VisibleFlag(e, "canskip", &m->canskip)) return nullptr;
  if (!gui::CopyRequired(e, "whenDone", &m->whenDone)) return nullptr;
  const char* duration = Attr(e, "duration");
  // A missing duration means 10 seconds, but one that is present in an unreadable form gives 0.
  m->duration = duration ? ConvertSMPTEtoSecs(duration) : 10u;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (NameIs(c, "chapterList")) ParseChapterList(c, m->chapters, &m->nbChapters);
  // As with text tables, the id is the base plus the slot the record is about to take.
  m->id = GUI_ID_MEDIA + m_nbMedia;
  return m.Take();
}

guiChapterType* RMkelvaroGuiParser::ParseChapter(TiXmlElement* e) {
  Draft<guiChapterType> c(FreeChapter);
  if (!c || !gui::CopyRequired(e, "name", &c->name)) return nullptr;
  const char* start = Attr(e, "startTime");
  if (!start) return nullptr;
  // A missing start time refuses the chapter, while an unreadable one places it at 0.
  c->startTime = ConvertSMPTEtoSecs(start);
  // Chapters of all media share one counter. The band is as large as its own base, so the ids run
  // from GUI_ID_CHAPTER to twice that value minus one.
  if (!TakeId(&m_counters.chapters, GUI_ID_CHAPTER, GUI_ID_CHAPTER, "chapters", &c->id)) return nullptr;
  return c.Take();
}

// command and link are stored as names; nothing here checks that such a command or target exists,
// so the lists may come in any order.
guiEventType* RMkelvaroGuiParser::ParseEvent(TiXmlElement* e) {
  Draft<guiEventType> ev(FreeEvent);
  if (!ev || !gui::CopyRequired(e, "name", &ev->name) || !gui::CopyRequired(e, "command", &ev->command) ||
      !gui::CopyOptional(e, "link", &ev->link) || !gui::CopyOptional(e, "value", &ev->value))
    return nullptr;
  return ev.Take();
}

guiCommandType* RMkelvaroGuiParser::ParseCommand(TiXmlElement* e) {
  Draft<guiCommandType> c(FreeCommand);
  if (!c || !gui::CopyRequired(e, "name", &c->name)) return nullptr;
  const char* id = Attr(e, "id");
  if (!id) return nullptr;
  c->id = gui::U32(id);
  return c.Take();
}

// The object is written directly, without a Draft, so a failure part way keeps what was already
// stored. DoParsing ignores the result, and GetScreenFormat then hands out that mixture.
RMstatus RMkelvaroGuiParser::ParseScreenFormat(TiXmlElement* e) {
  // Width is stored before height is read.
  const char* width = Attr(e, "width");
  if (!width) return RM_ERROR;
  m_screenFormat.width = gui::U16(width);
  const char* height = Attr(e, "height");
  if (!height) return RM_ERROR;
  m_screenFormat.height = gui::U16(height);
  switch (gui::ReadBool(Attr(e, "default"))) {
    case gui::Bool::True: m_screenFormat.defaultFlag = 1; return RM_OK;
    case gui::Bool::Absent:
    case gui::Bool::False: m_screenFormat.defaultFlag = 0; return RM_OK;
    // An unknown word leaves the default flag at its previous value, with the new width and height
    // already in place.
    default: return RM_ERROR;
  }
}
