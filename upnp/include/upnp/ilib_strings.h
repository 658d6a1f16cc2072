// Splitting byte ranges into tokens, trimming and table lookup. Tokens point
// into the caller's buffer; they are never copied or terminated.
#pragma once

struct ParseToken {
  char* Data;
  int Length;
  ParseToken* Next;
};

struct ParseResult {
  ParseToken* First;
  ParseToken* Last;
  int Count;
};

// Tokens of the `length` bytes at buffer + offset, split at every complete
// occurrence of the delimiter. The last token always exists (0 bytes give one
// empty token); a delimiter length <= 0 gives the whole range as one token.
// NULL for a negative offset or length, a NULL buffer with a non-zero length,
// or when memory runs out.
ParseResult* ILibParseString(char* buffer, int offset, int length, const char* delimiter,
                             int delimiterLength);
// The same, but delimiters inside quotes do not split. The first double quote
// or apostrophe in the range fixes the quote character; the other kind is then
// an ordinary character. Quotes stay part of the tokens.
ParseResult* ILibParseStringAdv(char* buffer, int offset, int length, const char* delimiter,
                                int delimiterLength);
void ILibDestructParserResults(ParseResult* result);

// Moves *text past leading spaces and tabs and answers the length without
// trailing ones. A text of blanks only is left as it is.
int ILibTrimString(char** text, int length);

// Index of the first entry equal to `text`, or -1. The table ends with NULL.
int ILibFindEntryInTable(const char* text, const char* const* table);
