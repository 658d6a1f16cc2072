/*
 * Checks splitting, trimming, table lookup and decimal number parsing, mostly by running tables of
 * inputs against expected results. A split yields a linked list of tokens, which is flattened into
 * strings, compared and then destroyed, in that order, because the tokens are read through the
 * list. The split and number tables hand over exactly sized heap copies with no terminator, so a
 * helper that reads past the length it was given is caught under AddressSanitizer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_numbers.h"
#include "upnp/ilib_strings.h"

namespace {

using upnp_test::ExactCopy;

// Copies each token by its Length, so the text needs no terminator at a token's end; a null Data
// counts as an empty token. The list stays the caller's to destroy. It must not be null, as First
// is read at once.
std::vector<std::string> Tokens(ParseResult* r) {
  std::vector<std::string> out;
  for (ParseToken* t = r->First; t; t = t->Next) {
    out.emplace_back(t->Data ? std::string(t->Data, static_cast<std::size_t>(t->Length)) : "");
  }
  EXPECT_EQ(static_cast<int>(out.size()), r->Count);
  return out;
}

// The offset and length pick a range inside the text. For "xx a,b;c yy" with 3 and 4 the range is
// "a,b;", which gives "a" and "b;"; the characters around it must not show up in a token.
struct SplitCase {
  const char* text;
  int offset;
  int length;  // -1: to the end
  const char* delimiter;
  int delimiterLength;  // -1: strlen
  bool quotes;
  std::vector<std::string> expected;
};

TEST(ParseString, Table) {
  // Empty pieces are kept, so n delimiters give n + 1 tokens: "a,,b," has three commas and four
  // tokens. A delimiter of several characters matches only as a whole, which is why "a\rb\nc"
  // stays in one piece.
  const SplitCase cases[] = {
      {"a,,b,", 0, -1, ",", -1, false, {"a", "", "b", ""}},
      {"", 0, 0, ",", -1, false, {""}},
      {"xx a,b;c yy", 3, 4, ",", -1, false, {"a", "b;"}},
      {"ab", 0, -1, "abc", -1, false, {"ab"}},        // delimiter longer than the range
      {"a\r\nb\r\n", 0, -1, "\r\n", -1, false, {"a", "b", ""}},
      {"a\rb\nc", 0, -1, "\r\n", -1, false, {"a\rb\nc"}},
      {"a,b,c", 0, 4, ",", -1, false, {"a", "b", ""}},  // a delimiter at the range end
      {"a,b", 0, -1, ",", 0, false, {"a,b"}},          // no delimiter: one token
      {"a,b", 0, -1, ",", -7, false, {"a,b"}},
      {"x=\"a b\" y='c d'", 0, -1, " ", -1, true, {"x=\"a b\"", "y='c", "d'"}},
      {"x=\"a b\" y='c d'", 0, -1, " ", -1, false, {"x=\"a", "b\"", "y='c", "d'"}},
  };
  for (const SplitCase& c : cases) {
    std::string s = c.text;
    ExactCopy buf(s);
    int length = c.length < 0 ? buf.length() - c.offset : c.length;
    // Only -1 is turned into strlen. The 0 and -7 rows pass through unchanged, and both expect the
    // whole range back as one token.
    int dlen = c.delimiterLength == -1 ? static_cast<int>(std::strlen(c.delimiter))
                                       : c.delimiterLength;
    ParseResult* r = c.quotes ? ILibParseStringAdv(buf.data, c.offset, length, c.delimiter, dlen)
                              : ILibParseString(buf.data, c.offset, length, c.delimiter, dlen);
    // Fatal on null, since Tokens would dereference the result.
    ASSERT_NE(r, nullptr) << c.text;
    EXPECT_EQ(Tokens(r), c.expected) << c.text;
    ILibDestructParserResults(r);
  }
}

TEST(ParseString, FirstQuoteKindRulesAndBadRanges) {
  // The first quote met is double: apostrophes are ordinary characters.
  std::string s = "a=\"x y\" b='p q'";
  ParseResult* r = ILibParseStringAdv(s.data(), 0, static_cast<int>(s.size()), " ", 1);
  // The blank between double quotes does not split, but the one between apostrophes does, so three
  // blanks give three tokens, not four.
  EXPECT_EQ(Tokens(r), (std::vector<std::string>{"a=\"x y\"", "b='p", "q'"}));
  ILibDestructParserResults(r);
  // Apostrophe first: double quotes are ordinary.
  s = "a='x y' b=\"p q\"";
  r = ILibParseStringAdv(s.data(), 0, static_cast<int>(s.size()), " ", 1);
  EXPECT_EQ(Tokens(r), (std::vector<std::string>{"a='x y'", "b=\"p", "q\""}));
  ILibDestructParserResults(r);

  // A negative offset, a negative length and null text each give null, so there is no result to
  // destroy here.
  EXPECT_EQ(ILibParseString(s.data(), -1, 3, ",", 1), nullptr);
  EXPECT_EQ(ILibParseString(s.data(), 0, -3, ",", 1), nullptr);
  EXPECT_EQ(ILibParseString(nullptr, 0, 3, ",", 1), nullptr);
}

TEST(TrimString, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  ab c  ", "ab c"}, {"   ", "   "}, {"\tx\t", "x"}, {"x", "x"}, {"", ""}, {" \t ", " \t "},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    char* p = s.data();
    // Trimming moves the pointer past leading blanks and returns the new length; "  ab c  " goes
    // from 8 to 4. Text made only of blanks comes back whole, as the "   " row shows.
    int n = ILibTrimString(&p, static_cast<int>(s.size()));
    EXPECT_EQ(std::string(p, static_cast<std::size_t>(n)), c.out) << '"' << c.in << '"';
  }
  char* nothing = nullptr;
  // With a null string the length comes back as it was; a negative length comes back as 0.
  EXPECT_EQ(ILibTrimString(&nothing, 3), 3);
  std::string s = "ab";
  char* p = s.data();
  EXPECT_EQ(ILibTrimString(&p, -4), 0);
}

// The index of the matching entry is returned, and the null entry ends the table. Case and full
// length both count, so "get" and "GE" give -1.
TEST(FindEntryInTable, ExactMatch) {
  const char* const table[] = {"GET", "HEAD", "NOTIFY", nullptr};
  EXPECT_EQ(ILibFindEntryInTable("NOTIFY", table), 2);
  EXPECT_EQ(ILibFindEntryInTable("get", table), -1);
  EXPECT_EQ(ILibFindEntryInTable("GE", table), -1);
  EXPECT_EQ(ILibFindEntryInTable(nullptr, table), -1);
}

TEST(Numbers, Table) {
  // One text goes through all three parsers. A failure still stores a value: the digits read so
  // far ("12a" gives 12) or the nearest limit, so "2147483648" gives -1 and 2147483647 as signed
  // 32-bit but succeeds in the other two. Empty text succeeds as 0, while blanks alone fail. The
  // rows with an embedded NUL pass an explicit size, or std::string would stop at it.
  struct Case {
    std::string text;
    int rc32;
    std::int32_t v32;
    int rcU;
    std::uint32_t vU;
    int rc64;
    std::int64_t v64;
  } cases[] = {
      {"123", 0, 123, 0, 123, 0, 123},
      {"12a", -1, 12, -1, 12, -1, 12},
      {"", 0, 0, 0, 0, 0, 0},
      {" 42", 0, 42, 0, 42, 0, 42},
      {"+7", 0, 7, 0, 7, 0, 7},
      {"-5", 0, -5, -1, 0, 0, -5},
      {" -5", 0, -5, -1, 0, 0, -5},
      {"\t\n-1", 0, -1, -1, 0, 0, -1},
      {"42 ", -1, 42, -1, 42, -1, 42},  // trailing blank is not part of a number
      {"   ", -1, 0, -1, 0, -1, 0},
      {"2147483647", 0, 2147483647, 0, 2147483647u, 0, 2147483647},
      {"2147483648", -1, 2147483647, 0, 2147483648u, 0, 2147483648LL},
      {"-2147483649", -1, INT32_MIN, -1, 0, 0, -2147483649LL},
      {"4294967295", -1, INT32_MAX, 0, 4294967295u, 0, 4294967295LL},
      {"4294967296", -1, INT32_MAX, -1, UINT32_MAX, 0, 4294967296LL},
      {"9223372036854775807", -1, INT32_MAX, -1, UINT32_MAX, 0, INT64_MAX},
      {"9223372036854775808", -1, INT32_MAX, -1, UINT32_MAX, -1, INT64_MAX},
      {std::string("12\0x", 4), -1, 12, -1, 12, -1, 12},
      {std::string("1\0", 2), -1, 1, -1, 1, -1, 1},
      {"0x10", -1, 0, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    ExactCopy buf(c.text);
    // No row expects 99, so a parser that leaves its output unwritten is noticed.
    std::int32_t v32 = 99;
    std::uint32_t vU = 99;
    std::int64_t v64 = 99;
    EXPECT_EQ(ILibGetLong(buf.data, buf.length(), &v32), c.rc32) << c.text;
    EXPECT_EQ(v32, c.v32) << c.text;
    EXPECT_EQ(ILibGetULong(buf.data, buf.length(), &vU), c.rcU) << c.text;
    EXPECT_EQ(vU, c.vU) << c.text;
    EXPECT_EQ(ILibGetLongLong(buf.data, buf.length(), &v64), c.rc64) << c.text;
    EXPECT_EQ(v64, c.v64) << c.text;
  }
  std::int32_t v = 0;
  EXPECT_EQ(ILibGetLong("12", -1, &v), -1);
  EXPECT_EQ(ILibGetLong(nullptr, 3, &v), -1);
  // Only `length` bytes are looked at.
  EXPECT_EQ(ILibGetLong("1234", 2, &v), 0);
  EXPECT_EQ(v, 12);
}

}  // namespace
