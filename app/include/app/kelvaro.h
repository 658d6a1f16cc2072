// kelvaro's start-up, main loop and shutdown.
#pragma once

// The version text, "1.00 built on <date>".
extern char kelvaro_built[128];

// The whole program: answers main's exit status (-1 after the usage text,
// 1 after a start-up failure, 0 after a requested stop).
int KelvaroMain(int argc, char** argv);
