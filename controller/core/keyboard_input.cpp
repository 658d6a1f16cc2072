// The controller's side of the on-screen keyboard: the layout, the cursor
// the arrow keys move over it, the outline of the key under the cursor, the
// typing buffer and the confirmation. Typed text is never printed.
#include <cstdio>
#include <cstring>

#include "controller/gui_controller.h"
#include "controller/keyboard_map.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_records.h"

namespace {

constexpr RMuint8 kBack = KEYBOARD_BACKSPACE, kCaps = KEYBOARD_CAPITALS, kEnter = KEYBOARD_ENTER;

constexpr KeyboardCell K(RMuint8 character, RMuint8 capital, RMuint32 x, RMuint32 y, RMuint32 width,
                         RMuint32 height) {
  return KeyboardCell{character, capital, {0, 0}, x, y, width, height};
}

}  // namespace

const KeyboardCell KEYBOARD_MAP[KEYBOARD_ROWS][KEYBOARD_COLUMNS] = {
    {  // row 0
        K('`', '~', 2, 54, 56, 58), K('1', '!', 55, 54, 56, 58), K('2', '@', 108, 54, 56, 58), K('3', '#', 161, 54, 56, 58),
        K('4', '$', 214, 54, 56, 58), K('5', '%', 267, 54, 56, 58), K('6', '^', 320, 54, 56, 58), K('7', '&', 374, 54, 56, 58),
        K('8', '*', 427, 54, 56, 58), K('9', '(', 480, 54, 56, 58), K('0', ')', 533, 54, 56, 58), K('-', '_', 586, 54, 56, 58),
        K('=', '+', 639, 54, 56, 58), K(kBack, kBack, 692, 56, 108, 58),
    },
    {  // row 1
        K('q', 'Q', 82, 114, 56, 58), K('q', 'Q', 82, 114, 56, 58), K('w', 'W', 135, 114, 56, 58), K('e', 'E', 188, 114, 56, 58),
        K('r', 'R', 241, 114, 56, 58), K('t', 'T', 294, 114, 56, 58), K('y', 'Y', 348, 114, 56, 58), K('u', 'U', 401, 114, 56, 58),
        K('i', 'I', 454, 114, 56, 58), K('o', 'O', 507, 114, 56, 58), K('p', 'P', 560, 114, 56, 58), K('[', '{', 612, 114, 56, 58),
        K(']', '}', 666, 114, 56, 58), K('\\', '|', 718, 114, 56, 58),
    },
    {  // row 2
        K(kCaps, kCaps, 3, 173, 96, 58), K('a', 'A', 97, 173, 56, 58), K('s', 'S', 150, 173, 56, 58), K('d', 'D', 203, 173, 56, 58),
        K('f', 'F', 256, 173, 56, 58), K('g', 'G', 309, 173, 56, 58), K('h', 'H', 362, 173, 56, 58), K('j', 'J', 415, 173, 56, 58),
        K('k', 'K', 469, 173, 56, 58), K('l', 'L', 521, 173, 56, 58), K(';', ':', 575, 173, 56, 58), K('\'', '"', 628, 173, 56, 58),
        K(kEnter, kEnter, 681, 173, 119, 58), K(kEnter, kEnter, 681, 173, 119, 58),
    },
    {  // row 3
        K('z', 'Z', 135, 232, 56, 59), K('z', 'Z', 135, 232, 56, 59), K('x', 'X', 188, 232, 56, 59), K('c', 'C', 241, 232, 56, 59),
        K('v', 'V', 294, 232, 56, 59), K('b', 'B', 347, 232, 56, 59), K('n', 'N', 400, 232, 56, 59), K('m', 'M', 453, 232, 56, 59),
        K(',', '<', 506, 232, 56, 59), K('.', '>', 559, 232, 56, 59), K('/', '?', 612, 232, 56, 59), K('/', '?', 612, 232, 56, 59),
        K('/', '?', 612, 232, 56, 59), K('/', '?', 612, 232, 56, 59),
    },
    {  // row 4
        K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59),
        K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59),
        K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59),
        K(' ', ' ', 244, 291, 313, 59), K(' ', ' ', 244, 291, 313, 59),
    },
};

RMuint32 keyboard_x = 0, keyboard_y = 0;
RMuint8 keyboard_CapitalPress = 0;

namespace {

constexpr RMuint32 kCursorColour = 0xFFFF0000, kClearColour = 0xFFFFFFFF, kConfirmColour = 0xFF000000;
constexpr RMuint16 kFrame = 3;
// The enter key, where the cursor starts.
constexpr RMuint32 kEnterRow = 2, kEnterColumn = 12;
constexpr RMuint32 kSpaceRow = 4;

char g_buffer[KEYBOARD_BUFFER + 1] = {};
RMuint32 g_length = 0;

const KeyboardCell& Cell() { return KEYBOARD_MAP[keyboard_y][keyboard_x]; }

// Moves the cursor one cell in a direction, then on over the cells of the
// same key (a wide key is one stop).
void Move(int dx, int dy, RMuint32* cx, RMuint32* cy) {
  const RMuint8 left = KEYBOARD_MAP[*cy][*cx].character;
  for (;;) {
    const int x = int(*cx) + dx, y = int(*cy) + dy;
    if (x < 0 || x >= int(KEYBOARD_COLUMNS) || y < 0 || y >= int(KEYBOARD_ROWS)) return;
    *cx = RMuint32(x);
    *cy = RMuint32(y);
    if (KEYBOARD_MAP[*cy][*cx].character != left) return;
  }
}

RMuint32 KeyboardPopup(RMkelvaroGuiNavigation* nav, bool capitals) {
  return nav->FixedPopup(capitals ? FIXED_KEYBOARD_B_POPUP : FIXED_KEYBOARD_L_POPUP);
}

}  // namespace

void KeyboardMove(RMremoteKey key, RMuint32* x, RMuint32* y) {
  if (*x >= KEYBOARD_COLUMNS || *y >= KEYBOARD_ROWS) return;
  switch (key) {
    case RM_HW_UP:
      if (*y > 0) Move(0, -1, x, y);
      break;
    case RM_HW_DOWN:
      if (*y + 1 < KEYBOARD_ROWS) Move(0, 1, x, y);
      break;
    case RM_HW_LEFT:
      if (*x > 0 && *y != kSpaceRow) Move(-1, 0, x, y);
      break;
    case RM_HW_RIGHT:
      if (*x + 1 < KEYBOARD_COLUMNS && *y != kSpaceRow) Move(1, 0, x, y);
      break;
    default:
      break;
  }
}

bool KeyboardAppend(char* buffer, std::size_t capacity, RMuint32* length, RMuint8 c) {
  if (*length >= KEYBOARD_BUFFER || std::size_t(*length) + 1 >= capacity) return false;
  buffer[(*length)++] = char(c);
  buffer[*length] = '\0';
  return true;
}

RMstatus GuiCore::p_DrawOutline(RMuint32 x, RMuint32 y, RMuint32 width, RMuint32 height, RMuint32 colour) {
  if (x == 0 && y == 0 && width == 0 && height == 0 && colour == 0) {
    keyboard_x = kEnterColumn;
    keyboard_y = kEnterRow;
    const KeyboardCell& c = Cell();
    return p_DrawOutline(c.x + KEYBOARD_ORIGIN_X, c.y + KEYBOARD_ORIGIN_Y, c.width, c.height, kCursorColour);
  }
  if (!m_pnav || width < kFrame || height < kFrame) return RM_ERROR;
  const auto X = RMuint16(x), Y = RMuint16(y), W = RMuint16(width), H = RMuint16(height);
  m_pnav->kq_enter_screensaver_lock();
  gfxDrawVLine(m_ruaInstance, X, Y, H, kFrame, colour);
  gfxDrawVLine(m_ruaInstance, RMuint16(X + W - kFrame), Y, H, kFrame, colour);
  gfxDrawHLine(m_ruaInstance, X, Y, W, kFrame, colour);
  gfxDrawHLine(m_ruaInstance, X, RMuint16(Y + H - kFrame), W, kFrame, colour);
  m_pnav->kq_leave_screensaver_lock();
  return RM_OK;
}

namespace {

RMstatus DrawCell(GuiCore& gui, RMuint32 colour) {
  const KeyboardCell& c = Cell();
  return gui.p_DrawOutline(c.x + KEYBOARD_ORIGIN_X, c.y + KEYBOARD_ORIGIN_Y, c.width, c.height, colour);
}

}  // namespace

RMstatus GuiCore::p_callup_keyboard(const char* title) {
  if (!m_pnav) return RM_ERROR;
  m_pnav->p_CallUp_Keyboard(title ? title : "");
  std::memset(g_buffer, 0, sizeof g_buffer);
  g_length = 0;
  keyboard_CapitalPress = 0;
  p_keyboard_mode = 1;
  ShowPopup(KeyboardPopup(m_pnav, false), 1);
  return p_DrawOutline(0, 0, 0, 0, 0);
}

// 173: the keyboard for the focused field of the focused popup.
RMstatus GuiCore::p_OpenKeyboard() {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 popup = m_pnav->m_currentObject;
  const RMuint32 field = m_pnav->PopupObject();
  if (GuiIdBand(popup) != GUI_ID_POPUP || GuiIdBand(field) != GUI_ID_STRING ||
      m_pnav->p_SetKeyinObject(popup, field) != RM_OK)
    return RM_ERROR;
  p_keyboard_mode = 1;
  // What a close (174) left in the buffer is typed on from, and shown.
  if (g_length > 0) m_pnav->p_Display_Keyin(g_buffer, RMint32(g_length), keyboard_CapitalPress);
  ShowPopup(KeyboardPopup(m_pnav, keyboard_CapitalPress != 0), 1);
  return p_DrawOutline(0, 0, 0, 0, 0);
}

// 174: closed, the calling popup shown again; the buffer stays.
RMstatus GuiCore::p_CloseKeyboard() {
  p_keyboard_mode = 0;
  if (!m_pnav) return RM_ERROR;
  const RMstatus status = m_pnav->p_restore_callup();
  // The popup comes back with the focus on the field that was typed into.
  if (status == RM_OK && m_pnav->m_currentObject == m_pnav->CallUpObject() &&
      GuiIdBand(m_pnav->CallUpString()) == GUI_ID_STRING)
    m_pnav->SelectObject(m_pnav->CallUpString());
  return status;
}

RMstatus GuiCore::p_HandleKeyboard(RMremoteKey key) {
  return KeyboardKey("p_HandleKeyboard", key, KeyboardTarget::Field);
}

// One key while the keyboard is open: the arrows move the cursor, SELECT
// types the key under it, RETURN (and enter) confirms. `name` begins the
// traces; `target` is where the confirmed text goes.
RMstatus GuiCore::KeyboardKey(const char* name, RMremoteKey key, KeyboardTarget target) {
  std::printf("%s(%d)\n", name, int(key));
  if (!m_pnav) return RM_ERROR;
  DrawCell(*this, kClearColour);
  switch (key) {
    case RM_HW_UP:
    case RM_HW_DOWN:
    case RM_HW_LEFT:
    case RM_HW_RIGHT:
      KeyboardMove(key, &keyboard_x, &keyboard_y);
      break;
    case RM_HW_SELECT:
      if (Cell().character != kEnter) return TypeKey();
      return ConfirmKeyboard(target);
    case RM_HW_RETURN:
      return ConfirmKeyboard(target);
    default:
      std::printf("%s() unknown\n", name);
      return RM_OK;
  }
  DrawCell(*this, kCursorColour);
  return RM_ERROR;
}

// SELECT on a key other than enter.
RMstatus GuiCore::TypeKey() {
  const KeyboardCell& c = Cell();
  if (c.character == kCaps) {
    const bool was = keyboard_CapitalPress != 0;
    keyboard_CapitalPress = was ? 0 : 1;
    m_pnav->p_Sync_kb(KeyboardPopup(m_pnav, !was), KeyboardPopup(m_pnav, was));
    ShowPopup(KeyboardPopup(m_pnav, !was), 1);
  } else {
    if (c.character == kBack) {
      if (g_length > 0) g_buffer[--g_length] = '\0';
    } else {
      KeyboardAppend(g_buffer, sizeof g_buffer, &g_length, keyboard_CapitalPress ? c.capital : c.character);
    }
    m_pnav->p_Display_Keyin(g_buffer, RMint32(g_length), keyboard_CapitalPress);
  }
  DrawCell(*this, kCursorColour);
  return RM_ERROR;
}

// RETURN and enter: the text into the calling field (or the controller's
// keyboard text), the keyboard closed, then RETURN's own handling (the
// keyboard popup's "OnReturn").
RMstatus GuiCore::ConfirmKeyboard(KeyboardTarget target) {
  DrawCell(*this, kConfirmColour);
  if (target == KeyboardTarget::Field) {
    KeepSecret(g_buffer);
    m_pnav->p_set_callup_input(g_buffer, RMint32(g_length));
  } else {
    std::snprintf(keyboardText, sizeof keyboardText, "%s", g_buffer);
  }
  p_keyboard_mode = 0;
  std::memset(g_buffer, 0, sizeof g_buffer);
  g_length = 0;
  keyboard_CapitalPress = 0;
  keyboard_x = keyboard_y = 0;
  return HandleReturn();
}

// A password field keeps its text with the controller: its string shows a
// mask.
void GuiCore::KeepSecret(const char* text) {
  RMuint16 index = 0;
  const RMuint32 popupId = m_pnav->CallUpObject();
  if (GuiIdBand(popupId) != GUI_ID_POPUP || m_pnav->GetObjectIndex(popupId, &index) != RM_OK) return;
  guiPopupType* popup = m_pnav->PopupAt(index);
  for (RMuint16 i = 0; popup && i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (s && s->id == m_pnav->CallUpString() && s->part.type == GUI_STRING_PASSWORD) m_secrets[s->id] = text;
  }
}
