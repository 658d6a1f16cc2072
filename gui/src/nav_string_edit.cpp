// Editing popup strings: typed characters, cursor moves, CLEAR and the
// password reset. Cursor arithmetic is signed (an empty text's last index is
// -1), and the cursor never passes the text or the field.
#include <cstring>
#include <string>

#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"

namespace {

// Edits strings in place: the text lives in part.text and the position in part.cursor.
// CharacterInput finds the string whose id is m_popupObject in the focused popup, overwrites one
// character and moves on, while SelectNextStringChar only moves. Both step through StepCursor
// where separators matter. The two clearing methods replace the whole text through m_parser
// instead, and HandleDefaultClear also serves the current page when no popup has the focus. A
// changed string is redrawn with DisplayString, which takes its index in the table and not its id.
constexpr int kMaxPasswordMask = 80;

int TextLength(const guiStringType* s) { return s->part.text ? int(std::strlen(s->part.text)) : 0; }

// One step of the cursor; a time string's cursor steps over ':'.
bool StepCursor(guiStringType* s, int step) {
  const int last = TextLength(s) - 1;
  int cursor = s->part.cursor;
  // With an empty text last is -1, so a cursor of 0 is refused in both directions and text[cursor]
  // below is not reached.
  if (step > 0 ? cursor >= last : cursor <= 0) return false;
  cursor += step;
  // In "00:00:00" a step right from 1 lands on the ':' at 2 and goes on to 3; a step left from 3
  // goes on to 1. The range test keeps the second step inside the text.
  if (s->part.type == GUI_STRING_TIME_HMS && s->part.text[cursor] == ':' && cursor + step >= 0 && cursor + step <= last)
    cursor += step;
  s->part.cursor = RMuint8(cursor);
  return true;
}

}  // namespace

RMstatus RMkelvaroGuiNavigation::CharacterInput(char c) {
  guiPopupType* popup = FocusedPopup();
  if (!popup || c == '\0') return RM_ERROR;
  for (RMuint16 n = 0; n < popup->nbStrings && n < GUI_MAX_STRINGS; ++n) {
    guiStringType* s = popup->strings[n];
    if (!s || s->id != m_popupObject || !s->part.text) continue;
    const bool field = s->part.type == GUI_STRING_FIELD;
    const int length = TextLength(s);
    // Only a field may grow, up to maxLength characters. Other types are overwritten within their
    // present length, so an empty one refuses input.
    const int limit = field ? int(s->maxLength) : length;
    int cursor = s->part.cursor;
    if (cursor > length) cursor = length;  // never past the text
    if (cursor >= limit) return RM_ERROR;
    // The field's storage holds maxLength + 1 zeroed bytes; other strings
    // are written only inside their text, so the terminator stays.
    s->part.text[cursor] = c;
    // Measured against maxLength, not the present text: with maxLength 4, the character stored at
    // index 3 is the last, and the cursor then stays at 3.
    const bool atLast = cursor >= int(s->maxLength) - 1;
    const RMuint32 type = s->part.type;
    if (type == GUI_STRING_TIME_HMS || type == GUI_STRING_TRACK) {
      // StepCursor reads the cursor from the string, so the clamped value has to be stored first.
      // Its result is ignored because at the last digit the cursor simply stays.
      s->part.cursor = RMuint8(cursor);
      StepCursor(s, +1);
    } else if (!atLast) {
      s->part.cursor = RMuint8(cursor + 1);
    } else {
      s->part.cursor = RMuint8(cursor);
    }
    // A full field passes the selection to its right neighbour. Without a neighbour the selection
    // stays, and the character is kept either way.
    if (field && atLast) {
      RMuint32 next = 0;
      if (GetNextObjectId(m_currentObject, GUI_DIR_RIGHT, &next) == RM_OK) SelectObject(next);
    }
    return DisplayString(RMuint8(n));
  }
  return RM_ERROR;
}

// Returns RM_ERROR without redrawing when the cursor is already at the end it should move towards.
// Password strings are refused, so their cursor moves only by typing.
RMstatus RMkelvaroGuiNavigation::SelectNextStringChar(RMuint8 stringIndex, RMGuiObjectSelectDirection direction) {
  guiPopupType* popup = FocusedPopup();
  if (!popup || stringIndex >= popup->nbStrings || stringIndex >= GUI_MAX_STRINGS || !popup->strings[stringIndex])
    return RM_ERROR;
  guiStringType* s = popup->strings[stringIndex];
  if (s->part.type == GUI_STRING_PASSWORD || !s->part.text) return RM_ERROR;
  if (direction != GUI_DIR_LEFT && direction != GUI_DIR_RIGHT) return RM_ERROR;
  if (!StepCursor(s, direction == GUI_DIR_RIGHT ? +1 : -1)) return RM_ERROR;
  return DisplayString(stringIndex);
}

// Resets every password string of the focused popup to its mask and selects the first of them. A
// popup without password strings still gives RM_OK.
RMstatus RMkelvaroGuiNavigation::ClearPasswordInput() {
  guiPopupType* popup = FocusedPopup();
  if (!popup || !m_parser) return RM_ERROR;
  RMuint32 first = 0;
  for (RMuint16 n = 0; n < popup->nbStrings && n < GUI_MAX_STRINGS; ++n) {
    guiStringType* s = popup->strings[n];
    if (!s || s->part.type != GUI_STRING_PASSWORD) continue;
    // A maxLength of 8 gives eight '#', one of 200 gives 80.
    const int mask = s->maxLength < kMaxPasswordMask ? s->maxLength : kMaxPasswordMask;
    m_parser->SetStringText(s, std::string(std::size_t(mask), '#').c_str());
    DisplayString(RMuint8(n));
    if (!first) first = s->id;
  }
  if (first) SelectString(first);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::HandleDefaultClear() {
  guiStringType* s = nullptr;
  RMuint8 index = 0;
  // A focused popup takes precedence: if it has no matching string, the page is not searched.
  if (guiPopupType* popup = FocusedPopup()) {
    for (RMuint16 n = 0; n < popup->nbStrings && n < GUI_MAX_STRINGS; ++n) {
      if (popup->strings[n] && popup->strings[n]->id == m_popupObject) {
        s = popup->strings[n];
        index = RMuint8(n);
      }
    }
  } else if (guiOsdPageType* page = CurrentPage()) {
    for (RMuint16 n = 0; GuiIdBand(m_currentObject) == GUI_ID_STRING && n < page->nbStrings && n < GUI_MAX_STRINGS; ++n) {
      if (page->strings[n] && page->strings[n]->id == m_currentObject) {
        s = page->strings[n];
        index = RMuint8(n);
      }
    }
  }
  if (!s || !m_parser) return RM_ERROR;
  std::string text;
  switch (s->part.type) {
    case GUI_STRING_PASSWORD:
      text.assign(std::size_t(s->maxLength < kMaxPasswordMask ? s->maxLength : kMaxPasswordMask), '#');
      break;
    case GUI_STRING_TIME_HMS: text = "00:00:00"; break;
    case GUI_STRING_TRACK: text = "000"; break;
    case GUI_STRING_FIELD:
    case GUI_STRING_PID: text = "0"; break;
    // Other string types have no default text, so they are left untouched.
    default: return RM_ERROR;
  }
  m_parser->SetStringText(s, text.c_str());
  // The next typed character then replaces the first one of the default; in a field, typing 5 over
  // "0" gives "5", not "05".
  s->part.cursor = 0;
  return DisplayString(index);
}
