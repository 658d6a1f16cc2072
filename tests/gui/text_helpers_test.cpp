#include "gui/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text in a buffer with guard bytes on both sides, so a write outside the
// text shows even without a sanitizer.
struct Guarded {
  explicit Guarded(const std::string& s) : buf(s.size() + 17, '#') {
    std::memcpy(&buf[8], s.c_str(), s.size() + 1);
  }
  char* text() { return &buf[8]; }
  bool GuardsIntact(std::size_t originalSize) const {
    for (int i = 0; i < 8; ++i)
      if (buf[std::size_t(i)] != '#' || buf[8 + originalSize + 1 + std::size_t(i)] != '#') return false;
    return true;
  }
  std::vector<char> buf;
};

TEST(TextHelpers, GetFileName) {
  char a[] = "/mnt/usb/movie.avi", b[] = "/file", c[] = "dir/name", d[] = "noslash", e[] = "/dir/";
  EXPECT_STREQ(p_GetFileName(a), "movie.avi");
  EXPECT_EQ(p_GetFileName(b), nullptr);  // its only '/' is the first character
  EXPECT_STREQ(p_GetFileName(c), "name");
  EXPECT_EQ(p_GetFileName(d), nullptr);
  EXPECT_STREQ(p_GetFileName(e), "");
  EXPECT_EQ(p_GetFileName(static_cast<char*>(nullptr)), nullptr);
  char empty[] = "";
  EXPECT_EQ(p_GetFileName(empty), nullptr);
}

struct CutCase {
  const char* in;
  int n;
  const char* truncated;  // truncate_string
  const char* limited;    // limit_string_size
};

TEST(TextHelpers, TruncateAndLimitTable) {
  const CutCase cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123", 25, "abcdefghijklmnopqrstuv...", "abcdefghijklmnopqrstuv.."},
      {"abcdefghijklmnopqrstuvwxy", 25, "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"},
      {"abcdef", 0, "abcdef", "abcdef"},
      {"abcdef", -4, "abcdef", "abcdef"},
      {"abcdef", 1, "a", ""},
      {"abcdef", 2, "ab", "a"},
      {"abcdef", 3, "...", ".."},
      {"abcdef", 4, "a...", "a.."},
      // UTF-8: "é" is two bytes; a cut never splits it.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9...", "\xc3\xa9.."},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9", ""},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 7, "\xc3\xa9\xc3\xa9...", "\xc3\xa9\xc3\xa9.."},
  };
  for (const CutCase& c : cases) {
    Guarded t(c.in), l(c.in);
    truncate_string(t.text(), c.n);
    limit_string_size(l.text(), c.n);
    EXPECT_STREQ(t.text(), c.truncated) << c.in << " / " << c.n;
    EXPECT_STREQ(l.text(), c.limited) << c.in << " / " << c.n;
    EXPECT_LE(std::strlen(t.text()), std::strlen(c.in));
    EXPECT_TRUE(t.GuardsIntact(std::strlen(c.in)) && l.GuardsIntact(std::strlen(c.in)));
  }
}

TEST(TextHelpers, LimitStringSizeCopy) {
  char* a = limit_string_size(static_cast<const char*>("abcdefghij"), 6);
  EXPECT_STREQ(a, "abc..");
  std::free(a);
  char* b = limit_string_size(static_cast<const char*>("abc"), 1);  // not longer than 3
  EXPECT_STREQ(b, "abc");
  std::free(b);
  char* c = limit_string_size(static_cast<const char*>("abcdefghij"), 0);  // n 0: unchanged copy
  EXPECT_STREQ(c, "abcdefghij");
  std::free(c);
  EXPECT_EQ(limit_string_size(static_cast<const char*>(nullptr), 5), nullptr);
}

struct PairCase {
  const char* a;
  const char* b;
  int n;
  const char* outA;
  const char* outB;
};

TEST(TextHelpers, LimitStringTable) {
  const PairCase cases[] = {
      {"abcdef", "ghijkl", 10, "abcdef", "gh.."},
      {"abcdef", "ghijkl", 12, "abcdef", "ghijkl"},
      {"abcdefghijkl", "xyz", 10, "abcdefgh..", "xyz"},  // a longer than n
      {"abc", "defghi", 2, "abc", ""},                   // a not longer than 3, negative room
      {"abcd", "efgh", 4, "abcd", ""},                   // room 0
      {"abcd", "efgh", 5, "abcd", "e"},                  // room 1: no dots
      {"abcd", "efgh", 6, "abcd", ".."},                 // room 2
      {"abcdef", "gh", 0, "abcdef", "gh"},               // n 0 changes nothing
      {"abcdef", "gh", -3, "abcdef", "gh"},
      {"abcdef", "gh", 2, "ab", "gh"},                   // small width cuts a without dots
  };
  for (const PairCase& c : cases) {
    Guarded a(c.a), b(c.b);
    limit_string(a.text(), b.text(), c.n);
    EXPECT_STREQ(a.text(), c.outA) << c.a << " " << c.b << " " << c.n;
    EXPECT_STREQ(b.text(), c.outB) << c.a << " " << c.b << " " << c.n;
    EXPECT_TRUE(a.GuardsIntact(std::strlen(c.a)) && b.GuardsIntact(std::strlen(c.b)));
  }
}

TEST(TextHelpers, StrtokSplitsInPlace) {
  char text[] = ",,a,b,,c";
  char* next = nullptr;
  EXPECT_STREQ(p_strtok_r(text, ',', &next), "a");
  EXPECT_STREQ(p_strtok_r(next, ',', &next), "b");
  EXPECT_STREQ(p_strtok_r(next, ',', &next), "c");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(*next, '\0');  // the last token leaves next at the text's end
  char* before = next;
  EXPECT_EQ(p_strtok_r(next, ',', &next), nullptr);  // empty text: next unchanged
  EXPECT_EQ(next, before);
}

TEST(TextHelpers, StrtokTrailingDelimitersAndNewline) {
  for (const char* src : {"a,,", "a,\n"}) {
    std::string s(src);
    char* next = nullptr;
    EXPECT_STREQ(p_strtok_r(&s[0], ',', &next), "a");
    EXPECT_EQ(p_strtok_r(next, ',', &next), nullptr);
    EXPECT_EQ(next, nullptr) << src;
    // The null that came back gives no token instead of a crash.
    EXPECT_EQ(p_strtok_r(next, ',', &next), nullptr);
  }
}

struct TokenCase {
  const char* source;
  int n;
  const char* expected;  // "<unchanged>" keeps the target's old text
};

TEST(TextHelpers, ParseTokenTable) {
  const TokenCase cases[] = {
      {"a,,b", 2, "b"},         {"a,,b", 1, "a"},      {",x", 1, ""},         {"a,b,c", 3, "c"},
      {"a,b", 3, "<unchanged>"}, {"a", 2, "<unchanged>"}, {"a,,", 3, "<unchanged>"},
      {"a,\n", 2, "<unchanged>"}, {"a,,", 2, "<unchanged>"}, {"a,b", 0, "<unchanged>"},
  };
  for (const TokenCase& c : cases) {
    std::string source(c.source);
    char target[32] = "old";
    parse_token(&source[0], target, sizeof target, ',', c.n);
    const std::string want = std::strcmp(c.expected, "<unchanged>") == 0 ? "old" : c.expected;
    EXPECT_EQ(want, target) << c.source << " field " << c.n;
  }
}

TEST(TextHelpers, ParseTokenIntoSmallTarget) {
  // The whole first field would not fit: at most capacity - 1 bytes.
  Guarded target("xyz");
  std::string source = "abcdefgh,ijk";
  parse_token(&source[0], target.text(), 4, ',', 1);
  EXPECT_STREQ(target.text(), "abc");
  EXPECT_EQ(source, "abcdefgh,ijk");  // n = 1 leaves the source
  EXPECT_TRUE(target.GuardsIntact(3));
  std::string second = "a,longfield";
  parse_token(&second[0], target.text(), 4, ',', 2);
  EXPECT_STREQ(target.text(), "lon");
  EXPECT_TRUE(target.GuardsIntact(3));
  // A cut backs off to a whole UTF-8 character.
  std::string utf = "ab\xc3\xa9z";
  parse_token(&utf[0], target.text(), 4, ',', 1);
  EXPECT_STREQ(target.text(), "ab");
}

}  // namespace
