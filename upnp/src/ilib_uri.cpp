/*
 * Splits a URL into host, port and path, and escapes or unescapes text in the %XX form.
 * ILibHTTPEscapeLength gives the buffer size that ILibHTTPEscape needs, so it is called first.
 * Host and path are heap copies that the caller frees.
 */
#include "upnp/ilib_uri.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

char* CopyText(const char* p, std::size_t n) {
  auto* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  if (n) std::memcpy(out, p, n);
  out[n] = '\0';
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool KeptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // The zero test is needed because strchr also finds the terminator of its set. '%' is not in the
  // set, so it is escaped itself and survives a round trip.
  return c != 0 && std::strchr(";/?:@=+$-_.*", c) != nullptr;
}

// Decimal digits at the start of [p, end); 0 when none or out of 1-65535.
unsigned short PortAt(const char* p, const char* end) {
  long value = 0;
  bool digits = false;
  while (p < end && *p >= '0' && *p <= '9') {
    digits = true;
    value = value * 10 + (*p - '0');
    // Checked after each digit, so a long run of digits cannot overflow value: "70000" stops here
    // at its last digit.
    if (value > 65535) return 0;
    ++p;
  }
  if (!digits || value < 1) return 0;
  return static_cast<unsigned short>(value);
}

}  // namespace

int ILibParseUri(const char* url, char** host, unsigned short* port, char** path) {
  if (host) *host = nullptr;
  if (path) *path = nullptr;
  if (port) *port = 0;
  if (!url) return -1;
  const char* start = std::strstr(url, "://");
  start = start ? start + 3 : url;
  const char* slash = std::strchr(start, '/');
  const char* hostEnd = slash ? slash : start + std::strlen(start);

  const char* firstColon = static_cast<const char*>(
      std::memchr(start, ':', static_cast<std::size_t>(hostEnd - start)));
  // The default for a URL without a colon; a colon without a valid number after it gives 0
  // instead.
  unsigned short p = 80;
  if (firstColon) {
    const char* lastColon = firstColon;
    for (const char* c = firstColon; c < hostEnd; ++c) {
      if (*c == ':') lastColon = c;
    }
    p = PortAt(lastColon + 1, hostEnd);
  }
  const char* nameEnd = firstColon ? firstColon : hostEnd;
  char* h = CopyText(start, static_cast<std::size_t>(nameEnd - start));
  // The path keeps its leading slash and anything after it, and is an empty text, not null, when
  // there is no slash.
  char* pa = slash ? CopyText(slash, std::strlen(slash)) : CopyText("", 0);
  // Outputs are filled only after both copies exist, so on failure they keep the null and 0 set at
  // the start.
  if (!h || !pa) {
    std::free(h);
    std::free(pa);
    return -1;
  }
  if (host) {
    *host = h;
  } else {
    std::free(h);
  }
  if (path) {
    *path = pa;
  } else {
    std::free(pa);
  }
  if (port) *port = p;
  return 0;
}

// Counts the terminator as well: "a b" needs 1 + 3 + 1 + 1 = 6 bytes.
int ILibHTTPEscapeLength(const char* input) {
  if (!input) return 1;
  std::int64_t n = 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(input); *p; ++p) {
    n += KeptAsIs(*p) ? 1 : 3;
    if (n > INT32_MAX) return -1;  // no buffer of that size can be made
  }
  return static_cast<int>(n);
}

// The output must have room for ILibHTTPEscapeLength bytes, as nothing is checked here. The answer
// counts the terminator too.
int ILibHTTPEscape(char* output, const char* input) {
  if (!output) return 0;
  static const char kHex[] = "0123456789ABCDEF";
  char* o = output;
  if (input) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(input); *p; ++p) {
      if (KeptAsIs(*p)) {
        *o++ = static_cast<char>(*p);
      } else {
        *o++ = '%';
        *o++ = kHex[*p >> 4];
        *o++ = kHex[*p & 15];
      }
    }
  }
  *o++ = '\0';
  return static_cast<int>(o - output);
}

// Works in place because each step writes no more bytes than it reads, so out never passes in. The
// answer leaves out the terminator: "a%20b" gives 3.
int ILibInPlaceHTTPUnEscape(char* text) {
  if (!text) return 0;
  char* in = text;
  char* out = text;
  while (*in) {
    // Testing both following bytes keeps the read inside the text when it ends in "%" or "%4";
    // such an incomplete or non-hex sequence is copied unchanged.
    if (in[0] == '%' && in[1] && in[2]) {
      int hi = HexValue(in[1]);
      int lo = HexValue(in[2]);
      if (hi >= 0 && lo >= 0) {
        *out++ = static_cast<char>(hi * 16 + lo);
        in += 3;
        // Decoded bytes are not looked at again, so "%2541" becomes "%41" and not "A".
        continue;
      }
    }
    *out++ = *in++;
  }
  *out = '\0';
  return static_cast<int>(out - text);
}
