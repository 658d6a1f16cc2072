// Tokeniser: cuts the document at its tags into start and end nodes. Every
// scan is bounded by the range; the document is only read here.

#include <cstring>

#include "xml_blocks.h"
#include "xml_scan.h"

namespace {

using ilib_xml::NodeAllocator;

struct Cursor {
  char* end;
};

char* FindByte(char* p, char* end, char c) {
  if (p >= end) return nullptr;
  return static_cast<char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

bool StartsWith(const char* p, const char* end, const char* s) {
  std::size_t n = std::strlen(s);
  return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
}

// First occurrence of `s` in [p, end), or NULL.
char* FindText(char* p, char* end, const char* s) {
  std::size_t n = std::strlen(s);
  while (p && p < end) {
    char* hit = FindByte(p, end, s[0]);
    if (!hit) return nullptr;
    if (static_cast<std::size_t>(end - hit) < n) return nullptr;
    if (std::memcmp(hit, s, n) == 0) return hit;
    p = hit + 1;
  }
  return nullptr;
}

// The first ">" outside quotes; each quoted run ends at its own quote kind.
char* FindTagEnd(char* p, char* end) {
  while (p < end) {
    p = ilib_xml::ScanTagStop(p, end);
    if (p >= end) return nullptr;
    char c = *p;
    if (c == '>') return p;
    char* close = ilib_xml::ScanQuote(p + 1, end, c);
    if (!close) return nullptr;
    p = close + 1;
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
bool AppendUnclosed(NodeAllocator* nodes, char* nameStart, char* end) {
  ILibXMLNode* n = nodes->Append();
  if (!n) return false;
  n->Name = nameStart < end ? nameStart : end;
  n->NameLength = 0;
  n->IsStartTag = -1;
  n->Position = end;
  return true;
}

// A start or end tag at `lt`: appends its node(s) and answers where scanning
// goes on; NULL when the text ends inside it (after the unclosed mark) or
// memory ran out (nodes->Failed()).
char* Tag(NodeAllocator* nodes, char* lt, char* end) {
  const bool endTag = lt + 1 < end && lt[1] == '/';
  char* nameStart = lt + (endTag ? 2 : 1);
  char* colon = nullptr;
  char* second = nullptr;
  char* wordEnd = ilib_xml::ScanName(nameStart, end);
  while (wordEnd < end && *wordEnd == ':') {
    if (!colon) {
      colon = wordEnd;
    } else if (!second) {
      second = wordEnd;
    }
    wordEnd = ilib_xml::ScanName(wordEnd + 1, end);
  }
  // Most tags end right after their name.
  char* gt = (wordEnd < end && *wordEnd == '>') ? wordEnd : FindTagEnd(wordEnd, end);
  if (!gt) {
    AppendUnclosed(nodes, lt + 1, end);
    return nullptr;
  }
  const bool empty =
      !endTag && ((wordEnd < gt && *wordEnd == '/') || (gt > nameStart && gt[-1] == '/'));
  char* prefix = colon ? nameStart : nullptr;
  char* name = colon ? colon + 1 : nameStart;
  char* nameEnd = second ? second : wordEnd;
  if (nameEnd == name) return gt + 1;  // no name, no node

  ILibXMLNode* n = nodes->Append();
  if (!n) return nullptr;
  n->Name = name;
  n->NameLength = static_cast<int>(nameEnd - name);
  n->Prefix = prefix;
  n->PrefixLength = colon ? static_cast<int>(colon - nameStart) : 0;
  n->IsStartTag = endTag ? 0 : -1;
  n->Position = endTag ? lt + 1 : gt + 1;
  if (!empty) return gt + 1;
  n->IsEmptyTag = -1;
  ILibXMLNode* close = nodes->Append();
  if (!close) return nullptr;
  close->Name = n->Name;
  close->NameLength = n->NameLength;
  close->Prefix = n->Prefix;
  close->PrefixLength = n->PrefixLength;
  close->Position = n->Position;
  return gt + 1;
}

// Handles the markup at `lt`; answers where scanning goes on, or NULL when
// the text ended inside it (after appending the unclosed mark) or memory ran
// out (nodes->Failed()).
char* Markup(NodeAllocator* nodes, char* lt, char* end) {
  char* q = lt + 1;
  char* close = nullptr;
  std::size_t skip = 0;
  if (q < end && *q == '?') {
    close = FindText(q + 1, end, "?>");
    skip = 2;
  } else if (q < end && *q == '!') {
    if (StartsWith(q, end, "!--")) {
      close = FindText(q + 3, end, "-->");
      skip = 3;
    } else if (StartsWith(q, end, "![CDATA[")) {
      close = FindText(q + 8, end, "]]>");
      skip = 3;
    } else if (StartsWith(q, end, "!DOCTYPE")) {
      close = FindDoctypeEnd(q + 8, end);
      skip = 1;
    } else {
      close = FindTagEnd(q + 1, end);
      skip = 1;
    }
  } else {
    return Tag(nodes, lt, end);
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
  NodeAllocator nodes(length / 48);
  char* lt = FindByte(p, end, '<');
  if (!lt) {
    ILibXMLNode* zero = nodes.Append();  // the all-zero node
    return zero;
  }
  while (lt) {
    char* next = Markup(&nodes, lt, end);
    if (nodes.Failed()) {
      nodes.FreeAll();
      return nullptr;
    }
    if (!next) break;
    lt = (next < end && *next == '<') ? next : FindByte(next, end, '<');  // adjacent tags first
  }
  ILibXMLNode* first = nodes.First();
  if (!first) nodes.FreeAll();
  return first;
}
