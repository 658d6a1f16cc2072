// URLs, percent escapes, Base64, strict numbers, splitting and the text
// expander, each from an exactly sized copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_base64.h"
#include "upnp/ilib_decompress.h"
#include "upnp/ilib_numbers.h"
#include "upnp/ilib_strings.h"
#include "upnp/ilib_uri.h"

namespace {

char* Terminated(const std::uint8_t* data, std::size_t size) {
  auto* out = static_cast<char*>(std::malloc(size + 1));
  if (size) std::memcpy(out, data, size);
  out[size] = '\0';
  return out;
}

// No terminator is added, so the callee has to keep to the length it is given. An empty input
// still gets a one-byte block.
char* Exact(const std::uint8_t* data, std::size_t size) {
  auto* out = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(out, data, size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const int n = static_cast<int>(size);

  char* url = Terminated(data, size);
  char* host = nullptr;
  char* path = nullptr;
  unsigned short port = 0;
  // Both pointers start as null, so they can be freed whether or not the parse filled them.
  ILibParseUri(url, &host, &port, &path);
  std::free(host);
  std::free(path);
  // The reported length is the whole allocation, so the escaped text and its terminator must fit
  // in it exactly as announced.
  int len = ILibHTTPEscapeLength(url);
  if (len > 0) {
    auto* esc = static_cast<char*>(std::malloc(static_cast<std::size_t>(len)));
    ILibHTTPEscape(esc, url);
    ILibInPlaceHTTPUnEscape(esc);
    std::free(esc);
  }
  // Comes last because it rewrites url in place, and the parse and the escape above need the
  // original text.
  ILibInPlaceHTTPUnEscape(url);
  std::free(url);

  char* exact = Exact(data, size);
  unsigned char* out = nullptr;
  ILibBase64Encode(reinterpret_cast<unsigned char*>(exact), n, &out);
  std::free(out);
  ILibBase64Decode(reinterpret_cast<unsigned char*>(exact), n, &out);
  std::free(out);
  std::int32_t l = 0;
  std::uint32_t u = 0;
  std::int64_t ll = 0;
  ILibGetLong(exact, n, &l);
  ILibGetULong(exact, n, &u);
  ILibGetLongLong(exact, n, &ll);
  if (size > 1) {
    // The delimiter is the input's own first one to three bytes, cut to the input's size: a first
    // byte of 5 gives 1 + 5 % 3 = 3, which becomes 2 for a two-byte input. Parsing starts at
    // offset 1.
    int dlen = 1 + data[0] % 3;
    if (dlen > n) dlen = n;
    ILibDestructParserResults(ILibParseString(exact, 1, n - 1, exact, dlen));
    ILibDestructParserResults(ILibParseStringAdv(exact, 1, n - 1, exact, dlen));
    // The trim moves the pointer it is given, so a second one is passed and exact keeps the
    // address to free.
    char* trimmed = exact;
    ILibTrimString(&trimmed, n);
  }
  std::free(exact);

  if (size >= 2) {
    // The first two bytes, high byte first, give a claimed expanded size of 0 to 8191, unrelated
    // to the packed data: 0x21 0x05 is 8453, which becomes 261.
    int expanded = (data[0] << 8 | data[1]) % 8192;
    char* packed = Exact(data + 2, size - 2);
    std::free(ILibDecompressString(reinterpret_cast<unsigned char*>(packed), n - 2, expanded));
    std::free(packed);
  }
  return 0;
}
