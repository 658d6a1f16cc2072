// Attributes of a start tag, read in one pass over the tag text between the
// element name and the closing ">".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "upnp/ilib_xml.h"
#include "xml_scan.h"

namespace {

struct AttributeBlock {
  int Count;
};

constexpr std::size_t kAttributesOffset =
    (sizeof(AttributeBlock) + alignof(ILibXMLAttribute) - 1) / alignof(ILibXMLAttribute) *
    alignof(ILibXMLAttribute);

ILibXMLAttribute* AttributesOf(AttributeBlock* b) {
  return static_cast<ILibXMLAttribute*>(
      static_cast<void*>(reinterpret_cast<char*>(b) + kAttributesOffset));
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

void Fill(ILibXMLAttribute* a, ILibXMLNode* parent, char* word, char* wordEnd, char* eq) {
  char* nameEnd = eq ? eq : wordEnd;
  char* colon = word;
  while (colon < nameEnd && *colon != ':') ++colon;  // names are short
  if (colon == nameEnd) colon = nullptr;
  a->Parent = parent;
  a->Next = nullptr;
  if (colon) {
    a->Prefix = word;
    a->PrefixLength = static_cast<int>(colon - word);
    a->Name = colon + 1;
  } else {
    a->Prefix = nullptr;
    a->PrefixLength = 0;
    a->Name = word;
  }
  a->NameLength = static_cast<int>(nameEnd - a->Name);
  char* value = eq ? eq + 1 : word;
  int valueLength = static_cast<int>(wordEnd - value);
  if (valueLength > 1 && (value[0] == '"' || value[0] == '\'')) {
    ++value;
    valueLength -= 2;
  }
  a->Value = value;
  a->ValueLength = valueLength;
}

// Cuts the tag text into words at blanks; a quoted run ends at its own quote
// kind only. Calls f(word, wordEnd, firstEquals) for each word.
template <typename F>
void ForEachWord(char* p, char* end, F f) {
  while (p < end) {
    while (p < end && Blank(*p)) *p++ = ' ';
    if (p >= end) break;
    char* word = p;
    char* eq = nullptr;
    while (p < end) {
      p = ilib_xml::ScanWord(p, end);
      if (p >= end) break;
      char c = *p;
      if (Blank(c)) break;
      if (c == '"' || c == '\'') {
        char* close = ilib_xml::ScanQuoteFlattening(p + 1, end, c);
        char* runEnd = close ? close : end;
        if (!eq) {
          eq = static_cast<char*>(std::memchr(p + 1, '=', static_cast<std::size_t>(runEnd - p - 1)));
        }
        p = close ? close + 1 : end;
        continue;
      }
      if (c == '=' && !eq) {
        eq = p;
        if (p + 1 < end && (p[1] == '"' || p[1] == '\'')) {  // the usual name="value"
          char* close = ilib_xml::ScanQuoteFlattening(p + 2, end, p[1]);
          p = close ? close + 1 : end;
          continue;
        }
      }
      ++p;  // "=", or a control byte that is no blank
    }
    f(word, p, eq);
  }
}

}  // namespace

ILibXMLAttribute* ILibGetXMLAttributes(ILibXMLNode* node) {
  if (!node || !node->IsStartTag || ILibXML_IsUnclosed(node) || !node->Name || !node->Position) {
    return nullptr;
  }
  char* tagStart = node->Prefix ? node->Prefix : node->Name;
  char* nameEnd = node->Name + node->NameLength;
  char* tagEnd = node->Position - 1;  // the ">"
  if (node->IsEmptyTag && tagEnd > nameEnd && tagEnd[-1] == '/') --tagEnd;
  if (tagEnd <= nameEnd) return nullptr;
  const bool zeroAfterName = *nameEnd == '\0';

  // Collected in document order, then stored last first in one allocation.
  ILibXMLAttribute local[16];
  std::vector<ILibXMLAttribute> more;
  int count = 0;
  bool elementName = true;
  ForEachWord(tagStart, tagEnd, [&](char* w, char* wEnd, char* eq) {
    if (elementName) {
      elementName = false;
      return;
    }
    if (count < 16) {
      Fill(&local[count], node, w, wEnd, eq);
    } else {
      if (more.empty()) more.assign(local, local + 16);
      more.emplace_back();
      Fill(&more.back(), node, w, wEnd, eq);
    }
    ++count;
  });
  if (zeroAfterName) *nameEnd = '\0';
  if (count == 0) return nullptr;

  auto* block = static_cast<AttributeBlock*>(std::malloc(
      kAttributesOffset + sizeof(ILibXMLAttribute) * static_cast<std::size_t>(count)));
  if (!block) return nullptr;
  block->Count = count;
  ILibXMLAttribute* out = AttributesOf(block);
  const ILibXMLAttribute* in = more.empty() ? local : more.data();
  for (int i = 0; i < count; ++i) {
    out[i] = in[count - 1 - i];
    out[i].Next = i + 1 < count ? &out[i + 1] : nullptr;
  }
  return out;
}

void ILibDestructXMLAttributeList(ILibXMLAttribute* first) {
  if (!first) return;
  std::free(reinterpret_cast<char*>(first) - kAttributesOffset);
}
