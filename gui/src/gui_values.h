// Attribute values of the GUI description: numbers, booleans, times and
// text cuts, and the element walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rmdef.h"

class TiXmlElement;

namespace gui {

// Leading decimal digits, modulo 2^64 (0 when there are none).
std::uint64_t LeadingDecimal(const char* text);
// "0x" + hex digits as a 64-bit value, else LeadingDecimal; low 32 bits.
RMuint32 NumberOrHex(const char* text);

enum class Bool { Absent, True, False, Other };
// "TRUE" / "FALSE" in any case.
Bool ReadBool(const char* text);

// Length of the longest prefix of at most `max` bytes that does not end
// inside a UTF-8 sequence.
std::size_t Utf8CutLength(const char* text, std::size_t max);

// Element name compared without case.
bool NameIs(const TiXmlElement* e, const char* name);
// The attribute's text or null (exact name, as TinyXML matches it).
const char* Attr(const TiXmlElement* e, const char* name);

}  // namespace gui
