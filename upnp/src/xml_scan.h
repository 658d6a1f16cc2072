// Byte scans of the XML tokeniser: the first byte of a small set, sixteen
// bytes at a time where SSE2 exists, byte by byte elsewhere.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilib_xml {

inline bool IsNameStop(char c) {
  return c == ' ' || c == '/' || c == '>' || c == ':' || c == '"' || c == '\'' || c == '\t' ||
         c == '\r' || c == '\n';
}

// The first byte in [p, end) that ends a tag name (blank, "/", ">", a quote)
// or is a ":"; `end` when none.
inline char* ScanName(char* p, char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(':')))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))),
                     _mm_cmplt_epi8(v, _mm_set1_epi8(0x0e))));  // \t \r \n and below
    int mask = _mm_movemask_epi8(hit);
    if (mask) {
      char* q = p + __builtin_ctz(static_cast<unsigned>(mask));
      // The signed compare also hits 0x00-0x0d other than \t \r \n and
      // bytes from 0x80 (UTF-8): those are name bytes, step over them.
      if (IsNameStop(*q)) return q;
      p = q + 1;
      continue;
    }
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (IsNameStop(*p)) return p;
  }
  return end;
}

// The first ">" or quote in [p, end); `end` when none.
inline char* ScanTagStop(char* p, char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                               _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
    int mask = _mm_movemask_epi8(hit);
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (*p == '>' || *p == '"' || *p == '\'') return p;
  }
  return end;
}

}  // namespace ilib_xml

namespace ilib_xml {

// The first byte in [p, end) that is a control byte or space (0x00-0x20), a
// quote or "="; `end` when none.
inline char* ScanWord(char* p, char* end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
    __m128i hit = _mm_or_si128(
        _mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8('='))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
    int mask = _mm_movemask_epi8(hit);
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == '=' || c == '"' || c == '\'') return p;
  }
  return end;
}

}  // namespace ilib_xml

namespace ilib_xml {

// The first `quote` byte in [p, end), or NULL.
inline char* ScanQuote(char* p, char* end, char quote) {
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8(quote);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, q));
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (*p == quote) return p;
  }
  return nullptr;
}

// The closing `quote` of a quoted value in [p, end), or NULL; on the way
// tabs, line ends and zero bytes inside the value become spaces.
inline char* ScanQuoteFlattening(char* p, char* end, char quote) {
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i low = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, low), v);  // v <= 0x1f
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, q), control));
    if (!mask) {
      p += 16;
      continue;
    }
    p += __builtin_ctz(static_cast<unsigned>(mask));
    if (*p == quote) return p;
    if (*p == '\t' || *p == '\r' || *p == '\n' || *p == '\0') *p = ' ';
    ++p;
  }
#endif
  for (; p < end; ++p) {
    if (*p == quote) return p;
    if (*p == '\t' || *p == '\r' || *p == '\n' || *p == '\0') *p = ' ';
  }
  return nullptr;
}

}  // namespace ilib_xml
