// URL parts and percent-encoding.
#pragma once

// Takes a zero-terminated URL apart after its first "://": new zero-terminated
// copies of the host and of the path (from the first "/", empty when none)
// and the port (80 when none is given, 0 when it is outside 1-65535 or has no
// digits). Answers 0, or -1 (both texts NULL) for a NULL URL or no memory.
int ILibParseUri(const char* url, char** host, unsigned short* port, char** path);

// Percent-encodes `input` into `output` (sized by ILibHTTPEscapeLength) and
// answers the bytes written, terminator included. Kept as they are:
// A-Z a-z 0-9 ; / ? : @ = + $ - _ . *
int ILibHTTPEscape(char* output, const char* input);
// -1 when the encoded text would not fit an int.
int ILibHTTPEscapeLength(const char* input);

// Decodes "%XX" in place and answers the new length; a zero byte is written
// at the new end. A "%" not followed by two hexadecimal digits is kept as it
// is; "+" stays "+".
int ILibInPlaceHTTPUnEscape(char* text);
