// The keyboard on standard input standing in for the remote control.
#pragma once

#include <vector>

#include "base/context.h"

// True when standard input becomes readable within the time.
RMbool IsKeyAvailable(long microseconds);
// 1 when exactly one byte was read into `out` within the time, else 0.
// At end of input the whole time is waited out.
RMint32 GetKeyNoWait(char* out, long microseconds);
// The next byte of standard input (blocking), 0 when the read fails.
char GetKey();
// The key for the next character, or -1.
RMremoteKey readFromKeyboard(long microseconds);
void printKeyBoardLayout();

// The key for one character, printing its "Key pressed : " line; -1 for
// characters without a key ("?" prints the layout).
RMremoteKey KeyFromCharacter(unsigned char c);

// The keys the remote has and the keyboard map has not (VIDEOS, MUSIC,
// PICTURES, GO, SETUP, PAGE_UP, PAGE_DOWN), on characters of their own for
// the demo; off unless switched on.
void SetKeyboardDemoKeys(bool on);

// The keys the help text lists by character, in its order (the digits are
// listed together as "0-9").
struct KeyboardHelpEntry {
  char character;
  RMremoteKey key;
  const char* label;
};
std::vector<KeyboardHelpEntry> KeyboardHelpEntries();
