// The small text expander: blocks of one count byte n, n literal bytes, then
// a back reference of two bytes b0 b1 copying (b0 mod 64) bytes from
// (b1 * 4 + b0 / 64) bytes back in the output.
#pragma once

// A new buffer of expandedLength bytes plus a zero byte. Expansion stops at
// the end of the packed data or at expandedLength, whichever comes first (the
// rest stays zero). NULL for negative lengths, a back reference of distance 0
// or reaching before the output, or no memory.
char* ILibDecompressString(const unsigned char* packed, int packedLength, int expandedLength);
