/*
 * Converts bytes to Base64 text and back, each way into a malloc'd, zero-terminated buffer that
 * the caller must free. Both directions clear *output first, so it stays null on failure and on
 * empty input, and they return the length without the terminator, 0 for empty input or -1 on
 * error. The encoder pads with '='; the decoder skips whatever is outside the alphabet, padding
 * and line breaks included.
 */
#include "upnp/ilib_base64.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int ILibBase64Encode(const unsigned char* input, int length, unsigned char** output) {
  if (!output) return -1;
  *output = nullptr;
  if (!input || length == 0) return 0;
  if (length < 0) return -1;
  // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters. The 64-bit sum
  // cannot overflow, and the limit below keeps the result within int.
  std::int64_t outLen = (static_cast<std::int64_t>(length) + 2) / 3 * 4;
  if (outLen >= INT32_MAX) return -1;
  auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(outLen) + 1));
  if (!out) return -1;
  unsigned char* o = out;
  int i = 0;
  for (; i + 2 < length; i += 3) {
    std::uint32_t v = (static_cast<std::uint32_t>(input[i]) << 16) |
                      (static_cast<std::uint32_t>(input[i + 1]) << 8) | input[i + 2];
    *o++ = static_cast<unsigned char>(kAlphabet[(v >> 18) & 63]);
    *o++ = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
    *o++ = static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]);
    *o++ = static_cast<unsigned char>(kAlphabet[v & 63]);
  }
  int rest = length - i;
  if (rest > 0) {
    // A lone 'M' (77) gives sextets 19 and 16, so the text is "TQ==".
    std::uint32_t v = static_cast<std::uint32_t>(input[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint32_t>(input[i + 1]) << 8;
    *o++ = static_cast<unsigned char>(kAlphabet[(v >> 18) & 63]);
    *o++ = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
    *o++ = rest == 2 ? static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]) : '=';
    *o++ = '=';
  }
  *o = '\0';
  *output = out;
  return static_cast<int>(o - out);
}

int ILibBase64Decode(const unsigned char* input, int length, unsigned char** output) {
  if (!output) return -1;
  *output = nullptr;
  if (!input || length == 0) return 0;
  if (length < 0) return -1;
  // Up to two bytes can follow the last full group, so the extra 3 always covers them.
  std::size_t cap = static_cast<std::size_t>(length) / 4 * 3 + 3;
  auto* out = static_cast<unsigned char*>(std::malloc(cap + 1));
  if (!out) return -1;
  std::size_t n = 0;
  std::uint32_t group = 0;
  int have = 0;
  for (int i = 0; i < length; ++i) {
    int s = Sextet(input[i]);
    if (s < 0) continue;
    group = (group << 6) | static_cast<std::uint32_t>(s);
    if (++have == 4) {
      out[n++] = static_cast<unsigned char>(group >> 16);
      out[n++] = static_cast<unsigned char>(group >> 8);
      out[n++] = static_cast<unsigned char>(group);
      group = 0;
      have = 0;
    }
  }
  // Three leftover sextets hold 18 bits, of which the top 16 are two bytes. Two hold 12 bits and
  // one byte: "TQ" gives 19 * 64 + 16 = 1232, and 1232 >> 4 is 77. A single leftover sextet is
  // dropped.
  if (have == 3) {
    out[n++] = static_cast<unsigned char>(group >> 10);
    out[n++] = static_cast<unsigned char>(group >> 2);
  } else if (have == 2) {
    out[n++] = static_cast<unsigned char>(group >> 4);
  }
  out[n] = '\0';
  *output = out;
  return static_cast<int>(n);
}
