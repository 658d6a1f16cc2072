// Byte scans of the XML tokeniser and attribute reader: the first byte of a
// small set, sixteen bytes at a time where SSE2 exists, byte by byte
// elsewhere. Every scan stays inside [p, end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilib_xml {

#if defined(__SSE2__)
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline unsigned Mask(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
inline unsigned Lowest(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }
#endif

// The bytes that end a tag name: blanks, "/", ">" and the quotes. A table,
// so that telling them needs no branch.
struct NameStops {
  bool is[256];
};
constexpr NameStops MakeNameStops() {
  NameStops t{};
  const char stops[] = {' ', '/', '>', '"', '\'', '\t', '\r', '\n'};
  for (char c : stops) t.is[static_cast<unsigned char>(c)] = true;
  return t;
}
inline constexpr NameStops kNameStops = MakeNameStops();

inline bool IsNameStop(char c) { return kNameStops.is[static_cast<unsigned char>(c)]; }

// The first byte in [p, end) that ends a tag name (blank, "/", ">", a quote);
// `end` when none. The first two ":" on the way are noted in *colon and
// *second (left alone when there are fewer).
inline char* ScanTagName(char* p, char* end, char** colon, char** second) {
#if defined(__SSE2__)
  // Bytes up to "'" hold the blanks and quotes (and a few name bytes, looked
  // at one by one); "/" and ">" are compared for.
  const __m128i low = _mm_set1_epi8('\'');
  while (end - p >= 16) {
    __m128i v = Load16(p);
    unsigned colons = Mask(Eq(v, ':'));
    unsigned stops = Mask(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v),
                                       _mm_or_si128(Eq(v, '/'), Eq(v, '>'))));
    while (stops && !IsNameStop(p[Lowest(stops)])) stops &= stops - 1;
    if (stops) colons &= (stops & (0u - stops)) - 1;  // only those before the stop
    while (colons && !*second) {
      char* c = p + Lowest(colons);
      if (!*colon) {
        *colon = c;
      } else {
        *second = c;
      }
      colons &= colons - 1;
    }
    if (stops) return p + Lowest(stops);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    char c = *p;
    if (IsNameStop(c)) return p;
    if (c == ':') {
      if (!*colon) {
        *colon = p;
      } else if (!*second) {
        *second = p;
      }
    }
  }
  return end;
}

// The first ">" outside quotes in [p, end), a quoted run ending at its own
// quote kind only; NULL when none (also inside an unclosed quote).
inline char* ScanTagEnd(char* p, char* end) {
  char quote = 0;
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i v = Load16(p);
    unsigned gt = Mask(Eq(v, '>'));
    unsigned dq = Mask(Eq(v, '"'));
    unsigned sq = Mask(Eq(v, '\''));
    unsigned all = gt | dq | sq;
    while (all) {
      unsigned bit = all & (0u - all);
      all ^= bit;
      if (quote) {
        if ((quote == '"' ? dq : sq) & bit) quote = 0;
      } else if (gt & bit) {
        return p + Lowest(bit);
      } else {
        quote = (dq & bit) ? '"' : '\'';
      }
    }
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    char c = *p;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '>') {
      return p;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return nullptr;
}

// The first `c` in [p, end), or NULL. Text between tags is mostly short:
// a few blocks inline, then the C library.
inline char* ScanByte(char* p, char* end, char c) {
  if (p >= end) return nullptr;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  for (int i = 0; i < 4 && end - p >= 16; ++i) {
    unsigned mask = Mask(_mm_cmpeq_epi8(Load16(p), needle));
    if (mask) return p + Lowest(mask);
    p += 16;
  }
  if (p >= end) return nullptr;
#endif
  return static_cast<char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// Tabs, line ends and zero bytes become spaces; other bytes stay.
inline void Flatten(char* p) {
  if (*p == '\t' || *p == '\r' || *p == '\n' || *p == '\0') *p = ' ';
}

// The first byte in [p, end) that is a control byte or space (0x00-0x20), a
// quote or "="; `end` when none. The first ":" before it, if any, is noted in
// *colon (left alone when there is none). [lo, end) may be read whole: the
// last bytes are looked at in the sixteen that end at `end`.
[[gnu::always_inline]] inline char* ScanWord(char* p, char* end, char** colon, const char* lo) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  auto marks = [&](const char* at, unsigned* colons) {
    __m128i v = Load16(at);
    __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
    *colons = Mask(Eq(v, ':'));
    return Mask(_mm_or_si128(_mm_or_si128(low, Eq(v, '=')), _mm_or_si128(Eq(v, '"'), Eq(v, '\''))));
  };
  auto take = [&](char* at, unsigned mask, unsigned colons) {
    if (mask) colons &= (mask & (0u - mask)) - 1;
    if (colons && !*colon) *colon = at + Lowest(colons);
    return mask ? at + Lowest(mask) : nullptr;
  };
  while (end - p >= 16) {
    unsigned colons;
    unsigned mask = marks(p, &colons);
    if (char* hit = take(p, mask, colons)) return hit;
    p += 16;
  }
  if (p < end && end - lo >= 16) {
    char* at = end - 16;
    const unsigned keep = ~0u << (p - at);  // the bytes from p on
    unsigned colons;
    unsigned mask = marks(at, &colons) & keep;
    char* hit = take(at, mask, colons & keep);
    return hit ? hit : end;
  }
#else
  (void)lo;
#endif
  for (; p < end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == '=' || c == '"' || c == '\'') return p;
    if (c == ':' && !*colon) *colon = p;
  }
  return end;
}

// The closing `quote` of a quoted value in [p, end), or NULL; on the way
// tabs, line ends and zero bytes inside the value become spaces. [lo, end)
// may be read whole, as for ScanWord.
[[gnu::always_inline]] inline char* ScanQuoteFlattening(char* p, char* end, char quote, const char* lo) {
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i low = _mm_set1_epi8(0x1f);
  auto marks = [&](const char* at) {
    __m128i v = Load16(at);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, low), v);  // v <= 0x1f
    return Mask(_mm_or_si128(_mm_cmpeq_epi8(v, q), control));
  };
  // The quote at the first mark, or the control byte there flattened.
  auto at = [&](char* hit) { return *hit == quote ? hit : (Flatten(hit), nullptr); };
  while (end - p >= 16) {
    unsigned mask = marks(p);
    if (!mask) {
      p += 16;
      continue;
    }
    p += Lowest(mask);
    if (char* close = at(p)) return close;
    ++p;
  }
  if (end - lo >= 16) {
    char* window = end - 16;
    while (p < end) {
      unsigned mask = marks(window) & (~0u << (p - window));
      if (!mask) return nullptr;
      p = window + Lowest(mask);
      if (char* close = at(p)) return close;
      ++p;
    }
    return nullptr;
  }
#else
  (void)lo;
#endif
  for (; p < end; ++p) {
    if (*p == quote) return p;
    Flatten(p);
  }
  return nullptr;
}

}  // namespace ilib_xml
