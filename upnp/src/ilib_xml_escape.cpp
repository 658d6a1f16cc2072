#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "upnp/ilib_xml.h"

namespace {

const char* EntityOf(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
  }
}

// The length of "&" + `name` at `in`, or 0. It stops at the first byte that
// differs, so it never reads past a terminating zero.
int Match(const char* in, const char* name) {
  int i = 0;
  for (; name[i]; ++i) {
    if (in[1 + i] != name[i]) return 0;
  }
  return i + 1;
}

// The entity at `in` ("&" included): its length and its character in
// *value; 0 when it is none of the five.
int EntityAt(const char* in, char* value) {
  struct Entity {
    const char* name;
    char value;
  };
  static const Entity kEntities[] = {
      {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''},
  };
  for (const Entity& e : kEntities) {
    if (in[1] != e.name[0]) continue;
    int n = Match(in, e.name);
    if (n) {
      *value = e.value;
      return n;
    }
  }
  return 0;
}

// The same for an entity at `in` with only `left` bytes from it on: the
// byte after the "&" picks the one candidate.
int BoundedEntityAt(const char* in, std::size_t left, char* value) {
  if (left < 4) return 0;
  auto is = [&](const char* name, std::size_t length, char c) {
    if (left <= length || std::memcmp(in + 1, name, length) != 0) return 0;
    *value = c;
    return static_cast<int>(length + 1);
  };
  switch (in[1]) {
    case 'l': return is("lt;", 3, '<');
    case 'g': return is("gt;", 3, '>');
    case 'a': return in[2] == 'm' ? is("amp;", 4, '&') : is("apos;", 5, '\'');
    case 'q': return is("quot;", 5, '"');
    default: return 0;
  }
}

}  // namespace

int ILibXmlEscapeLength(const char* input) {
  if (!input) return 0;
  long long n = 0;
  for (const char* p = input; *p; ++p) {
    const char* e = EntityOf(*p);
    n += e ? static_cast<long long>(std::strlen(e)) : 1;
    if (n >= 0x7FFFFFFF) return -1;
  }
  return static_cast<int>(n);
}

int ILibXmlEscape(char* output, const char* input) {
  if (!output) return 0;
  char* o = output;
  for (const char* p = input ? input : ""; *p; ++p) {
    const char* e = EntityOf(*p);
    if (e) {
      std::size_t n = std::strlen(e);
      std::memcpy(o, e, n);
      o += n;
    } else {
      *o++ = *p;
    }
  }
  *o = '\0';
  return static_cast<int>(o - output);
}

int ILibInPlaceXmlUnEscape(char* text) {
  if (!text) return 0;
  // Most texts hold no entity: the runs between "&"s are found with
  // strchrnul (one pass finds the "&" or the end) and moved whole. Entity
  // comparisons stop at the first byte that differs, so none reads past the
  // terminating zero.
  char* in = strchrnul(text, '&');
  if (!*in) return static_cast<int>(in - text);
  char* out = in;
  while (*in) {
    char value;
    int n = EntityAt(in, &value);
    if (n) {
      *out++ = value;
      in += n;
    } else {
      *out++ = *in++;
    }
    char* next = strchrnul(in, '&');
    std::size_t run = static_cast<std::size_t>(next - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in = next;
  }
  *out = '\0';
  return static_cast<int>(out - text);
}

namespace {

#if defined(__SSE2__)
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;
constexpr std::uint64_t kAmps = kOnes * static_cast<unsigned char>('&');

// The high bit of each byte of `word` that is "&"; bytes above a true one
// may be marked too, never one below it (x86 is little-endian: the lowest
// mark is the first "&").
inline std::uint64_t AmpersandMarks(std::uint64_t word) {
  const std::uint64_t x = word ^ kAmps;
  return (x - kOnes) & ~x & kHighs;
}

inline std::uint64_t Load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether one of the `n` (1-7) bytes at `in` is "&", reading none outside
// them: two overlapping words for four or more, the bytes themselves below.
inline bool ShortHasAmpersand(const char* in, std::size_t n) {
  if (n >= 4) {
    constexpr std::uint32_t kOnes32 = 0x01010101u;
    constexpr std::uint32_t kAmps32 = kOnes32 * static_cast<unsigned char>('&');
    std::uint32_t a, b;
    std::memcpy(&a, in, 4);
    std::memcpy(&b, in + n - 4, 4);
    a ^= kAmps32;
    b ^= kAmps32;
    return (((a - kOnes32) & ~a) | ((b - kOnes32) & ~b)) & (kOnes32 * 0x80u);
  }
  return in[0] == '&' || in[n - 1] == '&' || (n == 3 && in[1] == '&');
}

// Copies the `n` (0-7) bytes at `in` with no loop, overlapping moves.
inline void CopyShort(char* out, const char* in, std::size_t n) {
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, in, 4);
    std::memcpy(&b, in + n - 4, 4);
    std::memcpy(out, &a, 4);
    std::memcpy(out + n - 4, &b, 4);
  } else if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, in, 2);
    std::memcpy(&b, in + n - 2, 2);
    std::memcpy(out, &a, 2);
    std::memcpy(out + n - 2, &b, 2);
  } else if (n == 1) {
    *out = *in;
  }
}
#endif

// Copies [in, end) to `o` up to the first "&" (not copied); answers where
// it stopped (`end` when there is none) and moves *o past the copy. No byte
// before `begin` or at or past `end` is read; `o` has room for end - in + 1
// bytes, which the wide stores use (what they write past the copy is
// overwritten or lies past the terminator). Values are mostly short: where
// SSE2 exists, sixteen bytes at a time, then eight, then the last few read
// with the bytes before them (in a value shorter than eight, as two
// overlapping words of their own); elsewhere byte by byte.
const char* CopyToAmpersand(const char* begin, const char* in, const char* end, char** o) {
  char* out = *o;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&');
  while (end - in >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp)));
    if (mask) {
      const unsigned n = static_cast<unsigned>(__builtin_ctz(mask));
      *o = out + n;
      return in + n;
    }
    in += 16;
    out += 16;
  }
  if (end - in >= 8) {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    std::memcpy(out, &word, sizeof word);
    const std::uint64_t marks = AmpersandMarks(word);
    if (marks) {
      const unsigned n = static_cast<unsigned>(__builtin_ctzll(marks)) / 8;
      *o = out + n;
      return in + n;
    }
    in += 8;
    out += 8;
  }
  const std::size_t left = static_cast<std::size_t>(end - in);
  if (left > 0 && (end - begin >= 8 ? (AmpersandMarks(Load64(end - 8)) >> (8 * (8 - left))) == 0
                                    : !ShortHasAmpersand(in, left))) {
    CopyShort(out, in, left);
    *o = out + left;
    return end;
  }
#else
  (void)begin;
#endif
  while (in < end && *in != '&') *out++ = *in++;
  *o = out;
  return in;
}

}  // namespace

int ILibXmlUnEscapeCopy(char* out, const char* text, int length) {
  if (!out) return 0;
  if (!text || length <= 0) {
    *out = '\0';
    return 0;
  }
  // The runs between "&"s are copied whole; no byte at or past
  // text + length is read.
  const char* in = text;
  const char* end = text + length;
  char* o = out;
  while ((in = CopyToAmpersand(text, in, end, &o)) < end) {
    char value;
    int n = BoundedEntityAt(in, static_cast<std::size_t>(end - in), &value);
    *o++ = n ? value : '&';
    in += n ? n : 1;
  }
  *o = '\0';
  return static_cast<int>(o - out);
}
