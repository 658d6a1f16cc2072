// Standard input's terminal settings, kept as they were at start. The
// program changes none itself, but a child may; they are restored on every
// way out of the program.
#pragma once

void SaveTerminal();
void RestoreTerminal();
