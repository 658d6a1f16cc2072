/*
 * Expands a packed byte stream that alternates a counted run of literals with a two-byte
 * back-reference into the output already written. The zeroed result is the caller's to free and
 * has expandedLength bytes plus a terminator, even if the input ends early.
 */
#include "upnp/ilib_decompress.h"

#include <cstdlib>
#include <cstring>

char* ILibDecompressString(const unsigned char* packed, int packedLength, int expandedLength) {
  if (packedLength < 0 || expandedLength < 0 || (!packed && packedLength > 0)) return nullptr;
  auto* out = static_cast<char*>(std::calloc(static_cast<std::size_t>(expandedLength) + 1, 1));
  if (!out) return nullptr;
  int in = 0;
  int written = 0;
  while (written < expandedLength && in < packedLength) {
    int literals = packed[in++];
    int avail = packedLength - in;
    if (literals > avail) literals = avail;
    if (literals > expandedLength - written) literals = expandedLength - written;
    std::memcpy(out + written, packed + in, static_cast<std::size_t>(literals));
    in += literals;
    written += literals;
    if (written >= expandedLength || packedLength - in < 2) break;
    int b0 = packed[in];
    int b1 = packed[in + 1];
    in += 2;
    int count = b0 % 64;
    // Bytes 67 and 1 mean count 67 % 64 = 3 and distance 1 * 4 + 1 = 5.
    int distance = b1 * 4 + b0 / 64;
    if (count == 0) continue;
    // Such a reference would point at unwritten output or before the buffer, so the whole
    // expansion fails.
    if (distance == 0 || distance > written) {
      std::free(out);
      return nullptr;
    }
    if (count > expandedLength - written) count = expandedLength - written;
    // Byte by byte: a reference shorter than its length repeats what it copies.
    for (int i = 0; i < count; ++i, ++written) out[written] = out[written - distance];
  }
  out[expandedLength] = '\0';
  return out;
}
