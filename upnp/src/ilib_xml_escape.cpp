#include <cstring>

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

struct Entity {
  const char* text;
  int length;
  char value;
};

const Entity kEntities[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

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
  char* in = text;
  char* out = text;
  while (*in) {
    if (*in == '&') {
      bool replaced = false;
      for (const Entity& e : kEntities) {
        if (std::strncmp(in, e.text, static_cast<std::size_t>(e.length)) == 0) {
          *out++ = e.value;
          in += e.length;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    *out++ = *in++;
  }
  *out = '\0';
  return static_cast<int>(out - text);
}
