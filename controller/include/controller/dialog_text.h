// Text helpers of the setup dialogs: fields of a text, line ends and the
// character checks of typed names.
#pragma once

#include <cstddef>

// Field n (from 0) of `text` split at `separator` into `out` (`max` bytes,
// cleared first; at most max - 1 characters). A separator at the start makes
// field 0 empty; at most 19 separators (20 fields) count. 0 when there is no
// field n, else 1.
int p_parse_field(const char* text, char separator, int n, char* out, std::size_t max);
// Cuts one '\n' or '\r' at the end.
void remove_newline(char* text);
// Cuts the whole run of `c` at the end.
void trimright(char* text, char c);
// 1 when at most 256 characters, each a digit, an ASCII letter, '_' or '-'
// (the empty text passes).
int p_check_hostname(const char* text);
// 1 when at most 256 characters of printable ASCII other than '`', '/', '\'
// and '=' (the empty text passes).
int Check_string_available(const char* text);
// 1 when 1 to 256 characters and a space among them.
int check_if_there_is_space(const char* text);
// Splits at the next separator in place: *token gets the text's start after
// leading separators; the answer is the text after the separator, null when
// there is none (or for a null text, which also gives a null token).
char* tokenize(char* text, char separator, char** token);
