/*
 * Splits text into a linked list of tokens, trims blanks and looks words up in a table. Tokens and
 * trimmed texts are pointers into the caller's buffer with a length, not copies, so the buffer
 * must outlive them and they are not zero-terminated.
 */
#include "upnp/ilib_strings.h"

#include <cstdlib>
#include <cstring>

namespace {

bool AddToken(ParseResult* r, char* data, int length) {
  auto* t = static_cast<ParseToken*>(std::malloc(sizeof(ParseToken)));
  if (!t) return false;
  t->Data = data;
  t->Length = length;
  t->Next = nullptr;
  if (r->Last) {
    r->Last->Next = t;
  } else {
    r->First = t;
  }
  r->Last = t;
  ++r->Count;
  return true;
}

// The remaining length is tested first, so a delimiter cut off by the end of the range neither
// matches nor is read past.
bool DelimiterAt(const char* p, const char* end, const char* delimiter, int dlen) {
  return end - p >= dlen && std::memcmp(p, delimiter, static_cast<std::size_t>(dlen)) == 0;
}

// Answers one token more than there are delimiters, empty ones included: "a,b,," split at ","
// gives "a", "b" and two empty tokens. Without a usable delimiter the whole range is one token.
ParseResult* Split(char* buffer, int offset, int length, const char* delimiter, int dlen,
                   bool quotes) {
  if (offset < 0 || length < 0 || (!buffer && length > 0)) return nullptr;
  auto* r = static_cast<ParseResult*>(std::calloc(1, sizeof(ParseResult)));
  if (!r) return nullptr;
  char* start = buffer ? buffer + offset : nullptr;
  char* end = start ? start + length : nullptr;
  char* tokenStart = start;
  if (delimiter && dlen > 0 && start) {
    char quote = 0;
    bool inside = false;
    char* p = start;
    while (p < end) {
      // Inside a quoted run the other kind of quote is ordinary text. Quotes stay in the token:
      // a,"b,c" gives a and "b,c".
      if (quotes && (*p == '"' || *p == '\'') && (quote == 0 || *p == quote)) {
        quote = *p;
        inside = !inside;
        ++p;
        continue;
      }
      if (!inside && *p == delimiter[0] && DelimiterAt(p, end, delimiter, dlen)) {
        if (!AddToken(r, tokenStart, static_cast<int>(p - tokenStart))) {
          ILibDestructParserResults(r);
          return nullptr;
        }
        p += dlen;
        tokenStart = p;
        continue;
      }
      ++p;
    }
  }
  // What follows the last delimiter is a token too, even when empty, so a successful result has at
  // least one.
  int last = tokenStart ? static_cast<int>(end - tokenStart) : 0;
  if (!AddToken(r, tokenStart, last)) {
    ILibDestructParserResults(r);
    return nullptr;
  }
  return r;
}

}  // namespace

ParseResult* ILibParseString(char* buffer, int offset, int length, const char* delimiter,
                             int delimiterLength) {
  return Split(buffer, offset, length, delimiter, delimiterLength, false);
}

ParseResult* ILibParseStringAdv(char* buffer, int offset, int length, const char* delimiter,
                                int delimiterLength) {
  return Split(buffer, offset, length, delimiter, delimiterLength, true);
}

// Frees the list only; the text belongs to the caller's buffer.
void ILibDestructParserResults(ParseResult* result) {
  if (!result) return;
  ParseToken* t = result->First;
  while (t) {
    ParseToken* next = t->Next;
    std::free(t);
    t = next;
  }
  std::free(result);
}

// Moves *text past leading spaces and tabs and answers the new length without writing to the
// buffer: two blanks, "a" and one blank, length 4, move it by 2 and give 1.
int ILibTrimString(char** text, int length) {
  if (!text || !*text || length <= 0) return length < 0 ? 0 : length;
  char* s = *text;
  int begin = 0;
  while (begin < length && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
  if (begin == length) return length;  // blanks only: unchanged
  int end = length;
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  *text = s + begin;
  return end - begin;
}

// The table must end with a null pointer, which stops the loop. The match is exact and
// case-sensitive, and -1 means none.
int ILibFindEntryInTable(const char* text, const char* const* table) {
  if (!text || !table) return -1;
  for (int i = 0; table[i]; ++i) {
    if (std::strcmp(table[i], text) == 0) return i;
  }
  return -1;
}
