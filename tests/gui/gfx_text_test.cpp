// Text on the OSD: placement by alignment, masking, repeatable pixels and
// safe decoding of any bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx_test_osd.h"
#include "gfx_test_parts.h"

namespace {

using gfxtest::Osd;

class Text : public Osd {
 protected:
  tagRMStringObject Field(char* text, RMuint32 align) {
    tagRMStringObject s = gfxtest::WhiteText(text, 100, 100, 300, 40);
    s.fontfile = font;
    s.textalign = align;
    return s;
  }
  std::vector<std::uint32_t> Draw(const char* text, RMuint32 type = 0) {
    gfxBlankRect(nullptr, 0, 0, 1280, 720);
    std::string copy(text);
    tagRMStringObject s = Field(&copy[0], 0);
    s.type = type;
    EXPECT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    return All();
  }
  char font[20] = "KelvaroOSD118x23";
};

TEST_F(Text, InkStaysInsideTheFieldForEachAlignment) {
  char hello[] = "Hello";
  for (RMuint32 align : {0u, 1u, 2u}) {
    gfxBlankRect(nullptr, 0, 0, 1280, 720);
    tagRMStringObject s = Field(hello, align);
    ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    RMint32 x, y, w, h;
    sim_gfx_last_text_box(&x, &y, &w, &h);
    ASSERT_GT(w, 10) << align;
    EXPECT_GE(x, 100);
    EXPECT_GE(y, 100);
    EXPECT_LE(x + w, 400);
    EXPECT_LE(y + h, 140);
    EXPECT_GE(h, 12);  // a 23-pixel font
    const int centre = x + w / 2;
    if (align == 0) {
      EXPECT_LT(x, 112) << "left";
    }
    if (align == 1) {
      EXPECT_GT(x + w, 388) << "right";
    }
    if (align == 2) {
      EXPECT_NEAR(centre, 250, 4) << "centre";
    }
    EXPECT_NEAR(y + h / 2, 120, 6) << "vertically centred";
  }
}

// A centred text too wide or too tall for its field is drawn smaller, whole
// inside it; one that fits keeps its size, and a left-aligned one is cut at
// the field's edge as before (smaller: ink lower than at the font's size).
TEST_F(Text, ACentredTextThatDoesNotFitShrinksIntoItsField) {
  struct Case {
    const char* name;
    RMuint16 width, height;
    RMuint32 align;
    bool whole, smaller;
  };
  // The first case draws the text at its font's size.
  const Case cases[] = {
      {"fits", 300, 50, 2, true, false},
      {"too wide", 120, 50, 2, true, true},
      {"too low", 300, 30, 2, true, true},
      {"too wide, left", 120, 50, 0, false, false},
  };
  char text[] = "Keine Gruppe";  // capitals and descenders
  std::snprintf(font, sizeof font, "KelvaroOSD127x36");
  RMint32 fullHeight = 0;
  for (const Case& c : cases) {
    gfxBlankRect(nullptr, 0, 0, 1280, 720);
    tagRMStringObject s = Field(text, c.align);
    s.width = c.width;
    s.height = c.height;
    ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    RMint32 x, y, w, h;
    sim_gfx_last_text_box(&x, &y, &w, &h);
    ASSERT_GT(w, 0) << c.name;
    if (fullHeight == 0) fullHeight = h;
    const bool inside = x > 100 && x + w < 100 + c.width && y > 100 && y + h < 100 + c.height;
    EXPECT_EQ(inside, c.whole) << c.name << ": " << x << "+" << w << ", " << y << "+" << h;
    if (c.whole) {
      EXPECT_EQ(h < fullHeight, c.smaller) << c.name << ": ink " << h << " high, " << fullHeight << " at full size";
    } else {
      EXPECT_EQ(x + w, 100 + c.width) << c.name << ": cut at the field's edge";
    }
  }
}

TEST_F(Text, PixelsRepeatAndMaskingDrawsStars) {
  const auto first = Draw("Repeat me");
  EXPECT_TRUE(Draw("Repeat me") == first);
  EXPECT_TRUE(Draw("abcd", 1) == Draw("****"));  // a password is one '*' per character
  EXPECT_TRUE(Draw("\xc3\xa9t\xc3\xa9", 1) == Draw("***"));
  EXPECT_FALSE(Draw("abcd") == Draw("****"));
}

TEST_F(Text, PasswordsNeverReachTheTrace) {
  char path[] = "/tmp/kvgfx-trace-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  sim_trace_open(path);
  char secret[] = "s3cr3t-word";
  tagRMStringObject s = Field(secret, 0);
  s.type = 1;
  ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
  s.type = 0;
  char plain[] = "plain \"quoted\"";
  s.text = plain;
  ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
  sim_trace_open(nullptr);
  std::string trace;
  if (std::FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) trace.append(buf, n);
    std::fclose(f);
  }
  ::unlink(path);
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
  EXPECT_NE(trace.find("\"call\":\"gfxDrawString\""), std::string::npos);
  EXPECT_NE(trace.find("plain \\\"quoted\\\""), std::string::npos);  // JSON-escaped
}

TEST_F(Text, InvalidBytesAreLatin1AndControlsDrawNothing) {
  EXPECT_TRUE(Draw("caf\xe9") == Draw("caf\xc3\xa9"));  // an invalid byte is its Latin-1 character
  EXPECT_TRUE(Draw("a\x01\x1f\x7f" "b") == Draw("ab"));
  EXPECT_TRUE(Draw("\xc2\x85x") == Draw("x"));  // a C1 control
  // Truncated sequences at the very end of their buffers: nothing is read
  // past the terminator (asan checks the exact-size blocks).
  for (const char* bytes : {"\xe2\x82", "\xf0", "\xf0\x9f\x98", "\xc3"}) {
    const std::size_t n = std::strlen(bytes) + 1;
    char* exact = static_cast<char*>(std::malloc(n));
    std::memcpy(exact, bytes, n);
    tagRMStringObject s = Field(exact, 2);
    EXPECT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    std::free(exact);
  }
}

TEST_F(Text, FontSizeFromTheName) {
  EXPECT_EQ(sim_gfx_font_pixels("KelvaroOSD118x23"), 23u);
  EXPECT_EQ(sim_gfx_font_pixels("KelvaroOSD127x36"), 36u);
  EXPECT_EQ(sim_gfx_font_pixels("Arial"), 20u);
  EXPECT_EQ(sim_gfx_font_pixels("x23"), 20u);
  EXPECT_EQ(sim_gfx_font_pixels(nullptr), 20u);
  char big[] = "Big127x36", small[] = "Small10x12", hello[] = "H";
  tagRMStringObject s = Field(hello, 0);
  RMint32 x, y, w, hBig, hSmall;
  s.fontfile = big;
  gfxDrawString(nullptr, 0, 0, &s);
  sim_gfx_last_text_box(&x, &y, &w, &hBig);
  s.fontfile = small;
  gfxDrawString(nullptr, 0, 0, &s);
  sim_gfx_last_text_box(&x, &y, &w, &hSmall);
  EXPECT_GT(hBig, 2 * hSmall);
}

TEST_F(Text, MissingFontDrawsNoText) {
  sim_gfx_set_font("/nonexistent/font.ttf");
  const auto blank = Draw("");
  EXPECT_TRUE(Draw("Hello") == blank);
  sim_gfx_set_font(nullptr);
  EXPECT_FALSE(Draw("Hello") == blank);
}

}  // namespace
