// Protected share entries and the Samba account file's names.
#include <gtest/gtest.h>

#include <string>

#include "controller/samba_lists.h"
#include "gui/samba_accounts.h"

namespace {

TEST(SambaEntries, SplitAtTheLastSlash) {
  struct Case {
    const char* entry;
    bool ok, hasShare;
    const char* server;
    const char* share;
  } cases[] = {
      {"//nas/movies", true, true, "nas", "movies"},
      {"//nas", true, false, "nas", ""},
      {"//nas/a/b", true, true, "nas/a", "b"},
      {"//nas/", true, true, "nas", ""},
      {"nas", false, false, "", ""},
      {"/nas/movies", false, false, "", ""},
      {"", false, false, "", ""},
      {nullptr, false, false, "", ""},
  };
  for (const Case& c : cases) {
    const SambaEntry e = SplitSambaEntry(c.entry);
    const std::string what = c.entry ? c.entry : "(null)";
    EXPECT_EQ(e.ok, c.ok) << what;
    EXPECT_EQ(e.hasShare, c.hasShare) << what;
    EXPECT_EQ(e.server, c.server) << what;
    EXPECT_EQ(e.share, c.share) << what;
  }
}

std::string Names(const std::string& file) {
  const SambaAccountNames n = ParseSambaAccounts(file.data(), file.size());
  std::string out;
  for (unsigned i = 0; i < n.count; ++i) out += std::string(n.name[i]) + "|";
  return out;
}

TEST(SambaEntries, AccountLinesAreTakenWhole) {
  const std::string hash = ":1000:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U          ]:LCT-00000000:\n";
  // A line of 300 bytes is passed over whole: no bogus name from its tail.
  const std::string overlong = "eve" + std::string(296, 'e') + ":x\n";
  EXPECT_EQ(Names("alice" + hash + overlong + "bob" + hash), "alice|bob|");
  EXPECT_EQ(Names("-x:1:\n..:1:\n.:1:\na/b:1:\n:1:\nnocolon\n\x01ctl:1:\ncarol:1:\r\n"), "carol|");
  // Eight accounts fill six rows.
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "user" + std::to_string(i) + hash;
  EXPECT_EQ(Names(eight), "user1|user2|user3|user4|user5|user6|");
  // Cut to 24 bytes, never inside a UTF-8 sequence ("é" is 2 bytes).
  std::string accented;
  for (int i = 0; i < 12; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(Names("a" + accented + ":1:\n"), "a" + accented.substr(0, 22) + "|");
  EXPECT_EQ(Names(std::string(30, 'n') + ":1:\n"), std::string(24, 'n') + "|");
  EXPECT_EQ(Names("last:1:"), "last|");  // no final line end
  // A cut that would leave nothing but a broken sequence gives no name.
  EXPECT_EQ(Names(std::string(30, '\x9A') + ":1:\nok:1:\n"), "ok|");
  EXPECT_EQ(Names(""), "");
}

TEST(SambaEntries, PlainNamesOnly) {
  for (const char* ok : {"alice", "a.b", "a_b", "a-b", "host$", "x1"}) EXPECT_TRUE(SambaNameIsPlain(ok)) << ok;
  for (const char* bad : {"", "-x", ".", "..", "a/b", "a b", "a$b", "$", "a;b", "\xC3\xA9"})
    EXPECT_FALSE(SambaNameIsPlain(bad)) << bad;
}

}  // namespace
