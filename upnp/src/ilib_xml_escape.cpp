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
  // Most texts hold no entity: the runs between "&"s are found with strchr
  // and moved whole. Entity comparisons stop at the first byte that
  // differs, so none reads past the terminating zero.
  char* in = std::strchr(text, '&');
  if (!in) return static_cast<int>(std::strlen(text));
  char* out = in;
  while (in) {
    char value;
    int n = EntityAt(in, &value);
    if (n) {
      *out++ = value;
      in += n;
    } else {
      *out++ = *in++;
    }
    char* next = std::strchr(in, '&');
    std::size_t run = next ? static_cast<std::size_t>(next - in) : std::strlen(in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in = next;
  }
  *out = '\0';
  return static_cast<int>(out - text);
}
