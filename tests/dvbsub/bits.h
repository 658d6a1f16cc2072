// Bit strings written as text ("0000 1 1 01"), packed most significant
// bit first and padded with zeros to whole bytes.
#pragma once

#include <string>

#include "stream_builder.h"

namespace dvbsub_test {

inline Bytes Bits(const std::string& text) {
  Bytes out;
  unsigned acc = 0, n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    acc = (acc << 1) | (unsigned)(c - '0');
    if (++n == 8) {
      out.push_back((std::uint8_t)acc);
      acc = n = 0;
    }
  }
  if (n) out.push_back((std::uint8_t)(acc << (8 - n)));
  return out;
}

// data type byte, then the string's bits.
inline Bytes CodeString(std::uint8_t type, const std::string& text) {
  Bytes b = {type};
  Append(b, Bits(text));
  return b;
}

}  // namespace dvbsub_test
