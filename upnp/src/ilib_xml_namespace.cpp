// Namespace declarations per start node. The texts are copied: writing
// terminators into the document would break a later read of the same tag.

#include <cstdlib>
#include <cstring>

#include "upnp/ilib_containers.h"
#include "upnp/ilib_xml.h"
#include "xml_blocks.h"

namespace {

char* Copy(const char* text, int length) {
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!out) return nullptr;
  if (length > 0) std::memcpy(out, text, static_cast<std::size_t>(length));
  out[length] = '\0';
  return out;
}

// The value is copied before the old entry is touched, so a failed allocation leaves the earlier
// binding in place.
void Bind(HashTree* table, const char* key, int keyLength, const char* value, int valueLength) {
  char* copy = Copy(value, valueLength);
  if (!copy) return;
  std::free(ILibGetEntry(table, key, keyLength));  // a repeated declaration replaces the first
  if (ILibAddEntry(table, key, keyLength, copy) != 0) std::free(copy);
}

bool Is(const char* text, int length, const char* word) {
  int n = static_cast<int>(std::strlen(word));
  return length == n && std::memcmp(text, word, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

// Needs the list's first node, because the mark that makes the destructor free the tables is kept
// with it. Nodes that already have a table are passed over.
void ILibXML_BuildNamespaceLookupTable(ILibXMLNode* first) {
  ilib_xml::MarkNamespaceTables(first);
  for (ILibXMLNode* node = first; node; node = node->Next) {
    if (!node->IsStartTag || ILibXML_IsUnclosed(node) || node->NamespaceTable) continue;
    node->NamespaceTable = ILibInitHashTree();
    if (!node->NamespaceTable) continue;
    ILibXMLAttribute* attrs = ILibGetXMLAttributes(node);
    // The list runs from the tag's last attribute to its first: for xmlns="u" xmlns:dc="v", "v" is
    // bound to "dc" and then "u" to "xmlns".
    for (ILibXMLAttribute* a = attrs; a; a = a->Next) {
      if (!a->Prefix && Is(a->Name, a->NameLength, "xmlns")) {
        Bind(node->NamespaceTable, "xmlns", 5, a->Value, a->ValueLength);
      } else if (a->Prefix && Is(a->Prefix, a->PrefixLength, "xmlns") && a->NameLength > 0) {
        Bind(node->NamespaceTable, a->Name, a->NameLength, a->Value, a->ValueLength);
      }
    }
    ILibDestructXMLAttributeList(attrs);
  }
}

// Searches from the node outward through its parents, so the nearest declaration wins. An end node
// starts from its opening node, since tables are built on start nodes. An empty prefix finds the
// default namespace under "xmlns". The text found belongs to the table and must not be freed by
// the caller.
const char* ILibXML_LookupNamespace(ILibXMLNode* node, const char* prefix, int prefixLength) {
  const char* key = prefixLength > 0 ? prefix : "xmlns";
  int keyLength = prefixLength > 0 ? prefixLength : 5;
  if (!key) return "";
  if (node && !node->IsStartTag && node->OpeningNode) node = node->OpeningNode;
  for (ILibXMLNode* n = node; n; n = n->Parent) {
    if (!n->NamespaceTable) continue;
    auto* value = static_cast<const char*>(ILibGetEntry(n->NamespaceTable, key, keyLength));
    if (value) return value;
  }
  return "";
}
