// The video site's entry-file reader and the whole-character text helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gui/video_site_entry.h"

namespace {

// Writes nine lines in the order title, user, duration, views, rating, category, page URL,
// thumbnail URL, description. The defaults 61 and 1234 are expected by the first test, so changing
// one here breaks it there.
std::string Entry(const std::string& title, const std::string& rating, const std::string& duration = "61",
                  const std::string& views = "1234") {
  return title + "\nuser\n" + duration + "\n" + views + "\n" + rating +
         "\nMusic\nhttp://h/watch?v=a\nhttp://h/vi/a/default.jpg\ndescription\n";
}

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(VideoSiteEntry, NineLinesInTheirFields) {
  const yt::VideoInfo v = yt::ParseEntryFile(Entry("A title", "3.5") );
  EXPECT_STREQ(v.title, "A title");
  EXPECT_STREQ(v.user, "user");
  EXPECT_EQ(v.duration, 61u);
  EXPECT_EQ(v.views, 1234u);
  EXPECT_FLOAT_EQ(v.rating, 3.5f);
  EXPECT_STREQ(v.category, "Music");
  EXPECT_STREQ(v.pageUrl, "http://h/watch?v=a");
  EXPECT_STREQ(v.thumbnailUrl, "http://h/vi/a/default.jpg");
  EXPECT_STREQ(v.description, "description");
}

TEST(VideoSiteEntry, HostileLinesStayInsideTheirFields) {
  // 4 KiB titles, plain and multi-byte, are cut to 1023 bytes at a character.
  const yt::VideoInfo plain = yt::ParseEntryFile(Entry(std::string(4096, 'x'), "1"));
  EXPECT_EQ(std::strlen(plain.title), 1023u);
  const yt::VideoInfo wide = yt::ParseEntryFile(Entry(Repeat("\xe6\x97\xa5", 1400), "1"));  // 3-byte characters
  // 341 characters of 3 bytes make exactly 1023, so the multi-byte title fills its field as far as
  // the plain one.
  EXPECT_EQ(std::strlen(wide.title), 1023u / 3 * 3);
  // A long category is cut to 63 bytes, a 2-byte character not split.
  const yt::VideoInfo cat = yt::ParseEntryFile("t\nu\n1\n2\n3\n" + std::string(62, 'c') + "\xc3\xa9" + "xx\n");
  // 62 letters and the 2-byte character need 64 bytes, one too many for the field, so the whole
  // character goes and 62 bytes stay.
  EXPECT_EQ(std::string(cat.category), std::string(62, 'c'));
  // CRLF line ends, a NUL inside a line, a missing end of file.
  const yt::VideoInfo crlf = yt::ParseEntryFile("T\r\nU\r\n5\r\n6\r\n2.5\r\nC\r\n");
  EXPECT_STREQ(crlf.title, "T");
  EXPECT_EQ(crlf.duration, 5u);
  EXPECT_FLOAT_EQ(crlf.rating, 2.5f);
  // The text ends after its sixth line; a field whose line is absent reads as empty text, not as
  // null.
  EXPECT_STREQ(crlf.pageUrl, "");
  // The length 6 is given because a string built from the literal alone would end at the NUL.
  EXPECT_STREQ(yt::ParseEntryFile(std::string("ab\0cd\n", 6)).title, "ab");
  EXPECT_STREQ(yt::ParseEntryFile("").title, "");
}

TEST(VideoSiteEntry, NumbersAreStrictDecimalAndRatingsFinite) {
  const struct {
    const char* text;
    RMuint32 value;
  } numbers[] = {{"0", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"-1", 0}, {"12x", 0},
                 {" 7", 0},  {"", 0},                     {"99999999999", 0}, {"+3", 0}, {"42", 42}};
  // 4294967296 would come out as 0 even if it wrapped round at 32 bits. 99999999999 would wrap to
  // 1215752191, so that row shows that a number too large is refused.
  for (const auto& n : numbers) {
    EXPECT_EQ(yt::ParseEntryFile(Entry("t", "1", n.text)).duration, n.value) << n.text;
    EXPECT_EQ(yt::ParseEntryFile(Entry("t", "1", "1", n.text)).views, n.value) << n.text;
  }
  const struct {
    const char* text;
    float value;
  } ratings[] = {{"3.5", 3.5f}, {"nan", 0}, {"NaN", 0}, {"inf", 0}, {"-inf", 0}, {"1e400", 0},
                 {"4.x", 0},    {"", 0},    {"9.7", 9.7f}};
  // A rating of 9.7 is kept as read; bringing it into the range of the pictures is left to
  // RatePicture.
  for (const auto& r : ratings) EXPECT_FLOAT_EQ(yt::ParseEntryFile(Entry("t", r.text)).rating, r.value) << r.text;
}

TEST(VideoSiteEntry, RatingPictures) {
  const struct {
    float rating;
    int picture;
  } cases[] = {{3.5f, 4}, {3.49f, 3}, {9.7f, 5}, {0.0f, 0}, {-2.0f, 0}, {0.49f, 0}, {4.5f, 5}, {NAN, 0}, {INFINITY, 0}};
  // Halves round up, so 4.5 gives 5, where rounding to even would give 4. Results stay within 0 to
  // 5, and infinity gives 0 rather than the top picture.
  for (const auto& c : cases) EXPECT_EQ(yt::RatePicture(c.rating), c.picture) << c.rating;
}

TEST(VideoSiteEntry, WholeCharacterSlices) {
  char out[128];
  // A 45-character title: 20 + 20 shown, 41-45 not.
  const std::string title = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";
  yt::Utf8Slice(title.c_str(), 0, 20, out, sizeof out);
  EXPECT_STREQ(out, "abcdefghijklmnopqrst");
  yt::Utf8Slice(title.c_str(), 20, 20, out, sizeof out);
  EXPECT_STREQ(out, "uvwxyz0123456789ABCD");
  // Multi-byte: characters, not bytes.
  const std::string wide = Repeat("\xc3\xa9", 30) + Repeat("\xe6\x97\xa5", 15);
  yt::Utf8Slice(wide.c_str(), 20, 20, out, sizeof out);
  // Character 20 is the 21st, so 10 of the 30 two-byte characters remain before the three-byte
  // ones start: 50 bytes for 20 characters.
  EXPECT_EQ(std::string(out), Repeat("\xc3\xa9", 10) + Repeat("\xe6\x97\xa5", 10));
  EXPECT_EQ(yt::Utf8Chars(wide.c_str()), 45u);
  // A slice larger than its room keeps whole characters.
  char small[8];
  yt::Utf8Slice(wide.c_str(), 29, 5, small, sizeof small);
  // The size passed includes the terminator: 2 + 3 bytes fit in 7, and 3 more would make 8.
  EXPECT_EQ(std::string(small), "\xc3\xa9\xe6\x97\xa5");  // a third would not fit 7 bytes
  yt::Utf8Slice(title.c_str(), 50, 5, out, sizeof out);
  // A start past the end clears the buffer, which still held the earlier slice.
  EXPECT_STREQ(out, "");
}

}  // namespace
