// Attributes of a start tag, read in one pass over the tag text between the
// element name and the closing ">".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_xml.h"
#include "xml_blocks.h"
#include "xml_scan.h"

namespace {

// A list lies in one allocation of attribute slots after a header that
// holds the slot count. The pointer-sized bytes right before the list's first
// attribute (the header's end, or an unused slot) hold the allocation's start.
constexpr std::size_t kAttributesOffset =
    (sizeof(std::size_t) + sizeof(void*) + alignof(ILibXMLAttribute) - 1) /
    alignof(ILibXMLAttribute) * alignof(ILibXMLAttribute);

// Slots of the first allocation: most tags have fewer attributes, and a tag
// with more is read a second time into an allocation of its size.
constexpr int kFirstSlots = 16;

// How far ahead of a tag its document text is asked for (a hint only).
constexpr std::size_t kTextAhead = 1024;

// The last freed first allocation of this thread, handed to the next tag:
// tags are read one after another. Under the address sanitizer every list
// has an allocation of its own, so that a use after free is seen.
#if defined(__SANITIZE_ADDRESS__)
#define KV_XML_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_XML_ASAN 1
#endif
#endif
#ifdef KV_XML_ASAN
constexpr bool kKeepSpare = false;
#else
constexpr bool kKeepSpare = true;
#endif
struct Spare {
  char* block = nullptr;
  ~Spare() { std::free(block); }
};
thread_local Spare t_spare;

ILibXMLAttribute* NewSlots(int count) {
  char* block = nullptr;
  if (kKeepSpare && count == kFirstSlots && t_spare.block) {
    block = t_spare.block;
    t_spare.block = nullptr;
  } else {
    block = static_cast<char*>(std::malloc(kAttributesOffset + sizeof(ILibXMLAttribute) *
                                                                   static_cast<std::size_t>(count)));
    if (!block) return nullptr;
    const auto slots = static_cast<std::size_t>(count);
    std::memcpy(block, &slots, sizeof slots);
  }
  return static_cast<ILibXMLAttribute*>(static_cast<void*>(block + kAttributesOffset));
}

char* BlockStart(ILibXMLAttribute* slots) { return reinterpret_cast<char*>(slots) - kAttributesOffset; }

// Frees an allocation of NewSlots, or keeps a first one as the spare.
void ReleaseSlots(char* block) {
  std::size_t slots;
  std::memcpy(&slots, block, sizeof slots);
  if (kKeepSpare && slots == kFirstSlots && !t_spare.block) {
    t_spare.block = block;
    return;
  }
  std::free(block);
}

// Notes the allocation's start before `first`, the list's first attribute.
ILibXMLAttribute* Seal(ILibXMLAttribute* slots, ILibXMLAttribute* first) {
  char* block = BlockStart(slots);
  std::memcpy(reinterpret_cast<char*>(first) - sizeof block, &block, sizeof block);
  return first;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// One word of the tag text. `colon` is the first ":" the scans met outside
// quoted runs; `unsure` when a quoted run came before the name's end, so
// that the name must be searched for its colon again.
struct Word {
  char* start;
  char* end;
  char* eq;  // the first "=", or NULL
  char* colon;
  bool unsure;
};

void Fill(ILibXMLAttribute* a, ILibXMLNode* parent, const Word& w) {
  char* nameEnd = w.eq ? w.eq : w.end;
  char* colon;
  if (w.unsure) {
    colon = w.start;
    while (colon < nameEnd && *colon != ':') ++colon;  // names are short
    if (colon == nameEnd) colon = nullptr;
  } else {
    colon = (w.colon && w.colon < nameEnd) ? w.colon : nullptr;
  }
  a->Parent = parent;
  a->Next = nullptr;
  if (colon) {
    a->Prefix = w.start;
    a->PrefixLength = static_cast<int>(colon - w.start);
    a->Name = colon + 1;
  } else {
    a->Prefix = nullptr;
    a->PrefixLength = 0;
    a->Name = w.start;
  }
  a->NameLength = static_cast<int>(nameEnd - a->Name);
  char* value = w.eq ? w.eq + 1 : w.start;
  int valueLength = static_cast<int>(w.end - value);
  if (valueLength > 1 && (value[0] == '"' || value[0] == '\'')) {
    ++value;
    valueLength -= 2;
  }
  a->Value = value;
  a->ValueLength = valueLength;
}

// Cuts the tag text into words at blanks; a quoted run ends at its own quote
// kind only. Calls f(word) for each word.
template <typename F>
void ForEachWord(const char* lo, char* p, char* end, F f) {
  while (p < end) {
    for (; p < end && Blank(*p); ++p) {
      if (*p != ' ') *p = ' ';
    }
    if (p >= end) break;
    Word w{p, nullptr, nullptr, nullptr, false};
    while (p < end) {
      p = ilib_xml::ScanWord(p, end, &w.colon, lo);
      if (p >= end) break;
      char c = *p;
      if (Blank(c)) break;
      if (c == '"' || c == '\'') {
        char* close = ilib_xml::ScanQuoteFlattening(p + 1, end, c, lo);
        char* runEnd = close ? close : end;
        if (!w.eq) {
          w.unsure = true;
          w.eq = static_cast<char*>(std::memchr(p + 1, '=', static_cast<std::size_t>(runEnd - p - 1)));
        }
        p = close ? close + 1 : end;
        continue;
      }
      if (c == '=' && !w.eq) {
        w.eq = p;
        if (p + 1 < end && (p[1] == '"' || p[1] == '\'')) {  // the usual name="value"
          char* close = ilib_xml::ScanQuoteFlattening(p + 2, end, p[1], lo);
          p = close ? close + 1 : end;
          if (p >= end || Blank(*p)) break;  // the word ends with its value
          continue;
        }
      }
      ++p;  // "=", or a control byte that is no blank
    }
    w.end = p;
    f(w);
  }
}

}  // namespace

ILibXMLAttribute* ILibGetXMLAttributes(ILibXMLNode* node) {
  if (!node || !node->IsStartTag || ILibXML_IsUnclosed(node) || !node->Name || !node->Position) {
    return nullptr;
  }
  // Lists are mostly read in document order: the records and the text
  // further on are asked for while this tag is read.
  ilib_xml::PrefetchAhead(node);
  __builtin_prefetch(node->Position + kTextAhead);
  char* tagStart = node->Prefix ? node->Prefix : node->Name;
  char* nameEnd = node->Name + node->NameLength;
  char* tagEnd = node->Position - 1;  // the ">"
  if (node->IsEmptyTag && tagEnd > nameEnd && tagEnd[-1] == '/') --tagEnd;
  if (tagEnd <= nameEnd) return nullptr;
  const bool zeroAfterName = *nameEnd == '\0';

  // The words start after the element name when a blank ends it; else
  // (a name with a second ":") from the tag's start, the name its first word.
  const bool afterName = Blank(*nameEnd);
  char* wordsStart = afterName ? nameEnd : tagStart;
  // Calls f(word) for each attribute's word.
  auto forEachAttribute = [&](auto f) {
    bool elementName = !afterName;
    ForEachWord(tagStart, wordsStart, tagEnd, [&](const Word& w) {
      if (elementName) {
        elementName = false;
        return;
      }
      f(w);
    });
  };

  // The list runs last first: the attribute k-th in the tag goes to slot
  // count - 1 - k, linked to the one before it in the tag. Read once into
  // the end of the first allocation; a tag with more attributes than it
  // holds is read a second time into one of its size (the first pass left
  // its blanks flattened, so both passes cut the same words).
  ILibXMLAttribute* slots = nullptr;
  int count = 0;
  forEachAttribute([&](const Word& w) {
    if (count == 0 && !(slots = NewSlots(kFirstSlots))) count = -1;
    if (count < 0) return;
    if (count < kFirstSlots) {
      ILibXMLAttribute* a = &slots[kFirstSlots - 1 - count];
      Fill(a, node, w);
      a->Next = count ? a + 1 : nullptr;
    }
    ++count;
  });
  ILibXMLAttribute* first = nullptr;
  if (count > 0 && count <= kFirstSlots) {
    first = Seal(slots, &slots[kFirstSlots - count]);
  } else if (count > kFirstSlots) {
    ReleaseSlots(BlockStart(slots));
    slots = NewSlots(count);
    int k = 0;
    if (slots) {
      forEachAttribute([&](const Word& w) {
        if (k >= count) return;
        ILibXMLAttribute* a = &slots[count - 1 - k];
        Fill(a, node, w);
        a->Next = k ? a + 1 : nullptr;
        ++k;
      });
      first = Seal(slots, slots);
    }
  }
  if (zeroAfterName) *nameEnd = '\0';
  return first;
}

void ILibDestructXMLAttributeList(ILibXMLAttribute* first) {
  if (!first) return;
  char* block;
  std::memcpy(&block, reinterpret_cast<char*>(first) - sizeof block, sizeof block);
  ReleaseSlots(block);
}
