// Element readers of the disc menu: menu pages with their images and
// buttons, a button's action, media objects and their chapters. The first
// missing required attribute, refused word or file not found drops the
// element with all it holds.
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <string>

#include "gui/gui_alloc.h"
#include "gui/wmvhd_parser.h"
#include "parser_draft.h"

using gui::Attr;
using gui::Draft;
using gui::NameIs;

namespace {

constexpr const char* kActivateEvent = "OnActivate";
constexpr const char* kSetSubtitle = "SET_SUBTITLE_COMMAND";
constexpr const char* kSetAudioTrack = "SET_AUDIO_TRACK_COMMAND";
constexpr const char* kSetMainMenu = "SET_MAIN_MENU_COMMAND";
constexpr const char* kActivateObject = "ACTIVATE_OBJECT_COMMAND";
constexpr RMuint32 kDefaultDuration = 10;  // seconds

// The words are compared with their exact case; a missing attribute or any other word falls
// through to 2.
RMuint32 TextAlign(const char* v) {
  if (v && std::strcmp(v, "ALIGN_LEFT") == 0) return 0;
  if (v && std::strcmp(v, "ALIGN_RIGHT") == 0) return 1;
  return 2;  // centred
}

// The text between the first `open` and the next `close`, spaces left out;
// false when either is missing.
bool Between(const std::string& text, char open, char close, std::string* out) {
  // Searching for `close` starts after `open`, which lets both be the same character, as with the
  // dots in SetButtonAction. Adjacent marks succeed with an empty text, and a failure leaves `out`
  // as it was.
  const std::size_t from = text.find(open);
  if (from == std::string::npos) return false;
  const std::size_t to = text.find(close, from + 1);
  if (to == std::string::npos) return false;
  out->clear();
  for (std::size_t i = from + 1; i < to; ++i)
    if (text[i] != ' ') out->push_back(text[i]);
  return true;
}

}  // namespace

// Builds a page from its images and buttons. A child that fails to parse is left out and the page
// goes on, but a page that ends up with no image has no background and is dropped, along with its
// buttons.
guiOsdPageType* RMWmvHDParser::ParseOsdPage(TiXmlElement* e) {
  Draft<guiOsdPageType> p(FreeOsdPage);
  if (!p || !gui::CopyRequired(e, "id", &p->name)) return nullptr;
  p->background.visible = 1;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (NameIs(c, "image")) {
      if (p->nbBitmaps >= GUI_MAX_PAGE_BITMAPS) continue;
      if (guiBitmapType* b = ParseBitmap(c)) p->bitmaps[p->nbBitmaps++] = b;
    } else if (NameIs(c, "button")) {
      if (p->nbButtons >= WMVHD_MAX_MENU_BUTTONS) continue;
      if (guiButtonType* b = ParseButton(c)) p->buttons[p->nbButtons++] = b;
    }
  }
  if (p->nbBitmaps == 0) return nullptr;
  // The background: the smallest zIndex, the last of equals; it is not drawn
  // again as a bitmap.
  RMuint16 bg = 0;
  // The <= lets a later image replace an equal one: zIndex values 3, 1, 1 move bg from 0 to 1 and
  // then to 2.
  for (RMuint16 i = 1; i < p->nbBitmaps; ++i)
    if (p->bitmaps[i]->bitmap.zIndex <= p->bitmaps[bg]->bitmap.zIndex) bg = i;
  if (!(p->background.file = gui::StrDup(p->bitmaps[bg]->bitmap.file))) return nullptr;
  // The background image stays in the bitmap table and keeps its place in the count; only its
  // visible flag is cleared.
  p->bitmaps[bg]->bitmap.visible = 0;
  if (p->nbButtons > 0) {
    // The first button that parsed becomes the selected one, recorded by name on the page and by
    // state on the button. This overwrites the state ParseButton read from the element.
    if (!(p->selectedObject = gui::StrDup(p->buttons[0]->name))) return nullptr;
    p->buttons[0]->part.state = GUI_STATE_SELECTED;
  }
  return p.Take();
}

guiBitmapType* RMWmvHDParser::ParseBitmap(TiXmlElement* e) {
  Draft<guiBitmapType> b(FreeBitmap);
  if (!b || !gui::CopyRequired(e, "id", &b->name)) return nullptr;
  tagRMBitmapObject& bm = b->bitmap;
  // DiscPath returns null for a missing attribute as well as for a file it cannot find, so this
  // one test makes src required.
  if (!(bm.file = DiscPath(Attr(e, "src")))) return nullptr;
  if (!gui::RequiredU16(e, "left", &bm.x) || !gui::RequiredU16(e, "top", &bm.y)) return nullptr;
  bm.zIndex = gui::U8(Attr(e, "zIndex"));
  bm.transparentcolor = gui::Colour(e, "transparentcolor");
  if (!gui::FalseDefaultFlag(e, "usetransparentcolor", &bm.usetransparentcolor)) return nullptr;
  if (!gui::CopyOptional(e, "event", &b->event)) return nullptr;
  const char* condition = Attr(e, "displayCondition");
  // The condition and its parameter count only as a pair; when either is missing both are ignored
  // and the bitmap is kept.
  if (condition && Attr(e, "displayParameter")) {
    b->displayCondition = gui::U16(condition);
    if (!gui::CopyRequired(e, "displayParameter", &b->displayParameter)) return nullptr;
  }
  bm.visible = 1;
  // Taken last, so a refused bitmap uses up no id. The counter runs on across pages, so ids are
  // unique within the disc, but a page dropped later leaves its numbers unused. Buttons and
  // chapters are numbered likewise.
  b->id = GUI_ID_BITMAP + m_bitmapCounter++;
  return b.Take();
}

guiButtonType* RMWmvHDParser::ParseButton(TiXmlElement* e) {
  Draft<guiButtonType> b(FreeButton);
  if (!b || !gui::CopyRequired(e, "id", &b->name)) return nullptr;
  tagRMButtonObject& part = b->part;
  const char* src = Attr(e, "src");
  // Both images are optional, so a button may have text alone, but one that is named must be found
  // on the disc or the button is dropped.
  if (src && !(part.file = DiscPath(src))) return nullptr;
  const char* hover = Attr(e, "hoversrc");
  if (hover && !(part.selectedFile = DiscPath(hover))) return nullptr;
  if (!gui::RequiredU16(e, "left", &part.x) || !gui::RequiredU16(e, "top", &part.y) ||
      !gui::RequiredU16(e, "width", &part.width) || !gui::RequiredU16(e, "height", &part.height))
    return nullptr;
  part.backgroundcolor = gui::Colour(e, "backgroundcolor");
  part.foregroundcolor = gui::Colour(e, "foregroundcolor");
  part.outlinecolor = gui::Colour(e, "outlinecolor");
  part.transparentcolor = gui::Colour(e, "transparentcolor");
  if (!gui::FalseDefaultFlag(e, "usetransparentcolor", &part.usetransparentcolor)) return nullptr;
  if (!gui::CopyOptional(e, "fontfile", &part.fontfile)) return nullptr;
  part.charwidth = gui::U8(Attr(e, "charwidth"));
  part.textalign = TextAlign(Attr(e, "textalign"));
  // Anything other than a clear true, including an unreadable word, means square corners; canskip
  // in ParseMediaFile is stricter and refuses such a word.
  part.rounded = gui::ReadBool(Attr(e, "rounded")) == gui::Bool::True ? 1 : 0;
  if (!gui::CopyOptional(e, "text", &part.text)) return nullptr;
  part.state = gui::StateWord(e);
  if (!gui::CopyOptional(e, "navdown", &b->keydown) || !gui::CopyOptional(e, "navup", &b->keyup) ||
      !gui::CopyOptional(e, "navleft", &b->keyleft) || !gui::CopyOptional(e, "navright", &b->keyright))
    return nullptr;
  part.zIndex = gui::U8(Attr(e, "zIndex"));
  part.visible = 1;
  const char* action = Attr(e, "action");
  // A button without an action is dropped. The action is set once the other attributes have
  // passed, and the event it adds belongs to the button and is freed with it.
  if (!action || SetButtonAction(b.get(), action) != RM_OK) return nullptr;
  b->id = GUI_ID_BUTTON + m_buttonCounter++;
  return b.Take();
}

// Turns the action text into one OnActivate event. "a.player.setAudioTrack( 2 )" becomes the audio
// track command with link "player", from between the first two dots, and value "2", from the
// brackets without their spaces.
RMstatus RMWmvHDParser::SetButtonAction(guiButtonType* button, char const* action) {
  if (!button || !action || button->nbEvents >= GUI_MAX_EVENTS) return RM_ERROR;
  // Only the first characters are examined, however long the action is.
  const std::string examined(action, gui::Utf8CutLength(action, WMVHD_ACTION_EXAMINED));
  // Only the search for command words uses the lowered copy; link and value are cut from the
  // original, so they keep their case.
  std::string lower(examined);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // An action with none of the three words within the examined part is taken as the name of an
  // object to activate.
  const char* command = kActivateObject;
  if (lower.find("setsubtitle") != std::string::npos) command = kSetSubtitle;
  else if (lower.find("setaudiotrack") != std::string::npos) command = kSetAudioTrack;
  else if (lower.find("setmainmenu") != std::string::npos) command = kSetMainMenu;

  Draft<guiEventType> ev(FreeEvent);
  if (!ev || !(ev->name = gui::StrDup(kActivateEvent)) || !(ev->command = gui::StrDup(command))) return RM_ERROR;
  std::string part;
  // This compares pointers, not text, which works because `command` is only ever set from these
  // same constants.
  if (command == kActivateObject) {
    // The link takes the full action, not the examined part, so a long object name is not cut.
    if (!(ev->link = gui::StrDup(action))) return RM_ERROR;
  } else {
    // Missing dots or brackets are no error: the link or value is just not set. Only a failed copy
    // refuses the action.
    if (command == kSetAudioTrack && Between(examined, '.', '.', &part) && !(ev->link = gui::StrDup(part.c_str())))
      return RM_ERROR;
    if (Between(examined, '(', ')', &part) && !(ev->value = gui::StrDup(part.c_str()))) return RM_ERROR;
  }
  // The event joins the button only when complete, so an error return leaves the button's events
  // as they were.
  button->events[button->nbEvents++] = ev.Take();
  return RM_OK;
}

guiMediaType* RMWmvHDParser::ParseMediaFile(TiXmlElement* e) {
  Draft<guiMediaType> m(FreeMediaFile);
  if (!m || !gui::CopyRequired(e, "id", &m->name)) return nullptr;
  if (!(m->file = DiscPath(Attr(e, "src")))) return nullptr;
  // There is no default for canskip: a value that reads as neither true nor false drops the media
  // object.
  switch (gui::ReadBool(Attr(e, "canskip"))) {
    case gui::Bool::True: m->canskip = 1; break;
    case gui::Bool::False: m->canskip = 0; break;
    default: return nullptr;
  }
  if (!gui::CopyRequired(e, "whenDone", &m->whenDone)) return nullptr;
  const char* duration = Attr(e, "duration");
  m->duration = duration ? ConvertSMPTEtoSecs(duration) : kDefaultDuration;
  // Reading stops once the chapter table is full. A chapter that fails to parse is skipped and
  // takes no slot, and the media object is kept.
  for (TiXmlElement* c = e->FirstChildElement(); c && m->nbChapters < GUI_MAX_CHAPTERS; c = c->NextSiblingElement()) {
    if (!NameIs(c, "chapter")) continue;
    if (guiChapterType* chapter = ParseChapter(c)) m->chapters[m->nbChapters++] = chapter;
  }
  return m.Take();
}

guiChapterType* RMWmvHDParser::ParseChapter(TiXmlElement* e) {
  Draft<guiChapterType> c(FreeChapter);
  if (!c || !gui::CopyRequired(e, "id", &c->name)) return nullptr;
  const char* start = Attr(e, "startTime");
  if (!start) return nullptr;
  // Both times start out equal, in whole seconds as ConvertSMPTEtoSecs returns them. A chapter
  // without a start time has been refused above.
  c->startTime = c->seekTime = ConvertSMPTEtoSecs(start);
  c->id = GUI_ID_CHAPTER + m_chapterCounter++;
  return c.Take();
}
