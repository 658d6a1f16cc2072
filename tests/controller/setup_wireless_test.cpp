// The quick wireless set-up: the scan reader on its fixtures, the list popup
// page by page, the chosen network's security and key, and the settings
// stored (compared exactly) with no key ever printed.
#include <cstring>

#include "controller/site_survey.h"
#include "controller/wireless_setup.h"
#include "setup_dialogs_fixture.h"

namespace {

using setuptest::Hostile;
using setuptest::Names;
using setuptest::SetupDialogs;

// Reads a scan capture whole into a std::string, so the tests can hand the readers an exact
// pointer and length. The directory is the one the KV_CONTROLLER_FIXTURES macro gives.
std::string Fixture(const std::string& name) {
  return guitest::ReadFile(std::string(KV_CONTROLLER_FIXTURES) + "/wireless/" + name);
}

// One scan line: null, or its eight words.
TEST(SiteSurvey, LinesAreCheckedWordsCutAndNamesDecoded) {
  // Words count from 0, so word 0 is the leading number and word 1 the name. A line gives a record
  // only if that number is not zero and eight words are there: "0 Net ..." and the heading fail on
  // the first rule, the line ending at word 6 on the second. Leading blanks, repeated blanks, a
  // line end and words after the eighth make no difference.
  struct Case {
    std::string line;
    const char* name;      // null: no record
    const char* security;  // word 3
    const char* last;      // word 7
  } cases[] = {
      {"1 Net 00:01 WPA2PSK/AES 90 11b/g/n NONE In\n", "Net", "WPA2PSK/AES", "In"},
      {"  12   Net  00:01 WEP 90 11b NONE In\r\n", "Net", "WEP", "In"},
      {"3 Net 00:01 WEP 90 11b NONE In extra words", "Net", "WEP", "In"},
      {"0 Net 00:01 WEP 90 11b NONE In", nullptr, nullptr, nullptr},
      {"Ch SSID BSSID Security Signal W-Mode ExtCH NT", nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
      {"\n", nullptr, nullptr, nullptr},
      {"2 Net 00:01 WEP 90 11b NONE", nullptr, nullptr, nullptr},
      {"5 4b656c7661726f5f4150000000000000 00:01 NONE 9 b N In", "Kelvaro_AP", "NONE", "In"},
      {"5 4B656C7661726F5F4150000000000000 00:01 NONE 9 b N In", "Kelvaro_AP", "NONE", "In"},
      {"5 ZZZZ5a5a5a5a5a5a5a5a5a5a5a5a5a5a 00:01 NONE 9 b N In", "ZZZZ5a5a5a5a5a5a5a5a5a5a5a5a5a5a", "NONE", "In"},
      {"5 0a0b41424344454647480000000000ff 00:01 NONE 9 b N In", "??ABCDEFGH", "NONE", "In"},
      {"5 4b656c7661726f5f415000000000000 00:01 NONE 9 b N In", "4b656c7661726f5f415000000000000", "NONE", "In"},
      {std::string("7 Bad\x01Na\x1bme 00:01 W\x7f 9 b N In"), "Bad?Na?me", "W?", "In"},
      {std::string("7 Nul\0Name 00:01 WEP 9 b N In", 29), "Nul?Name", "WEP", "In"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The length travels with the pointer because one case holds a NUL inside its name; its
    // std::string is built with an explicit 29 for the same reason, as the literal alone would end
    // at "7 Nul".
    auto r = ParseSurveyLine(c.line.data(), c.line.size());
    if (!c.name) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    // Ends the test here on a missing record, since the next lines read through the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->field[1], c.name);
    EXPECT_STREQ(r->field[3], c.security);
    EXPECT_STREQ(r->field[7], c.last);
  }
  // The longest line taken: 1022 bytes before its end.
  std::string longest = "1 a b c d e f ";
  // The prefix is 14 bytes and already holds seven words, so 1008 times 'g' makes the eighth word
  // and brings the line to exactly 1022 bytes.
  longest += std::string(1022 - longest.size(), 'g');
  EXPECT_NE(ParseSurveyLine(longest.data(), longest.size()), nullptr);
  // One byte more, 1023, is refused although the line still has its eight words: the length alone
  // decides.
  longest += "g";
  EXPECT_EQ(ParseSurveyLine(longest.data(), longest.size()), nullptr);
}

TEST(SiteSurvey, FilesGiveTheirAccessPointsInOrder) {
  const std::string nine = Fixture("scan_nine.txt");
  const auto records = ParseSiteSurvey(nine.data(), nine.size());
  std::vector<std::string> names;
  for (const auto& r : records) names.push_back(r->field[1]);
  // The records keep the order of the file, and their names are the cleaned ones, as "Bad?Name"
  // shows.
  EXPECT_EQ(names, (std::vector<std::string>{"HomeNet", "Office_5", "OldCafe", "FreeNet", "Mystery", "Kelvaro_AP",
                                             "Bad?Name", "Garden@2", "Attic"}));
  const std::string names3 = Fixture("scan_names.txt");
  const auto hex = ParseSiteSurvey(names3.data(), names3.size());
  // The count is asserted before hex[1] is read; a shorter result would make that access run past
  // the end.
  ASSERT_EQ(hex.size(), 3u);
  EXPECT_STREQ(hex[1]->field[1], "AB");
  // No input and a file with nothing but its heading both give an empty list, not a failure of
  // another kind.
  EXPECT_TRUE(ParseSiteSurvey("", 0).empty());
  const std::string heading = Fixture("scan_heading_only.txt");
  EXPECT_TRUE(ParseSiteSurvey(heading.data(), heading.size()).empty());
}

TEST(SiteSurvey, SecurityKinds) {
  // The kind is found inside a longer text, and WPA2 wins where both WPA kinds appear:
  // "WPAPSK/WPA2PSK" gives "WPA2". Case matters, so "wpa2psk" has no kind, and neither has "OPEN",
  // although the word is stored later for networks whose scan says NONE.
  struct Case {
    const char* text;
    const char* shown;  // null: none
  } cases[] = {{"WPA2PSK", "WPA2"}, {"WPAPSK", "WPA"}, {"WEP", "WEP"},          {"NONE", "NONE"},
               {"OPEN", nullptr},   {"", nullptr},      {"WPAPSK/WPA2PSK", "WPA2"}, {"wpa2psk", nullptr}};
  for (const Case& c : cases) {
    const iwpriv_pair* p = kq_get_iwpriv_pair(c.text);
    if (!c.shown) {
      EXPECT_EQ(p, nullptr) << c.text;
    } else {
      ASSERT_NE(p, nullptr) << c.text;
      EXPECT_STREQ(p->shown, c.shown);
    }
  }
  // A null text is a valid question with the answer null.
  EXPECT_EQ(kq_get_iwpriv_pair(nullptr), nullptr);
}

// Drives the dialogs through their command numbers, in the order a user would: 916 scans and fills
// the list, 1010 and 1011 turn its pages, 917 picks a row, 1012 sets the WEP mode, 918 takes over
// the typed key and 919 stores everything. The tests then compare the script calls made since
// Calls() was last read.
class Wireless : public SetupDialogs {
 protected:
  // A scan that finds the fixture's access points, shown in the list.
  RMstatus Scan(const std::string& fixture, std::string* out) {
    // The capture has to be in the test tree before the command runs, because the scan's answer is
    // only the path to it.
    tree_.Write("/scan/" + fixture, Fixture(fixture));
    Answer("wireless_scan", "/scan/" + fixture);
    return Command(916, 0, nullptr, out);
  }
  // Reads the list as the user sees it, one "name/security" entry for each visible row. Hidden
  // rows add nothing, so the result's size is the number of rows shown: nine records give 7
  // entries on the first page and 2 on the second.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    RMuint16 index = 0;
    Nav().GetObjectIndex(Id("QuickListPopup"), &index);
    guiPopupType* popup = Nav().PopupAt(index);
    for (int r = 0; r < 7; ++r) {
      const std::string ssid = "ssid" + std::to_string(r), sec = "security" + std::to_string(r);
      for (RMuint16 s = 0; s < popup->nbStrings; ++s) {
        guiStringType* str = popup->strings[s];
        if (str->name && ssid == str->name && str->part.visible) rows.push_back(str->part.text);
        // The security text is added to the entry pushed last, so the popup must hold a row's ssid
        // string ahead of its security string.
        if (str->name && sec == str->name && str->part.visible) rows.back() += "/" + std::string(str->part.text);
      }
    }
    return rows;
  }
  // Scan, pick the record's row, and (for a kind with a key) type it.
  void Choose(const std::string& fixture, RMuint32 page, RMuint32 row) {
    // The row counts from the top of the page, not from the first record: page 1, row 1 of the
    // nine-record scan is record 7 + 1 = 8, "Attic". A failed assertion leaves only this helper,
    // and the calling test goes on.
    std::string out;
    ASSERT_EQ(Scan(fixture, &out), RM_OK) << out;
    for (RMuint32 p = 0; p < page; ++p) Command(1010, 0, nullptr, &out);
    ASSERT_EQ(Command(917, 0, std::to_string(row).c_str(), &out), RM_OK) << out;
    // Reading the calls also empties the list; this drops the scan's own call, so that a later
    // comparison sees only what storing ran.
    Calls();
  }
  // Builds the exact call list of a successful store with an automatic address. The four address
  // settings come first, which puts wESSID at index 4. The security settings follow and may be
  // empty; saving and then rebooting close the list, after the last setting is written.
  Names Stored(const std::string& essid, const Names& security) {
    Names n = {"/etc/SETUP_set 'wIP' 'DHCP'", "/etc/SETUP_set 'wGATEWAY' ''", "/etc/SETUP_set 'wNETMASK' ''",
               "/etc/SETUP_set 'wDNS' ''", "/etc/SETUP_set 'wESSID' '" + essid + "'"};
    n.insert(n.end(), security.begin(), security.end());
    n.insert(n.end(), {"/etc/SETUP_set 'PREFERNET' 'wireless'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"});
    return n;
  }
};

TEST_F(Wireless, ScanListsSevenThenTwoAndPagesBack) {
  std::string out;
  EXPECT_EQ(Scan("scan_nine.txt", &out), RM_OK) << out;
  EXPECT_EQ(Calls(), Names{"/upgrade/wireless_scan"});
  EXPECT_EQ(Nav().m_currentObject, Id("QuickListPopup"));
  EXPECT_NE(out.find("\t\tsurvey_vector->size(): 9\n"), std::string::npos);
  // An unknown kind is reported but does not drop the network: "Mystery" stays in the list with
  // "Unknown" as its security.
  EXPECT_NE(out.find("unsupport wireless encryption!\n"), std::string::npos);  // "OPEN"
  const std::vector<std::string> first = {"HomeNet/WPA2",  "Office_5/WPA", "OldCafe/WEP",  "FreeNet/NONE",
                                          "Mystery/Unknown", "Kelvaro_AP/WPA2", "Bad?Name/WPA2"};
  EXPECT_EQ(Rows(), first);
  EXPECT_EQ(Command(1010, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Garden@2/WPA2", "Attic/WEP"}));
  // The first record shown is counted from 0 and moves by whole pages of seven. From 7 the next
  // page would start at 14, past the nine records, so the position stays; going back stops at 0.
  EXPECT_EQ(gui_->QuickListFirst(), 7u);
  EXPECT_EQ(Command(1010, 0, nullptr, &out), RM_OK);  // no records beyond: stays
  EXPECT_EQ(gui_->QuickListFirst(), 7u);
  EXPECT_EQ(Command(1011, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(Rows(), first);
  EXPECT_EQ(Command(1011, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(gui_->QuickListFirst(), 0u);
  // Rows past the records and other values choose nothing.
  Command(1010, 0, nullptr, &out);
  // The second page shows rows 0 and 1 only. "2" would be record 9 of a list ending at 8, "7" is
  // beyond the seven rows, and "01x" shows that digits followed by other text are refused too.
  for (const char* v : {"2", "7", "-1", "x", "", "01x"}) EXPECT_EQ(Command(917, 0, v, &out), RM_ERROR) << v;
  // A scan without access points, or without a result: no list.
  EXPECT_EQ(Scan("scan_heading_only.txt", &out), RM_ERROR);
  Answer("wireless_scan", "none");
  EXPECT_EQ(Command(916, 0, nullptr, &out), RM_ERROR);
  // A failed scan also clears the earlier records, so no old row can be chosen afterwards.
  EXPECT_EQ(Nav().SurveyCount(), 0u);
}

// DOWN goes from the last row shown to the buttons below, never into a
// hidden row; a full page again leads from row to row.
TEST_F(Wireless, DownKeyStopsAtTheLastRowShown) {
  std::string out;
  ASSERT_EQ(Scan("scan_nine.txt", &out), RM_OK) << out;
  // Turns the focused object's id back into a button name by looking up each candidate in the open
  // popup. An unlisted object comes back as its number, which keeps a failure message readable.
  auto focused = [&] {
    const RMuint32 id = Nav().PopupObject();
    RMuint32 named = 0;
    for (const char* name : {"Apply0Button", "Apply1Button", "Apply2Button", "Apply6Button", "Prev", "Next", "Exit"})
      if (Nav().GetObjectIdByNameWithinPopup(name, &named) == RM_OK && named == id) return std::string(name);
    return std::to_string(id);
  };
  auto key = [&](RMremoteKey k) { Quiet([&] { gui_->SendKey(k); }); };
  ASSERT_EQ(Command(1010, 0, nullptr, &out), RM_OK);  // the second page: two rows
  ASSERT_EQ(Rows().size(), 2u);
  ASSERT_EQ(focused(), "Apply0Button");
  // Apply2 to Apply6 are hidden on this page, so DOWN from Apply1 lands on Prev. UP from either
  // Prev or Next returns to Apply1, the last row shown, not to the hidden Apply6.
  struct Step {
    RMremoteKey key;
    const char* focus;
  } second[] = {{RM_HW_DOWN, "Apply1Button"}, {RM_HW_DOWN, "Prev"}, {RM_HW_RIGHT, "Next"}, {RM_HW_UP, "Apply1Button"},
                {RM_HW_DOWN, "Prev"}, {RM_HW_UP, "Apply1Button"}, {RM_HW_UP, "Apply0Button"}};
  for (const Step& s : second) {
    key(s.key);
    EXPECT_EQ(focused(), s.focus);
  }
  // SELECT on the row reached chooses its network.
  key(RM_HW_DOWN);
  Calls();
  key(RM_HW_SELECT);
  EXPECT_EQ(Field("QuickSetupWirelessPopup", "essidInput"), "Attic");
  // Back on the first page all seven rows lead down to each other.
  ASSERT_EQ(Scan("scan_nine.txt", &out), RM_OK) << out;
  // The new scan puts the list back on page one with the focus on row 0, so six steps down reach
  // row 6.
  for (int i = 0; i < 6; ++i) key(RM_HW_DOWN);
  EXPECT_EQ(focused(), "Apply6Button");
  key(RM_HW_DOWN);
  EXPECT_EQ(focused(), "Prev");
  key(RM_HW_UP);
  EXPECT_EQ(focused(), "Apply6Button");
}

TEST_F(Wireless, WepNetworkStoresItsModeAndKeyWithoutPrintingIt) {
  Choose("scan_nine.txt", 1, 1);  // "Attic", WEP
  EXPECT_EQ(Field("QuickSetupWirelessPopup", "essidInput"), "Attic");
  EXPECT_EQ(Nav().m_currentObject, Id("WepAuthMode"));
  std::string out;
  // Value 3 is the choice that ends up as WEP128ASCII in the stored mode. Only after this choice
  // does the key popup open; the WPA kinds go to it directly.
  EXPECT_EQ(Command(1012, 0, "3", &out), RM_OK);
  EXPECT_EQ(Nav().m_currentObject, Id("QuickSetupWirelessSecurityPopup"));
  Open("QuickSetupWirelessSecurityPopup", {{"input0", "k3y;$x"}});
  // Collects the output of both commands, as the key could leak either when it is taken over or
  // when it is stored.
  std::string all;
  EXPECT_EQ(Command(918, 0, nullptr, &out), RM_OK);
  all += out;
  EXPECT_EQ(Field("QuickSetupWirelessPopup", "keyInput"), "WEP (******) ");
  EXPECT_EQ(Nav().m_currentObject, Id("QuickSetupWirelessPopup"));
  EXPECT_EQ(Command(919, 0, nullptr, &out), RM_OK) << out;
  all += out;
  EXPECT_EQ(Calls(), Stored("Attic", {"/etc/SETUP_set 'wSECURITY' 'SHARED'", "/etc/SETUP_set 'wENCRYPT' 'WEP'",
                                      "/etc/SETUP_set 'wKEY' 'k3y;$x'", "/etc/SETUP_set 'wWEPMODE' 'WEP128ASCII'"}));
  EXPECT_EQ(Messages(out), (Names{"1002/1", "1002/1"}));
  // The log names the setting without its value, so a failed store can still be traced.
  EXPECT_NE(out.find("execute /etc/SETUP_set wKEY\n"), std::string::npos) << out;
  EXPECT_EQ(all.find("k3y"), std::string::npos) << all;
  // The ';' and '$' reach the settings file unchanged, which shows that the quoted value was not
  // split or expanded on the way.
  EXPECT_NE(SetupFile().find("\nwKEY=k3y;$x\n"), std::string::npos);
  EXPECT_STREQ(gui_->wlanESSID, "Attic");
}

TEST_F(Wireless, EachKindStoresItsWords) {
  struct Case {
    RMuint32 page, row;
    const char* essid;
    Names security;
  } cases[] = {
      {0, 0, "HomeNet", {"/etc/SETUP_set 'wSECURITY' 'WPA2PSK'", "/etc/SETUP_set 'wENCRYPT' 'TKIPAES'",
                         "/etc/SETUP_set 'wKEY' 'secret12'"}},
      {0, 1, "Office_5", {"/etc/SETUP_set 'wSECURITY' 'WPAPSK'", "/etc/SETUP_set 'wENCRYPT' 'TKIPAES'",
                          "/etc/SETUP_set 'wKEY' 'secret12'"}},
      {0, 3, "FreeNet", {"/etc/SETUP_set 'wSECURITY' 'OPEN'", "/etc/SETUP_set 'wENCRYPT' 'NONE'",
                         "/etc/SETUP_set 'wKEY' ''"}},
      {0, 4, "Mystery", {}},  // no kind: no security stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.essid);
    Choose("scan_nine.txt", c.page, c.row);
    // Rows 0 and 1 are the WPA networks, which ask for a key. An open network or an unknown kind
    // skips that popup and lands on the main one.
    const bool key = c.row < 2;
    EXPECT_EQ(Nav().m_currentObject, Id(key ? "QuickSetupWirelessSecurityPopup" : "QuickSetupWirelessPopup"));
    std::string out;
    if (key) {
      Open("QuickSetupWirelessSecurityPopup", {{"input0", "secret12"}});
      Command(918, 0, nullptr, &out);
    }
    EXPECT_EQ(Command(919, 0, nullptr, &out), RM_OK) << out;
    EXPECT_EQ(Calls(), Stored(c.essid, c.security));
  }
  // WEP without a mode chosen, or with one outside the table: no mode.
  for (const char* mode : {static_cast<const char*>(nullptr), "9", "x", "-1"}) {
    Choose("scan_nine.txt", 0, 2);
    std::string out;
    if (mode) Command(1012, 0, mode, &out);
    // The key is typed but 918 is never sent; 919 still stores it, so storing does not depend on
    // that step.
    Open("QuickSetupWirelessSecurityPopup", {{"input0", "abcde"}});
    Open("QuickSetupWirelessPopup");
    EXPECT_EQ(Command(919, 0, nullptr, &out), RM_OK);
    EXPECT_EQ(Calls(), Stored("OldCafe", {"/etc/SETUP_set 'wSECURITY' 'SHARED'", "/etc/SETUP_set 'wENCRYPT' 'WEP'",
                                          "/etc/SETUP_set 'wKEY' 'abcde'"}));
    // Only "9" is reported as itself. No choice, "x" and "-1" all appear as -1. The store succeeds
    // in each case and leaves out wWEPMODE alone.
    EXPECT_NE(out.find(std::string("Unknown WEP encryption mode: ") + (mode && !std::strcmp(mode, "9") ? "9" : "-1")),
              std::string::npos)
        << out;
  }
}

// The name: digits, letters, '@' and '_', 32 at most; the key: printable,
// 127 at most, no leading '-'. Either refused stores nothing at all.
TEST_F(Wireless, NameAndKeyAreCheckedBeforeAnythingIsStored) {
  std::vector<std::string> badNames = {"my-net", "my net", "", "caf\xc3\xa9"};
  badNames.insert(badNames.end(), Hostile().begin(), Hostile().end());
  for (const std::string& name : badNames) {
    // Row 3 is the open network, so no key check can be the cause of the refusal.
    Choose("scan_nine.txt", 0, 3);
    const RMuint32 popup = Open("QuickSetupWirelessPopup", {{"essidInput", name}});
    std::string out;
    EXPECT_EQ(Command(919, 0, nullptr, &out), RM_ERROR) << name;
    EXPECT_EQ(Messages(out), Names{"1002/63"}) << name;
    EXPECT_EQ(Calls(), Names{});
    EXPECT_EQ(Nav().m_currentObject, popup);
  }
  Choose("scan_nine.txt", 0, 3);
  Open("QuickSetupWirelessPopup", {{"essidInput", std::string(32, 'N')}});
  std::string out;
  EXPECT_EQ(Command(919, 0, nullptr, &out), RM_OK);
  // Index 4 follows the four address settings.
  EXPECT_EQ(Calls()[4], "/etc/SETUP_set 'wESSID' '" + std::string(32, 'N') + "'");
  EXPECT_EQ(std::string(gui_->wlanESSID), std::string(32, 'N'));
  // Keys: each hostile text stored as one literal value or refused with the
  // kind's prompt; the key never printed.
  std::vector<std::string> keys = Hostile();
  keys.insert(keys.end(), {"", std::string(127, 'k'), "caf\xc3\xa9"});
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    Choose("scan_nine.txt", 0, 0);  // WPA2
    Open("QuickSetupWirelessSecurityPopup", {{"input0", key}});
    Open("QuickSetupWirelessPopup");
    // 127 bytes is the longest key accepted. The byte c3 stands for the non-ASCII key in the list;
    // a line feed or carriage return anywhere in the text also refuses it.
    EXPECT_EQ(Command(919, 0, nullptr, &out), key.empty() || key[0] == '-' || key.size() > 127 ||
                                                      key.find_first_of("\n\r\xc3") != std::string::npos
                                                  ? RM_ERROR
                                                  : RM_OK);
    const Names calls = Calls();
    if (calls.empty()) {
      EXPECT_EQ(Messages(out), Names{"1002/81"});
    } else {
      // A single quote is recorded with a backslash before it; other accepted keys appear in the
      // call unchanged.
      const std::string quoted = key == "it's" ? "it\\'s" : key;
      EXPECT_EQ(calls, Stored("HomeNet", {"/etc/SETUP_set 'wSECURITY' 'WPA2PSK'", "/etc/SETUP_set 'wENCRYPT' 'TKIPAES'",
                                          "/etc/SETUP_set 'wKEY' '" + quoted + "'"}));
    }
    // Searching for an empty text matches at position 0, so the empty key has to be left out of
    // this check.
    if (!key.empty()) {
      EXPECT_EQ(out.find(key), std::string::npos) << out;
    }
  }
  ExpectNoHarm();
}

TEST_F(Wireless, FixedWirelessAddressReadsTheOctets) {
  Choose("scan_nine.txt", 0, 3);
  std::vector<std::pair<std::string, std::string>> f;
  const char* values[4][4] = {{"198", "18", "1", "5"}, {"198", "18", "1", "1"}, {"255", "255", "0", "0"},
                              {"198", "18", "1", "2"}};
  const char* groups[] = {"IP", "GW", "NM", "DN"};
  // Names the sixteen input fields by group and octet, from "IP0" to "DN3", each with its value
  // from the table.
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 4; ++i) f.push_back({groups[g] + std::to_string(i), values[g][i]});
  const RMuint32 popup = Open("QuickSetupWirelessPopup", f);
  std::string out;
  Quiet([&] { EXPECT_EQ(gui_->p_QuickVerifyWirelessIP(0), RM_OK); });
  const Names calls = Calls();
  // Only the address part is compared below, so at least four calls must exist before the range is
  // cut out.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(Names(calls.begin(), calls.begin() + 4),
            (Names{"/etc/SETUP_set 'wIP' '198.18.1.5'", "/etc/SETUP_set 'wGATEWAY' '198.18.1.1'",
                   "/etc/SETUP_set 'wNETMASK' '255.255.0.0'", "/etc/SETUP_set 'wDNS' '198.18.1.2'"}));
  for (int g = 0; g < 4; ++g) {
    // Reopening with the good values repairs the group broken in the round before, leaving exactly
    // one bad octet. 300 is above 255, and the message number tells which group failed: 51 for the
    // address, 52 gateway, 53 netmask, 54 DNS.
    Open("QuickSetupWirelessPopup", f);
    gui_->p_SetPopupLabel(popup, (std::string(groups[g]) + "1").c_str(), "300", 0);
    out = Quiet([&] { EXPECT_EQ(gui_->p_QuickVerifyWirelessIP(0), RM_ERROR); });
    EXPECT_EQ(Messages(out), Names{"1002/" + std::to_string(51 + g)});
  }
  // Even a bad DNS address, the last group, leaves no call behind: all four are checked before the
  // first is stored.
  EXPECT_EQ(Calls(), Names{});
}

}  // namespace
