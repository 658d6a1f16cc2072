// The locale map of the reader: message2.def lines and the two lookup modes.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_parser.h"
#include "gui_test_tree.h"

namespace {

using guitest::DeviceTree;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::string Lookup(RMkelvaroGuiParser& p, const char* text, int mode) {
  const char* r = p.LocalizeText(text, mode);
  return r ? r : "<null>";
}

TEST(LocaleMap, LineRulesTable) {
  DeviceTree tree;
  // 600 characters: the first 255 define LONG; a tail read as a line of its
  // own would define TAIL.
  const std::string longLine = "LONG=" + std::string(250, 'y') + "TAIL=junk" + std::string(336, 'z');
  tree.Locale(
      "TITLE=Main Menu\n"
      "TITLE=Other\n"
      "A=B=C\n"
      "WIN=crlf\r\n"
      "=empty name\n"
      "no equals sign\n"
      "\n"
      "SPACE = padded \n"
      + longLine + "\n"
      "NUL=ab" + std::string(1, '\0') + "cd\n"
      "LAST=end");
  CaptureStderr();
  RMkelvaroGuiParser p;
  const std::string warnings = GetCapturedStderr();
  struct {
    const char* key;
    std::string text;
  } const cases[] = {
      {"%%TITLE%%", "Main Menu"},  // first definition wins
      {"%%A%%", "B=C"},
      {"%%WIN%%", "crlf\r"},       // the CR stays
      {"%%%%", "empty name"},
      {"%%SPACE %%", " padded "},  // nothing trimmed
      {"%%LONG%%", std::string(250, 'y')},  // 255 characters of the line
      {"%%NUL%%", "ab"},           // a NUL ends the text
      {"%%LAST%%", "end"},         // no final line feed: last character kept
  };
  CaptureStdout();
  for (const auto& c : cases) EXPECT_EQ(Lookup(p, c.key, 0), c.text) << c.key;
  // The tail of the long line defined nothing.
  EXPECT_EQ(Lookup(p, "%%TAIL%%", 0), "%%TAIL%%");
  EXPECT_EQ(Lookup(p, "%%no equals sign%%", 0), "%%no equals sign%%");
  GetCapturedStdout();
  // One warning for the one long line.
  EXPECT_NE(warnings.find("line 9 is longer than 255"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("longer", warnings.find("longer") + 1), std::string::npos);
}

TEST(LocaleMap, LongLineCutKeepsWholeCharacters) {
  DeviceTree tree;
  // "K=" then two-byte characters: byte 255 falls inside one of them.
  std::string line = "K=";
  while (line.size() < 300) line += "\xc3\xa9";
  tree.Locale(line + "\n");
  CaptureStderr();
  RMkelvaroGuiParser p;
  GetCapturedStderr();
  const std::string text = Lookup(p, "%%K%%", 0);
  EXPECT_EQ(text.size(), 252u);  // 254 bytes of the line after "K=" rounded down to whole characters
  EXPECT_EQ(text.size() % 2, 0u);
}

TEST(LocaleMap, ModesAndMissLines) {
  DeviceTree tree;
  tree.Locale("OK=Fine\n");
  RMkelvaroGuiParser p;
  CaptureStdout();
  EXPECT_EQ(Lookup(p, "%%OK%%", 0), "Fine");
  EXPECT_EQ(Lookup(p, "plain text", 0), "plain text");  // no '%': never looked up, never logged
  EXPECT_EQ(Lookup(p, "%%GONE%%", 0), "%%GONE%%");
  EXPECT_EQ(Lookup(p, "OK", 1), "Fine");
  EXPECT_EQ(Lookup(p, "GONE", 1), "GONE");
  EXPECT_EQ(Lookup(p, "%s%n%x", 1), "%s%n%x");  // a text is never a format
  EXPECT_EQ(p.LocalizeText(nullptr, 0), nullptr);
  EXPECT_EQ(GetCapturedStdout(),
            "LocalizeText: string not found [%%GONE%%]\n"
            "LocalizeText: string not found [GONE]\n"
            "LocalizeText: string not found [%s%n%x]\n");
}

TEST(LocaleMap, MissingFileAndReload) {
  DeviceTree tree;
  CaptureStdout();
  RMkelvaroGuiParser p;
  EXPECT_EQ(GetCapturedStdout(), "Failed to open /etc/kelvaro_locale/message2.def.\n");
  CaptureStdout();
  EXPECT_EQ(Lookup(p, "%%X%%", 0), "%%X%%");
  GetCapturedStdout();
  tree.Locale("X=now\n");
  p.SetupLocaleMap();
  EXPECT_EQ(Lookup(p, "%%X%%", 0), "now");
}

TEST(LocaleMap, Latin1AndBrokenUtf8StayAsWritten) {
  DeviceTree tree;
  tree.Locale("L1=caf\xe9\nBAD=\xc3\x28\xff\n");
  RMkelvaroGuiParser p;
  EXPECT_EQ(Lookup(p, "%%L1%%", 0), "caf\xe9");
  EXPECT_EQ(Lookup(p, "%%BAD%%", 0), "\xc3\x28\xff");
}

}  // namespace
