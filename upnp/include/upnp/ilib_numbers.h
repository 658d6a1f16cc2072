// Strict decimal numbers from a text of a given length. Success (0) only
// when every one of the `length` bytes was used and the value fits the type;
// otherwise -1. Leading white space and a sign are accepted; the unsigned
// form refuses a minus sign. An empty text succeeds with 0. The value is
// stored in both cases (clamped to the type's range, 0 for a refused sign).
#pragma once

#include <cstdint>

int ILibGetLong(const char* text, int length, std::int32_t* value);
int ILibGetULong(const char* text, int length, std::uint32_t* value);
int ILibGetLongLong(const char* text, int length, std::int64_t* value);
