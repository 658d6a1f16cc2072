// Standard input's terminal. Its settings are kept as they were at start and
// restored on every way out of the program (exit, the stop signals, a crash).
// In keyboard mode kelvaro reads it key by key: no line editing, no echo;
// Ctrl-C still stops it.
#pragma once

void SaveTerminal();
void RestoreTerminal();
// Key-by-key input on the terminal (no effect when standard input is none);
// again after a child program (the suspend script) may have changed it.
void UseKeyByKeyInput();
