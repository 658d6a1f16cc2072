// The wired address, preferred network, host name, Samba mount, token,
// check and download-limit dialogs: what reaches the firmware (compared
// exactly), the messages shown, and that no typed text turns into another
// command, option or settings line.
#include <chrono>
#include <thread>

#include "setup_dialogs_fixture.h"
#include "sim/sim_gfx.h"

namespace {

using setuptest::Hostile;
using setuptest::Names;
using setuptest::SetupDialogs;
namespace fs = std::filesystem;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds popup fields by appending the octet's index to the prefix: "IP" with four octets gives
// IP0 to IP3. A shorter list would name fewer fields, and Open would leave the others as they
// stand.
Fields Address(const std::string& prefix, const std::vector<std::string>& octets) {
  Fields f;
  for (std::size_t i = 0; i < octets.size(); ++i) f.push_back({prefix + std::to_string(i), octets[i]});
  return f;
}

// Sixteen valid octets in four groups: IP for the address, GW for the gateway, NM for the netmask,
// DN for the DNS server. Tests that want a refusal start from this set and spoil one group, so the
// message can be pinned to that group.
Fields WiredFields() {
  Fields f;
  for (const auto& part : {Address("IP", {"198", "18", "0", "5"}), Address("GW", {"198", "18", "0", "1"}),
                           Address("NM", {"255", "255", "255", "0"}), Address("DN", {"198", "18", "0", "2"})})
    f.insert(f.end(), part.begin(), part.end());
  return f;
}

// The calls that follow the address settings in the firmware log, in this order: the preferred
// network is set, the settings are saved, then the reboot script runs. The log shows each argument
// in single quotes, while the controller's own "execute" lines print them bare.
const Names kWiredRestart = {"/etc/SETUP_set 'PREFERNET' 'wire'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"};

// Takes the first list by value, so appending works on a copy and the shared restart list can be
// reused by the next test.
Names Plus(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Checks three places for one dialog: the call log, the settings held in memory and the settings
// file. A store that updated only one of them would fail here.
TEST_F(SetupDialogs, WiredAddressIsStoredThenTheWiredNetworkPreferred) {
  const RMuint32 popup = Open("SetupIPPopup", WiredFields());
  std::string out;
  EXPECT_EQ(Command(168, 0, nullptr, &out), RM_OK) << out;
  // Calls() reads the log and deletes it, so this compares the complete sequence since the last
  // look; an extra call or a changed order fails as well as a missing one.
  EXPECT_EQ(Calls(), Plus({"/etc/SETUP_set 'IP' '198.18.0.5'", "/etc/SETUP_set 'GATEWAY' '198.18.0.1'",
                           "/etc/SETUP_set 'NETMASK' '255.255.255.0'", "/etc/SETUP_set 'DNS' '198.18.0.2'"},
                          kWiredRestart));
  // Two successes are expected from a single OK: 1001/1 is printed twice in the same run.
  EXPECT_EQ(Messages(out), (Names{"1001/1", "1001/1"}));
  // The groups are counted from 0, so IP-3 is the DNS group, the last of the four. Its check has
  // to be printed ahead of the first store: a bad DNS octet must not leave a new IP already
  // written.
  EXPECT_TRUE(controllertest::LinesInOrder(out, {"VerifyIP() IP-3 (198.18.0.2)\n", "execute /etc/SETUP_set IP 198.18.0.5\n"}));
  EXPECT_NE(out.find("p_SetPreferNet(cmd=/etc/SETUP_set PREFERNET wire)\n"), std::string::npos);
  EXPECT_STREQ(gui_->Settings().netGateway, "198.18.0.1");
  EXPECT_NE(SetupFile().find("\nNETMASK=255.255.255.0\n"), std::string::npos);
  (void)popup;
}

// The OSD's pixels as they stand.
std::vector<RMuint32> Osd() {
  RMuint32 w = 0, h = 0;
  const RMuint32 target = sim_gfx_target(&w, &h);
  // The width is widened before the multiplication, so the pixel count is computed as size_t and
  // not in 32 bits.
  std::vector<RMuint32> px(std::size_t(w) * h);
  if (target) sim_surface_read(target, px.data(), RMuint32(px.size()));
  return px;
}

// Once the wired set-up is stored (and the restart script has returned),
// the network page is on screen alone, as drawn afresh, and its wired
// button shows what was stored.
TEST_F(SetupDialogs, StoredWiredSetupShowsOnTheNetworkPageAlone) {
  // The page id is needed twice: to put the page under the popup and later to redraw it as the
  // reference picture.
  RMuint32 page = 0;
  ASSERT_EQ(Nav().GetPageIdByName("Setup_n", &page), RM_OK);
  const struct {
    RMuint32 command;
    Fields fields;
    const char* shown;
  } cases[] = {{168, WiredFields(), "(198.18.0.5)"}, {169, {}, "(DHCP)"}};
  // The first row stores a typed address and expects it on the button; the second switches to
  // DHCP, which needs no fields, and expects "(DHCP)". Since the rows run in one controller, the
  // second also proves that the button's earlier text is replaced.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Quiet([&] { gui_->ShowPage(page); });
    Open("SetupIPPopup", c.fields);
    std::string out;
    ASSERT_EQ(Command(c.command, 0, nullptr, &out), RM_OK) << out;
    // The current object's id must lie outside the popup band, so focus has gone back to the page.
    // This alone does not prove that the popup's pixels are gone; the picture comparison below
    // does that.
    EXPECT_NE(GuiIdBand(Nav().m_currentObject), GUI_ID_POPUP) << Nav().m_currentObject;
    EXPECT_EQ(Nav().m_currentPage, page);
    // The picture has to be taken before ShowPage draws the page again, since that redraw would
    // wipe out the leftovers this test looks for.
    const std::vector<RMuint32> after = Osd();
    Quiet([&] { gui_->ShowPage(page); });
    EXPECT_TRUE(Osd() == after) << "a popup is left on the page";
    // The page may be null, so the loop tests the pointer first; the text then stays empty and the
    // expectation below fails with a readable message instead of a crash.
    const guiOsdPageType* p = Nav().Page(page);
    std::string wired;
    for (RMuint16 b = 0; p && b < p->nbButtons; ++b)
      if (std::string(p->buttons[b]->name) == "setup_network_wire") wired = p->buttons[b]->part.text;
    EXPECT_NE(wired.find(c.shown), std::string::npos) << wired;
  }
}

// Each octet field takes 1-3 digits up to 255; anything else refuses the
// address with its group's message, stores nothing and shows the popup again.
TEST_F(SetupDialogs, OctetsAreStrictAndRefusalsNameTheirGroup) {
  // The order matters: the index into this list is added to 51 to get the expected message, so IP
  // gives 51, GW 52, NM 53 and DN 54.
  const char* groups[] = {"IP", "GW", "NM", "DN"};
  // Each text breaks the rule in its own way: out of range, signed, trailing letter, empty,
  // leading blank, hexadecimal, trailing blank. A lenient number parser would accept several of
  // them, reading "12a" as 12 or "99 " as 99.
  const std::vector<std::string> bad = {"256", "-5", "12a", "", " 1", "+1", "0x1", "99 "};
  for (int g = 0; g < 4; ++g) {
    for (const std::string& text : bad) {
      SCOPED_TRACE(std::string(groups[g]) + " '" + text + "'");
      // All sixteen fields are filled again in each round, because labels keep their texts between
      // openings and the octet spoiled in the round before would otherwise still be there.
      const RMuint32 popup = Open("SetupIPPopup", WiredFields());
      // Only the third octet of one group is replaced, for example GW2, so the other three groups
      // stay valid and the message can come from this group alone.
      gui_->p_SetPopupLabel(popup, (std::string(groups[g]) + "2").c_str(), text.c_str(), 0);
      std::string out;
      EXPECT_EQ(Command(168, 0, nullptr, &out), RM_ERROR);
      EXPECT_EQ(Messages(out), Names{"1001/" + std::to_string(51 + g)});
      // An empty log shows that the fields are checked before the first setting is written, even
      // when the bad group is DN, the last one.
      EXPECT_EQ(Calls(), Names{});
      EXPECT_EQ(Nav().m_currentObject, popup);
    }
  }
  // A gateway of four zeros is refused; 255 and 0 are octets.
  Open("SetupIPPopup", WiredFields());
  // Opening again with four fields replaces just those; the IP, NM and DN octets from the line
  // before remain. Message 52 and not 51 confirms it.
  Open("SetupIPPopup", Address("GW", {"0", "0", "0", "0"}));
  std::string out;
  EXPECT_EQ(Command(168, 0, nullptr, &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1001/52"});
  // Leading zeros are accepted and read as decimal: "00" is stored as 0 and "007" as 7.
  Open("SetupIPPopup", Address("GW", {"255", "0", "00", "007"}));
  EXPECT_EQ(Command(168, 0, nullptr, &out), RM_OK);
  // Index 1 is the gateway, since the IP is stored first at index 0.
  EXPECT_EQ(Calls()[1], "/etc/SETUP_set 'GATEWAY' '255.0.0.7'");
  // Hostile texts in an octet: refused, nothing run.
  for (const std::string& text : Hostile()) {
    Open("SetupIPPopup", WiredFields());
    // The text goes into the very last octet, so the fifteen valid ones before it are no reason
    // for a refusal.
    Open("SetupIPPopup", {{"DN3", text}});
    EXPECT_EQ(Command(168, 0, nullptr, &out), RM_ERROR) << text;
    EXPECT_EQ(Calls(), Names{}) << text;
  }
  ExpectNoHarm();
}

// Covers the two ways to choose a network without typing: 169 switches the wired side to DHCP, and
// 909 takes the network's name as its value.
TEST_F(SetupDialogs, DhcpClearAndPreferredNetwork) {
  std::string out;
  EXPECT_EQ(Command(169, 0, nullptr, &out), RM_OK);
  // DHCP is one settings call with the word in the IP key; gateway, netmask and DNS get no call of
  // their own.
  EXPECT_EQ(Calls(), Plus({"/etc/SETUP_set 'IP' 'dhcp'"}, kWiredRestart));
  // The spelling differs by place: the firmware gets "dhcp", the settings in memory hold "DHCP".
  // The DNS server in memory is emptied too.
  EXPECT_STREQ(gui_->Settings().netIP, "DHCP");
  EXPECT_STREQ(gui_->Settings().netDNS, "");
  // 909: "wire" and "wireless" only, in exactly that spelling.
  EXPECT_EQ(Command(909, 0, "wireless", &out), RM_OK);
  EXPECT_EQ(Calls(), (Names{"/etc/SETUP_set 'PREFERNET' 'wireless'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"}));
  EXPECT_EQ(Messages(out), Names{"1002/1"});
  // The value has to match as a whole. "wire;reboot" begins with an accepted word and must still
  // be refused, or the rest would travel on towards a command.
  for (const char* v : {"Wire", "WIRELESS", "", "wire;reboot"}) {
    EXPECT_EQ(Command(909, 0, v, &out), RM_ERROR) << v;
    EXPECT_NE(out.find("unknown value"), std::string::npos) << v;
  }
  EXPECT_EQ(Calls(), Names{});
}

// 171 puts the focused popup's fields back to their first texts: octet
// fields "0", typed-text fields the hint; other strings stay, the popup stays
// on screen. Without a popup nothing changes.
TEST_F(SetupDialogs, ClearPutsTheFocusedPopupsFieldsBackToTheirFirstTexts) {
  std::string out;
  Open("SetupIPPopup", WiredFields());
  // The caption is read beforehand as the control: a string of the same popup that is not an input
  // and has to survive the clear.
  const std::string caption = Field("SetupIPPopup", "Caption");
  EXPECT_EQ(Command(171, 0, nullptr, &out), RM_OK);
  EXPECT_NE(out.find("p_ClearIPField()\n"), std::string::npos) << out;
  for (const auto& f : WiredFields()) EXPECT_EQ(Field("SetupIPPopup", f.first.c_str()), "0") << f.first;
  EXPECT_EQ(Field("SetupIPPopup", "Caption"), caption);
  EXPECT_EQ(Nav().m_currentObject, Id("SetupIPPopup"));
  // Cleared octets are no address: OK refuses them.
  EXPECT_EQ(Command(168, 0, nullptr, &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1001/51"});

  Open("SetupHostnamePopup", {{"hostInput", "box"}});
  EXPECT_EQ(Command(171, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(Field("SetupHostnamePopup", "hostInput"), "Press OK to input");
  EXPECT_EQ(Nav().m_currentObject, Id("SetupHostnamePopup"));

  // Both popups are closed in turn so that none has the focus, which the ASSERT below confirms
  // before 171 is sent.
  Quiet([&] { gui_->ShowPopup(Id("SetupHostnamePopup"), 0); });
  Open("SetupIPPopup", WiredFields());
  Quiet([&] { gui_->ShowPopup(Id("SetupIPPopup"), 0); });
  ASSERT_NE(GuiIdBand(Nav().m_currentObject), GUI_ID_POPUP);
  EXPECT_EQ(Command(171, 0, nullptr, &out), RM_OK);
  // The octet typed before closing is still there: labels outlive the popup's time on screen, and
  // 171 without a focused popup does not fall back to the last one.
  EXPECT_EQ(Field("SetupIPPopup", "IP0"), "198");
  EXPECT_EQ(Calls(), Names{});
}

TEST_F(SetupDialogs, HostNameSetThroughTheSystemToolAndStored) {
  // Nineteen characters, the most the field holds, using letters, digits, an underscore and a
  // hyphen, so one name covers the length limit and the accepted characters together.
  const std::string name19 = "Living_Room-2345678";
  Open("SetupHostnamePopup", {{"hostInput", name19}});
  std::string out;
  EXPECT_EQ(Command(901, 0, nullptr, &out), RM_OK) << out;
  EXPECT_EQ(Calls(), (Names{"hostname '" + name19 + "'", "/etc/SETUP_set 'HOSTNAME' '" + name19 + "'",
                            "/upgrade/setup_save.sh", "/upgrade/reboot.sh"}));
  EXPECT_EQ(Messages(out), (Names{"1005/62", "1005/1"}));
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/hostname.current")), name19 + "\n");
  EXPECT_STREQ(gui_->Settings().hostName, name19.c_str());
  // Refused: empty, a space, a dot, an option, hostile texts (the field
  // holds 19 characters: a longer name cannot be typed).
  std::vector<std::string> bad = {"", "a b", "a.b", "-n", "n\xc3\xa4me"};
  // The shared hostile texts are added to the local ones; among them "x\nIP=1" would plant a
  // second settings line if it were stored as typed.
  bad.insert(bad.end(), Hostile().begin(), Hostile().end());
  for (const std::string& text : bad) {
    const RMuint32 popup = Open("SetupHostnamePopup", {{"hostInput", text}});
    EXPECT_EQ(Command(901, 0, nullptr, &out), RM_ERROR) << text;
    EXPECT_EQ(Messages(out), Names{"1005/61"}) << text;
    EXPECT_EQ(Nav().m_currentObject, popup);
  }
  EXPECT_EQ(Calls(), Names{});
  // Looks at the results and not just the log: no file P in the tree, and no settings line without
  // "=" or with a carriage return.
  ExpectNoHarm();
}

// ---- Samba ----------------------------------------------------------------

const char* const kSambaFields[] = {"ServerNameField", "ShareNameField", "uidInput", "passwdInput"};

// The fields are in the same order as kSambaFields and as the script's arguments, which lets the
// hostile test below pick a field by index.
Fields SambaByName(const std::string& server, const std::string& share, const std::string& user,
                   const std::string& password) {
  return {{"ServerNameField", server}, {"ShareNameField", share}, {"uidInput", user}, {"passwdInput", password}};
}

// Gives the log line expected for a mount. The one text with a quote is special: it's is logged as
// it\'s, while the others appear unchanged between their quotes, so a;touch P becomes 'a;touch P'.
std::string Quoted(const std::vector<std::string>& args) {
  std::string line = "/upgrade/samba_do_mount.sh";
  for (const std::string& a : args) line += " '" + (a == "it's" ? std::string("it\\'s") : a) + "'";
  return line;
}

TEST_F(SetupDialogs, SambaByNameMountsWithEachValueOneArgumentAndNoPasswordPrinted) {
  Open("Serv_SAMBA_c_Popup", SambaByName("nas", "My Share$", "anna", "Secr3tPw"));
  std::string out;
  EXPECT_EQ(Command(175, 0, "name", &out), RM_OK) << out;
  // "My Share$" holds a blank and a dollar sign and must arrive as one argument, neither split nor
  // expanded.
  EXPECT_EQ(Calls(), Names{Quoted({"direct", "1", "nas", "My Share$", "anna", "Secr3tPw"})});
  // The printed command ends after the user name. The password reaches the script, as the call
  // above shows, but has no place in the output.
  EXPECT_NE(out.find("execute /upgrade/samba_do_mount.sh direct 1 nas My Share$ anna\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Secr3tPw"), std::string::npos) << out;
  // No password: the argument is left off. A failing mount: 1007/59.
  Open("Serv_SAMBA_c_Popup", SambaByName("nas", "music", "anna", ""));
  EXPECT_EQ(Command(175, 0, "name", &out), RM_OK);
  // Five arguments, not six with an empty last one, so the script can tell a missing password by
  // its argument count.
  EXPECT_EQ(Calls(), Names{Quoted({"direct", "1", "nas", "music", "anna"})});
  Fail("samba_do_mount.sh", 1);
  const RMuint32 popup = Open("Serv_SAMBA_c_Popup", SambaByName("nas", "music", "anna", ""));
  EXPECT_EQ(Command(175, 0, "name", &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1007/59"});
  // After a failed mount the popup is current again, so the entries can be corrected.
  EXPECT_EQ(Nav().m_currentObject, popup);
}

TEST_F(SetupDialogs, SambaFieldsRefusedWithTheirMessages) {
  struct Case {
    Fields fields;
    const char* message;
  } cases[] = {
      {SambaByName("nas", "music", "anna", "a=b"), "1007/57"},
      {SambaByName("", "music", "anna", ""), "1007/64"},
      {SambaByName("nas", "", "anna", ""), "1007/55"},
      {SambaByName("nas", "music", "", ""), "1007/56"},
      {SambaByName("-o", "music", "anna", ""), "1007/64"},
      {SambaByName("nas", "-x", "anna", ""), "1007/55"},
      {SambaByName("nas", "a/b", "anna", ""), "1007/55"},
      {SambaByName("nas", "music", "an\\na", ""), "1007/56"},
  };
  // Each row fills all four fields, so nothing is carried over from the row before, and each has
  // exactly one bad field. Empty texts and a leading "-" give the same message for a field: 64 for
  // the server, 55 for the share, 56 for the user.
  for (const Case& c : cases) {
    Open("Serv_SAMBA_c_Popup", c.fields);
    std::string out;
    EXPECT_EQ(Command(175, 0, "name", &out), RM_ERROR) << c.message;
    EXPECT_EQ(Messages(out), Names{c.message});
  }
  EXPECT_EQ(Calls(), Names{});
}

// Every hostile text through every Samba field: refused with no call, or
// one literal argument.
TEST_F(SetupDialogs, SambaHostileTextsNeverBecomeCommandsOrOptions) {
  const char* messages[] = {"1007/64", "1007/55", "1007/56", "1007/57"};
  // Four fields by eight texts make 32 rounds; the field index picks the spoiled value, the
  // expected message and, at 3, the password check.
  for (int f = 0; f < 4; ++f) {
    for (const std::string& text : Hostile()) {
      SCOPED_TRACE(std::string(kSambaFields[f]) + " " + text);
      std::vector<std::string> values = {"nas", "music", "anna", "pw"};
      values[f] = text;
      Open("Serv_SAMBA_c_Popup", SambaByName(values[0], values[1], values[2], values[3]));
      std::string out;
      const RMstatus status = Command(175, 0, "name", &out);
      // The rule for passing: no leading "-" and no backtick or line break. By it "$(touch P)"
      // goes through as literal text, while "`touch P`", "-n" and the two texts with a line break
      // are refused.
      const bool takes = text[0] != '-' && text.find_first_of("`\n\r") == std::string::npos;
      if (takes) {
        EXPECT_EQ(status, RM_OK);
        EXPECT_EQ(Calls(), Names{Quoted({"direct", "1", values[0], values[1], values[2], values[3]})});
      } else {
        EXPECT_EQ(status, RM_ERROR);
        EXPECT_EQ(Messages(out), Names{messages[f]});
        EXPECT_EQ(Calls(), Names{});
      }
      // Holds for both outcomes: a refused password must not be echoed in an error line any more
      // than an accepted one in the command line.
      if (f == 3) {
        EXPECT_EQ(out.find(text), std::string::npos) << out;
      }
    }
  }
  ExpectNoHarm();
}

TEST_F(SetupDialogs, SambaByAddressMountsTheDottedAddress) {
  Fields f = Address("IP", {"198", "18", "0", "9"});
  // The empty password is left off here too, so the expected call ends with the user name.
  f.insert(f.end(), {{"shareInput", "video"}, {"uidInput", "anna"}, {"passwdInput", ""}});
  Open("Serv_SAMBA_ip_Popup", f);
  std::string out;
  EXPECT_EQ(Command(175, 0, "IP", &out), RM_OK) << out;
  EXPECT_EQ(Calls(), Names{Quoted({"direct", "1", "198.18.0.9", "video", "anna"})});
  // An octet out of range, four zeros and a non-number all give the same message. Only the IP
  // fields are given; the other three keep their texts from the mount above.
  for (const Fields& bad : {Address("IP", {"198", "256", "0", "9"}), Address("IP", {"0", "0", "0", "0"}),
                            Address("IP", {"198", "x", "0", "9"})}) {
    Open("Serv_SAMBA_ip_Popup", bad);
    EXPECT_EQ(Command(175, 0, "IP", &out), RM_ERROR);
    EXPECT_EQ(Messages(out), Names{"1007/51"});
  }
  Open("Serv_SAMBA_ip_Popup", Address("IP", {"198", "18", "0", "9"}));
  // The address set just before is valid and stays, so message 55 can only come from the share.
  Open("Serv_SAMBA_ip_Popup", {{"shareInput", "-v"}});
  EXPECT_EQ(Command(175, 0, "IP", &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1007/55"});
  EXPECT_EQ(Calls(), Names{});
}

// A script that does not answer is stopped after 120 s (nominal); the
// program's stop ends the wait at once.
TEST_F(SetupDialogs, MountScriptIsBoundedInTimeAndByTheStop) {
  Delay("samba_do_mount.sh", "400");  // 4 s at this time scale, past 120 s nominal
  Open("Serv_SAMBA_c_Popup", SambaByName("nas", "music", "anna", ""));
  std::string out;
  // One clock runs over both mounts, so the final limit covers the timeout and the stop together.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Command(175, 0, "name", &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1007/59"});
  EXPECT_NE(out.find("no answer in time, stopped"), std::string::npos) << out;
  // The stop at 50 ms must come well within the bound, on a loaded machine
  // too: 120 s nominal is 6 s here.
  ::setenv("SIM_TIME_SCALE", "0.05", 1);
  // The controller is already running, so changing the variable has no effect until the scale is
  // read again.
  kv::ReloadTimeScale();
  // At the new scale this is 5000 s, far past the 6 s bound; the script cannot end the wait by
  // finishing.
  Delay("samba_do_mount.sh", "100000");
  Open("Serv_SAMBA_c_Popup", SambaByName("nas", "music", "anna", ""));
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gui_->BeginStop();
  });
  // EXPECT and not ASSERT: a return from here would destroy a thread that is still joinable, which
  // ends the whole test program.
  EXPECT_EQ(Command(175, 0, "name", &out), RM_ERROR);
  stopper.join();
  // The text tells the two endings apart: a wait that ran into its bound would print "no answer in
  // time" instead.
  EXPECT_NE(out.find("program stopping, stopped"), std::string::npos) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Exit status 1 gives 1009/120 for both scripts. Other failures depend on the script: 3 from the
// first gives 121, 7 from the second gives 122. Success prints no message.
TEST_F(SetupDialogs, TokenScriptsAnswerByExitStatus) {
  struct Case {
    RMuint32 id;
    int fail;  // 0: succeeds
    RMstatus status;
    Names messages;
    const char* call;
  } cases[] = {
      {1003, 0, RM_OK, {}, "/upgrade/system_getiptoken.sh"},
      {1003, 1, RM_ERROR, {"1009/120"}, "/upgrade/system_getiptoken.sh"},
      {1003, 3, RM_ERROR, {"1009/121"}, "/upgrade/system_getiptoken.sh"},
      {1005, 0, RM_OK, {}, "/upgrade/process_codectoken.sh"},
      {1005, 1, RM_ERROR, {"1009/120"}, "/upgrade/process_codectoken.sh"},
      {1005, 7, RM_ERROR, {"1009/122"}, "/upgrade/process_codectoken.sh"},
  };
  for (const Case& c : cases) {
    const std::string script = std::string(c.call).substr(9);
    // The failure file stays until it is deleted, so without this the succeeding 1005 row would
    // still see a code left by an earlier run of its script.
    fs::remove(tree_.Host("/tmp/firmware-fail/" + script));
    if (c.fail) Fail(script, c.fail);
    std::string out;
    EXPECT_EQ(Command(c.id, 0, nullptr, &out), c.status) << c.id << " " << c.fail;
    EXPECT_EQ(Messages(out), c.messages);
    EXPECT_EQ(Calls(), Names{c.call});
  }
}

TEST_F(SetupDialogs, HostAndMountChecksReadTheirAnswerFile) {
  // The answer is judged by its beginning: "OK and more" counts as yes, while "O" is too short and
  // counts as no.
  struct Case {
    const char* answer;  // null: the stand-in's own "OK"
    bool result;
  } cases[] = {{nullptr, true}, {"OK and more", true}, {"NO", false}, {"O", false}, {"missing", false}};
  for (const Case& c : cases) {
    for (const char* script : {"check_host.sh", "check_mount.sh"}) {
      fs::remove(tree_.Host(std::string("/tmp/firmware-answer/") + script));
      if (c.answer) Answer(script, c.answer);
      bool result = false;
      const bool host = std::string(script) == "check_host.sh";
      Quiet([&] { result = host ? gui_->check_host("nas") : gui_->check_mount_result("/mnt/nas"); });
      EXPECT_EQ(result, c.result) << script << " " << (c.answer ? c.answer : "OK");
      EXPECT_EQ(Calls(), Names{"/upgrade/" + std::string(script) + (host ? " 'nas'" : " '/mnt/nas'")});
    }
  }
  // A host that would be read as an option is not passed.
  fs::remove(tree_.Host("/tmp/firmware-answer/check_host.sh"));
  bool result = true;
  Quiet([&] { result = gui_->check_host("-n"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(Calls(), Names{});
}

TEST_F(SetupDialogs, DownloadLimitsAreUnsignedDecimals) {
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  std::string out;
  // Value "0" loads the settings in force into the popup, and value "1" reads the fields back and
  // stores them.
  EXPECT_EQ(Command(915, page, "0", &out), RM_OK);
  EXPECT_EQ(Field("Serv_BT_Setup_Popup", "input0"), "50");  // BTLINK of the factory settings
  // 4294967295 is the largest 32-bit unsigned value and has to pass; 4294967296 in the list below
  // is one more and would wrap to 0 if it were not refused.
  Open("Serv_BT_Setup_Popup", {{"input0", "5"}, {"input1", "100"}, {"input2", "4294967295"}});
  EXPECT_EQ(Command(915, page, "1", &out), RM_OK) << out;
  EXPECT_EQ(Calls(), (Names{"/etc/SETUP_set 'BTLINK' '5'", "/etc/SETUP_set 'BTUPLOAD' '100'",
                            "/etc/SETUP_set 'BTDOWNLOAD' '4294967295'", "/upgrade/setup_save.sh"}));
  EXPECT_TRUE(controllertest::LinesInOrder(out, {") (5 100 4294967295)\n", "exec3 /etc/SETUP_set BTLINK 5\n"}));
  EXPECT_EQ(gui_->Settings().btDownload, 4294967295u);
  std::vector<std::string> bad = {"-1", "1x", "", "4294967296", " 7"};
  bad.insert(bad.end(), Hostile().begin(), Hostile().end());
  for (const std::string& text : bad) {
    // The bad text sits between two valid ones. That the log stays empty shows the three fields
    // are checked together before the first is stored; otherwise BTLINK would already have been
    // written.
    const RMuint32 popup = Open("Serv_BT_Setup_Popup", {{"input0", "5"}, {"input1", text}, {"input2", "1"}});
    EXPECT_EQ(Command(915, page, "1", &out), RM_ERROR) << text;
    EXPECT_EQ(Nav().m_currentObject, popup);
  }
  EXPECT_EQ(Calls(), Names{});
  EXPECT_EQ(gui_->Settings().btUpload, 100u);
  ExpectNoHarm();
}

// The download popup shows the limits in force under its buttons.
TEST_F(SetupDialogs, DownloadPopupShowsTheLimitsInForce) {
  const RMuint32 popup = Id("Serv_BT_Popup");
  // Pixels of the label's box that are not the popup's background.
  auto ink = [] {
    // The box is 680 by 36 pixels, with its last row at 587. The background is sampled at row 590,
    // just below it, so the label's own text cannot be taken for the background.
    RMuint32 w = 0, h = 0;
    const RMuint32 target = sim_gfx_target(&w, &h);
    const RMuint32 background = sim_surface_pixel(target, 640, 590);
    size_t n = 0;
    for (RMuint32 y = 552; y < 588; ++y)
      for (RMuint32 x = 300; x < 980; ++x) n += sim_surface_pixel(target, x, y) != background;
    return n;
  };
  EXPECT_EQ(gui_->p_show_BT_setup(), RM_OK);
  EXPECT_EQ(Field("Serv_BT_Popup", "setup_now"), "(L:50, U:20K, D:0K)");  // the factory settings
  const RMuint32 page = Nav().FixedPage(FIXED_SETUP_PAGE);
  std::string out;
  Open("Serv_BT_Setup_Popup", {{"input0", "5"}, {"input1", "100"}, {"input2", "4294967295"}});
  ASSERT_EQ(Command(915, page, "1", &out), RM_OK) << out;
  // 904 gets the popup's id as its link. The label must be composed anew from the limits just
  // stored, as it still held the factory values from the first call.
  ASSERT_EQ(Command(904, popup, nullptr, &out), RM_OK) << out;
  EXPECT_EQ(Nav().m_currentObject, popup);
  EXPECT_EQ(Field("Serv_BT_Popup", "setup_now"), "(L:5, U:100K, D:4294967295K)");
  // The field's text alone would not prove that it was drawn; counting pixels that differ from the
  // background does.
  EXPECT_GT(ink(), 100u);
}

}  // namespace
