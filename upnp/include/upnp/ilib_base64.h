// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

// Store a new zero-terminated buffer through *output and answer its length
// (the encoded text, or the decoded bytes). NULL input or length 0: NULL and 0.
// A negative length or no memory: NULL and -1. The decoder skips every
// character outside the alphabet.
int ILibBase64Encode(const unsigned char* input, int length, unsigned char** output);
int ILibBase64Decode(const unsigned char* input, int length, unsigned char** output);
