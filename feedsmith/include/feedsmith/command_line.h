// feedsmith region feed [arguments]
#pragma once

// Runs one request; 1 for a short command line, else 0.
int feedsmith_main(int argc, char** argv);

// A decimal number by strtol rules (text gives 0); -1 when it is negative
// or does not fit.
int parse_number(const char* text);
