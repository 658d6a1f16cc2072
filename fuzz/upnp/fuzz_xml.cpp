// XML tokenising from an exactly sized copy: parse, process, attributes,
// inner text, namespaces, unescaping and escaping.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_xml.h"

namespace {

// Attribute values and inner texts come as pointer and length, while the unescape needs a
// terminated string it may overwrite; working on a copy leaves the document unchanged for later
// nodes.
char* Terminated(const char* p, std::size_t n) {
  auto* out = static_cast<char*>(std::malloc(n + 1));
  if (n) std::memcpy(out, p, n);
  out[n] = '\0';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  auto* doc = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(doc, data, size);
  ILibXMLNode* first = ILibParseXML(doc, 0, static_cast<int>(size));
  // Before processing: inner text of an element the parse left unpaired
  // walks the list itself.
  for (ILibXMLNode* n = first; n; n = n->Next) {
    char* text = nullptr;
    ILibReadInnerXML(n, &text);
  }
  // The result is kept because the inner text is used further down only if this step returned 0;
  // the walk itself runs either way.
  int rc = ILibProcessXMLNodeList(first);
  // Has to precede the namespace lookups in the loop below.
  ILibXML_BuildNamespaceLookupTable(first);
  for (ILibXMLNode* n = first; n; n = n->Next) {
    ILibXMLAttribute* attrs = ILibGetXMLAttributes(n);
    for (ILibXMLAttribute* a = attrs; a; a = a->Next) {
      char* v = Terminated(a->Value, static_cast<std::size_t>(a->ValueLength));
      ILibInPlaceXmlUnEscape(v);
      std::free(v);
      ILibXML_LookupNamespace(n, a->Prefix, a->PrefixLength);
    }
    ILibDestructXMLAttributeList(attrs);
    ILibXML_LookupNamespace(n, n->Prefix, n->PrefixLength);
    char* text = nullptr;
    int len = ILibReadInnerXML(n, &text);
    if (rc == 0 && text) {
      char* t = Terminated(text, static_cast<std::size_t>(len));
      ILibInPlaceXmlUnEscape(t);
      std::free(t);
    }
  }
  // The nodes go before the text they were parsed from.
  ILibDestructXMLNodeList(first);
  std::free(doc);

  char* s = Terminated(reinterpret_cast<const char*>(data), size);
  int n = ILibXmlEscapeLength(s);
  if (n >= 0) {
    // The escape length is taken without the terminator, so one byte is added; an empty input
    // gives a length of 0 and still gets a valid block.
    auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    ILibXmlEscape(out, s);
    std::free(out);
  }
  std::free(s);
  return 0;
}
