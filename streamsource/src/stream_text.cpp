/*
 * Splits and checks an "address:port" text, keeping both the whole text and the cut copy in the
 * caller's struct.
 */
#include "stream_text.h"

#include <cstring>

namespace streamsource {

namespace {

constexpr int kMaxPortDigits = 5;
constexpr RMuint32 kMaxPort = 65535;

bool ParsePort(const char* text, RMuint32* port) {
  int digits = 0;
  RMuint32 value = 0;
  for (const char* p = text; *p; ++p, ++digits) {
    // A sixth digit is refused before it is added, so value stays at 99999 or below and cannot
    // overflow. A second ':' fails here as a non-digit.
    if (*p < '0' || *p > '9' || digits == kMaxPortDigits) return false;
    value = value * 10 + static_cast<RMuint32>(*p - '0');
  }
  if (digits == 0 || value == 0 || value > kMaxPort) return false;
  *port = value;
  return true;
}

}  // namespace

bool ParseStreamText(const char* text, StreamText* out) {
  if (!text) return false;
  std::size_t length = strnlen(text, kStreamTextSize);
  if (length >= static_cast<std::size_t>(kStreamTextSize)) return false;
  std::memcpy(out->whole, text, length + 1);
  std::memcpy(out->split, text, length + 1);
  char* colon = std::strchr(out->split, ':');
  if (!colon) return false;
  *colon = '\0';
  // Both pointers lead into this object's own split buffer, so a copied StreamText would still
  // point into the original.
  out->address = out->split;
  out->portText = colon + 1;
  return ParsePort(out->portText, &out->port);
}

}  // namespace streamsource
