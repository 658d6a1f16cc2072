// Entry file names from video titles.
#pragma once

#include <cstddef>

// Clears a CR or LF at the end, then one more before it.
void remove_newline(char* text);

// In place: cut to 128 characters, line end removed, a leading "." made
// "_", and ` / % * ? $ & \ ~ " and the control bytes 0x01-0x1f and 0x7f
// made "_". Bytes from 0x80 up are kept.
void make_good_filename(char* text);

constexpr std::size_t kFileNameLimit = 128;
