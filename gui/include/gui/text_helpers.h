// Text helpers of the screens: cutting texts to a field's width and taking
// texts apart. Widths count bytes; a cut never splits a UTF-8 sequence and
// never makes a text longer than the width. Widths of 0 or below change
// nothing; widths too small for the dots cut without them.
#pragma once

#include <cstddef>

// The text after the last '/' that stands after the first character, as a
// pointer into `path`; null when there is none (or for a null path).
char* p_GetFileName(char* path);
const char* p_GetFileName(const char* path);

// Longer than n: cut to at most n bytes whose last three are "...".
void truncate_string(char* text, int n);

// Longer than n: cut to at most n - 1 bytes ending in "..".
void limit_string_size(char* text, int n);
// A new copy (free it with free()): cut as above when n is not 0 and the
// text is longer than 3 and than n. Null for a null text or no memory.
char* limit_string_size(const char* text, int n);

// a longer than n (and than 3): a is cut to at most n bytes ending in "..".
// Otherwise b is cut so that a and b together hold at most n bytes, ending
// in ".." when the room allows (room n - length(a); a negative room empties b).
void limit_string(char* a, char* b, int n);

// The next token of `text` split at `delimiter` in place. Leading delimiters
// are skipped; an empty text gives no token and leaves *next; a newline or
// the end at a token's start gives no token and *next = null; a null text
// gives no token. After a token, *next points behind its delimiter, or at
// the text's end for the last token.
char* p_strtok_r(char* text, char delimiter, char** next);

// Field n (from 1) of `source` into `target` of `capacity` bytes: at most
// capacity - 1 bytes and a terminator. n = 1 copies up to the first
// delimiter and leaves the source as it is; n > 1 splits the source in place
// with p_strtok_r (empty fields skipped). With fewer fields, a source shorter
// than 2, or a null text on the way, the target is left unchanged.
void parse_token(char* source, char* target, std::size_t capacity, char delimiter, int n);
