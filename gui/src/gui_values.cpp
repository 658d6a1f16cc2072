/*
 * Converts attribute text to numbers, flags and cut lengths without reporting errors: a bad digit
 * simply ends a number, and null reads as 0 or Absent. NumberOrHex falls back on LeadingDecimal,
 * while Utf8CutLength needs a non-null string.
 */
#include "gui_values.h"

#include <strings.h>
#include <tinyxml.h>

#include <cstring>

namespace gui {

std::uint64_t LeadingDecimal(const char* text) {
  std::uint64_t v = 0;
  // "12px" gives 12 and "-5" gives 0, since the first non-digit ends the loop.
  for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) v = v * 10u + std::uint64_t(*p - '0');
  return v;
}

RMuint32 NumberOrHex(const char* text) {
  if (!text) return 0;
  // Only a small x marks hex: "0X10" is read as decimal and gives 0.
  if (text[0] == '0' && text[1] == 'x') {
    std::uint64_t v = 0;
    for (const char* p = text + 2; *p; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else break;
      v = (v << 4) | std::uint64_t(d);
    }
    return RMuint32(v);
  }
  return RMuint32(LeadingDecimal(text));
}

Bool ReadBool(const char* text) {
  if (!text) return Bool::Absent;
  if (strcasecmp(text, "TRUE") == 0) return Bool::True;
  if (strcasecmp(text, "FALSE") == 0) return Bool::False;
  return Bool::Other;
}

std::size_t Utf8CutLength(const char* text, std::size_t max) {
  const std::size_t len = std::strlen(text);
  if (len <= max) return len;
  std::size_t n = max;
  // Back off over at most three continuation bytes to their lead byte.
  for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80; ++i) --n;
  // Four continuation bytes in a row cannot occur in UTF-8.
  if ((static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) n = max;  // not UTF-8: plain cut
  return n;
}

bool NameIs(const TiXmlElement* e, const char* name) {
  return e && e->Value() && strcasecmp(e->Value(), name) == 0;
}

const char* Attr(const TiXmlElement* e, const char* name) { return e ? e->Attribute(name) : nullptr; }

}  // namespace gui
