// The on-screen keyboard's layout: 5 rows of 14 cells, positions relative
// to the keyboard's origin on the OSD. A key wider than one cell fills its
// neighbouring cells with the same content.
#pragma once

#include <cstddef>

#include "base/remote_keys.h"
#include "rmdef.h"

struct KeyboardCell {
  RMuint8 character;
  RMuint8 capital;  // with capitals on
  RMuint8 reserved[2];
  RMuint32 x, y, width, height;
};

enum : RMuint32 { KEYBOARD_ROWS = 5, KEYBOARD_COLUMNS = 14 };
// Control characters of the map.
enum : RMuint8 { KEYBOARD_BACKSPACE = 0x10, KEYBOARD_CAPITALS = 0x11, KEYBOARD_ENTER = 0x12 };
// The keyboard's origin on the OSD.
enum : RMuint32 { KEYBOARD_ORIGIN_X = 60, KEYBOARD_ORIGIN_Y = 300 };
// The typing buffer holds this many characters.
enum : RMuint32 { KEYBOARD_BUFFER = 26 };

extern const KeyboardCell KEYBOARD_MAP[KEYBOARD_ROWS][KEYBOARD_COLUMNS];

// The keyboard's state (the key filter reads p_keyboard_mode).
extern RMuint32 keyboard_x, keyboard_y;
extern RMuint8 keyboard_CapitalPress;

// The cell an arrow key moves the cursor to: one cell, and on over the
// cells of the same key (a wide key is one stop); LEFT and RIGHT stay on the
// space bar's row, and a move off the layout leaves the cursor where it is.
void KeyboardMove(RMremoteKey key, RMuint32* x, RMuint32* y);
// Appends a typed character while the text holds fewer than 26 characters
// (and `capacity` has room for it and the terminator).
bool KeyboardAppend(char* buffer, std::size_t capacity, RMuint32* length, RMuint8 c);
