// Tokeniser: cuts the document at its tags into start and end nodes, pairing
// and linking them as they come. Every scan is bounded by the range; the
// document is only read here.

#include <cstring>

#include "xml_blocks.h"
#include "xml_nesting.h"
#include "xml_scan.h"

namespace {

// The node list being written, each node linked as it is appended.
class ListBuilder {
 public:
  explicit ListBuilder(int expected) : nodes_(expected) {}
  // As NodeAllocator::Append, then paired with the nodes before it.
  bool Append(char* name, int nameLength, char* prefix, int prefixLength, int isStartTag,
              int isEmptyTag, char* position) {
    ILibXMLNode* node =
        nodes_.Append(name, nameLength, prefix, prefixLength, isStartTag, isEmptyTag, position);
    if (!node) return false;
    if (isStartTag) {
      nesting_.Start(node);
    } else {
      nesting_.End(node);
    }
    return true;
  }
  // The end tag whose name starts at `nameStart` when it closes the
  // innermost open element, as most do: the same bytes from prefix to name's
  // end, then ">". Appends its end node and answers the ">"; NULL (nothing
  // appended) for any other end tag, which is then read in full.
  char* AppendEndOfOpen(char* nameStart, char* end) {
    ILibXMLNode* open = nesting_.Open();
    if (!open) return nullptr;
    const char* qualified = open->Prefix ? open->Prefix : open->Name;
    const auto length = static_cast<std::size_t>(open->Name + open->NameLength - qualified);
    if (static_cast<std::size_t>(end - nameStart) <= length || nameStart[length] != '>' ||
        !ilib_xml::SameBytes(nameStart, qualified, length)) {
      return nullptr;
    }
    ILibXMLNode* node = nodes_.Append(nameStart + (open->Name - qualified), open->NameLength,
                                      open->Prefix ? nameStart : nullptr, open->PrefixLength, 0,
                                      0, nameStart - 1);
    if (!node) return nullptr;
    nesting_.EndOpen(node);
    return nameStart + length;
  }
  bool Failed() const { return nodes_.Failed(); }
  // The first node with the nesting result kept beside the list; NULL
  // (everything freed) when no node was appended or memory ran out.
  ILibXMLNode* Finish() {
    ILibXMLNode* first = nodes_.Failed() ? nullptr : nodes_.Close();
    if (!first) {
      nodes_.FreeAll();
      return nullptr;
    }
    ilib_xml::BlockOf(first)->Nesting = nesting_.Result();
    return first;
  }

 private:
  ilib_xml::NodeAllocator nodes_;
  ilib_xml::NestingLinker nesting_;
};

bool StartsWith(const char* p, const char* end, const char* s, std::size_t n) {
  return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
}

// First occurrence of the `n` bytes of `s` in [p, end), or NULL.
char* FindText(char* p, char* end, const char* s, std::size_t n) {
  while (p < end) {
    auto* hit = static_cast<char*>(std::memchr(p, s[0], static_cast<std::size_t>(end - p)));
    if (!hit) return nullptr;
    if (static_cast<std::size_t>(end - hit) < n) return nullptr;
    if (std::memcmp(hit, s, n) == 0) return hit;
    p = hit + 1;
  }
  return nullptr;
}

// The ">" that closes <!DOCTYPE ...>, past an internal subset in brackets.
char* FindDoctypeEnd(char* p, char* end) {
  char quote = 0;
  int depth = 0;
  for (; p < end; ++p) {
    char c = *p;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      return p;
    }
  }
  return nullptr;
}

// Marks the end of the text inside an unfinished construct.
void AppendUnclosed(ListBuilder* nodes, char* nameStart, char* end) {
  nodes->Append(nameStart < end ? nameStart : end, 0, nullptr, 0, -1, 0, end);
}

// A start or end tag at `lt`: appends its node(s) and answers where scanning
// goes on; NULL when the text ends inside it (after the unclosed mark) or
// memory ran out (nodes->Failed()).
inline char* Tag(ListBuilder* nodes, char* lt, char* end) {
  const bool endTag = lt + 1 < end && lt[1] == '/';
  char* nameStart = lt + (endTag ? 2 : 1);
  if (endTag) {
    if (char* gt = nodes->AppendEndOfOpen(nameStart, end)) return gt + 1;
    if (nodes->Failed()) return nullptr;
  }
  char* colon = nullptr;
  char* second = nullptr;
  char* wordEnd = ilib_xml::ScanTagName(nameStart, end, &colon, &second);
  // Most tags end right after their name.
  char* gt = (wordEnd < end && *wordEnd == '>') ? wordEnd : ilib_xml::ScanTagEnd(wordEnd, end);
  if (!gt) {
    AppendUnclosed(nodes, lt + 1, end);
    return nullptr;
  }
  char* prefix = colon ? nameStart : nullptr;
  char* name = colon ? colon + 1 : nameStart;
  char* nameEnd = second ? second : wordEnd;
  if (nameEnd == name) return gt + 1;  // no name, no node
  const int nameLength = static_cast<int>(nameEnd - name);
  const int prefixLength = colon ? static_cast<int>(colon - nameStart) : 0;
  if (endTag) {
    if (!nodes->Append(name, nameLength, prefix, prefixLength, 0, 0, lt + 1)) return nullptr;
    return gt + 1;
  }
  const bool empty = (wordEnd < gt && *wordEnd == '/') || gt[-1] == '/';
  if (!nodes->Append(name, nameLength, prefix, prefixLength, -1, empty ? -1 : 0, gt + 1)) {
    return nullptr;
  }
  if (empty && !nodes->Append(name, nameLength, prefix, prefixLength, 0, 0, gt + 1)) return nullptr;
  return gt + 1;
}

// Processing instructions, comments, CDATA sections and declarations at
// `lt` (whose next byte is "?" or "!"); answers where scanning goes on, or
// NULL when the text ended inside one (after appending the unclosed mark).
char* Skipped(ListBuilder* nodes, char* lt, char* end) {
  char* q = lt + 1;
  char* close = nullptr;
  std::size_t skip = 0;
  if (*q == '?') {
    close = FindText(q + 1, end, "?>", 2);
    skip = 2;
  } else if (StartsWith(q, end, "!--", 3)) {
    close = FindText(q + 3, end, "-->", 3);
    skip = 3;
  } else if (StartsWith(q, end, "![CDATA[", 8)) {
    close = FindText(q + 8, end, "]]>", 3);
    skip = 3;
  } else if (StartsWith(q, end, "!DOCTYPE", 8)) {
    close = FindDoctypeEnd(q + 8, end);
    skip = 1;
  } else {
    close = ilib_xml::ScanTagEnd(q + 1, end);
    skip = 1;
  }
  if (!close) {
    AppendUnclosed(nodes, q, end);
    return nullptr;
  }
  return close + skip;
}

}  // namespace

ILibXMLNode* ILibParseXML(char* document, int offset, int length) {
  if (!document || offset < 0 || length < 0) return nullptr;
  char* p = document + offset;
  char* end = p + length;
  ListBuilder nodes(length / 48);
  char* lt = ilib_xml::ScanByte(p, end, '<');
  if (!lt) {
    nodes.Append(nullptr, 0, nullptr, 0, 0, 0, nullptr);  // the all-zero node
    return nodes.Finish();
  }
  while (lt) {
    char* next;
    if (lt + 1 < end && (lt[1] == '?' || lt[1] == '!')) {
      next = Skipped(&nodes, lt, end);
    } else {
      next = Tag(&nodes, lt, end);
    }
    if (nodes.Failed()) break;
    if (!next) break;
    lt = (next < end && *next == '<') ? next : ilib_xml::ScanByte(next, end, '<');  // adjacent tags first
  }
  return nodes.Finish();
}
