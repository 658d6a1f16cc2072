// kelvaro's network setup dialogs by remote keys only: the wired address
// typed with the digit keys (fixed) and DHCP, the host name typed on the
// on-screen keyboard, a Samba share by name and by address, and the quick
// wireless set-up (scan, page, pick, key). Each compares the firmware calls
// exactly; then the boot's network start reads what was stored.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "key_session.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kUp = 18, kDown = 19, kLeft = 20, kRight = 21, kSelect = 22, kReturn = 24;
constexpr unsigned kKey1 = 39, kKey0 = 48;

unsigned DigitKey(char c) { return c == '0' ? kKey0 : kKey1 + unsigned(c - '1'); }

class KelvaroSetupDialogs : public kelvarotest::KeySession {
 protected:
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::istringstream in(tree_.ReadFile("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);) {
      // The player's own polls and outputs are not the dialogs'.
      if (line.rfind("/upgrade/check_usb.sh", 0) == 0 || line.rfind("set_outports", 0) == 0 ||
          line.rfind("/upgrade/get_outports", 0) == 0 || line.rfind("/usr/bin/led_gpio_client", 0) == 0)
        continue;
      calls.push_back(line);
    }
    return calls;
  }
  // Waits until the call log holds a call.
  void WaitFor(const std::string& call) {
    ASSERT_TRUE(kelvarotest::Eventually([&] {
      const auto calls = Calls();
      return std::find(calls.begin(), calls.end(), call) != calls.end();
    }, 30s)) << call << "\n" << tree_.ReadFile("/tmp/firmware-calls.log") << run_->Output().substr(at_);
  }
  void ForgetCalls() { tree_.WriteFile("/tmp/firmware-calls.log", ""); }
  void Key(unsigned key) { Expect(key, "InterpretCommand(" + std::to_string(key) + ")"); }
  // The network setup page, its first button focused.
  void NetworkPage() {
    for (int i = 0; i < 4; ++i) Key(kDown);
    Expect(kSelect, "DisplayPage() pageId=");  // the setup page, its menu focused
    Key(kDown);
    Key(kDown);
    Expect(kSelect, "DisplayPage() pageId=");  // "Setup_n"
  }
  // Four octets from the first field of a row: three digits each, then down
  // to the next row's first field.
  void Octets(const std::string& dotted12, bool last) {
    for (char c : dotted12) Key(DigitKey(c));
    if (last) return;
    Key(kDown);
    for (int i = 0; i < 3; ++i) Key(kLeft);
  }
  // On the keyboard (SELECT on a field opens it, the cursor on enter): a
  // word of the middle row's letters, then enter.
  void TypeOnKeyboard(const std::string& word) {
    Expect(kSelect, "p_SetKeyinObject()");
    const std::string row = "?asdfghjkl";
    int column = kEnterColumn;
    for (char c : word) {
      const int to = int(row.find(c));
      ASSERT_GT(to, 0) << c;
      for (; column > to; --column) Key(kLeft);
      for (; column < to; ++column) Key(kRight);
      Key(kSelect);
    }
    for (; column < kEnterColumn; ++column) Key(kRight);
    Expect(kSelect, "p_restore_callup_input(");
  }
  static constexpr int kEnterColumn = 12;
  // From the main page: the wired address 198.18.0.5/24, gateway .1, DNS .2
  // typed into the wired dialog and stored (the dialog ends in a reboot).
  void TypeWiredFixedAddress() {
    NetworkPage();
    Expect(kSelect, "Command handler: 940\n");  // the wired address
    Octets("198018000005", false);
    Octets("198018000001", false);
    Octets("255255255000", false);
    Octets("198018000002", true);
    Key(kDown);  // OK
    Expect(kSelect, "VerifyIP()");
    WaitFor("/upgrade/reboot.sh");
  }
  // Ends kelvaro as the device's shutdown does and runs the boot's network
  // start; answers what it started linkwarden with.
  std::string StopAndStartTheNetwork() {
    run_->Signal(SIGTERM);
    EXPECT_EQ(run_->WaitExit(60s), 0) << run_->Output();
    run_.reset();
    remote_.reset();
    ::setenv("DEVICE_ROOT", tree_.Root().c_str(), 1);
    const kv::RunResult r = kv::Run({"sh", tree_.Path("/etc/init.d/network"), "start"});
    ::unsetenv("DEVICE_ROOT");
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    EXPECT_TRUE(kelvarotest::Eventually([&] { return !tree_.ReadFile("/tmp/linkwarden.args").empty(); }, 10s));
    return tree_.ReadFile("/tmp/linkwarden.args");
  }
  // kelvaro started again on the same device tree, its trace and remote
  // FIFO new.
  void StartAgain() {
    ::unlink(fifo_.c_str());
    ::unlink(tree_.Path("/tmp/trace.jsonl").c_str());
    Start();
  }
  // The texts of the buttons (or strings) drawn so far.
  std::vector<std::string> DrawnTexts(const std::string& call = "gfxDrawButton") {
    std::vector<std::string> texts;
    for (const std::string& line : TraceLines(call)) {
      const size_t at = line.find("\"text\":\"");
      if (at == std::string::npos) continue;
      texts.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
    }
    return texts;
  }
  void ScanAnswer(const std::string& fixture) {
    tree_.WriteFile("/scan/" + fixture,
                    ReadHostFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/controller/wireless/" + fixture));
    tree_.WriteFile("/tmp/firmware-answer/wireless_scan", "/scan/" + fixture + "\n");
  }
  static std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

using CallList = std::vector<std::string>;

// What storing the fixed address of TypeWiredFixedAddress calls.
const CallList kFixedAddressCalls = {
    "/etc/SETUP_set 'IP' '198.18.0.5'", "/etc/SETUP_set 'GATEWAY' '198.18.0.1'",
    "/etc/SETUP_set 'NETMASK' '255.255.255.0'", "/etc/SETUP_set 'DNS' '198.18.0.2'",
    "/etc/SETUP_set 'PREFERNET' 'wire'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"};

TEST_F(KelvaroSetupDialogs, WiredFixedAddressTypedWithTheDigitKeys) {
  Start();
  ForgetCalls();
  TypeWiredFixedAddress();
  EXPECT_EQ(Calls(), kFixedAddressCalls);
}

// The stored address survives the shutdown: the network start takes the
// fixed one and kelvaro, started again, shows it on the network page.
TEST_F(KelvaroSetupDialogs, WiredFixedAddressIsShownAfterARestart) {
  tree_.WriteFile("/sbin/linkwarden", "#!/bin/sh\necho \"$@\" >>\"$DEVICE_ROOT/tmp/linkwarden.args\"\n", true);
  Start();
  ForgetCalls();
  TypeWiredFixedAddress();
  EXPECT_EQ(StopAndStartTheNetwork(), "eth0\n");
  StartAgain();
  NetworkPage();
  Key(kDown);  // a focused button is drawn with its text
  Key(kDown);
  WaitIdle();
  const std::vector<std::string> drawn = DrawnTexts();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Wired: (198.18.0.5)"), drawn.end()) << ::testing::PrintToString(drawn);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Preferred network: (Wired)"), drawn.end())
      << ::testing::PrintToString(drawn);
  // The wired dialog opens on the stored address, gateway, mask and DNS.
  Key(kUp);
  Key(kUp);
  const size_t before = DrawnTexts("gfxDrawString").size();
  Expect(kSelect, "Command handler: 940\n");
  WaitIdle();
  std::vector<std::string> strings = DrawnTexts("gfxDrawString");
  strings.erase(strings.begin(), strings.begin() + std::ptrdiff_t(before));
  std::string octets;
  for (const std::string& s : strings)
    if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) octets += (octets.empty() ? "" : " ") + s;
  EXPECT_EQ(octets, "198 18 0 5 198 18 0 1 255 255 255 0 198 18 0 2");
  // OK alone stores the shown address again.
  ForgetCalls();
  for (int i = 0; i < 4; ++i) Key(kDown);  // OK
  Expect(kSelect, "VerifyIP()");
  WaitFor("/upgrade/reboot.sh");
  EXPECT_EQ(Calls(), kFixedAddressCalls);
}

TEST_F(KelvaroSetupDialogs, WiredDhcpThenTheNetworkStartRunsLinkwardenWithDhcp) {
  // A linkwarden that only logs how it was started.
  tree_.WriteFile("/sbin/linkwarden", "#!/bin/sh\necho \"$@\" >>\"$DEVICE_ROOT/tmp/linkwarden.args\"\n", true);
  Start();
  ForgetCalls();
  NetworkPage();
  Expect(kSelect, "Command handler: 940\n");
  for (int i = 0; i < 4; ++i) Key(kDown);  // IP0 .. DN0, then OK
  Key(kRight);                             // DHCP
  Expect(kSelect, "p_VerifyDHCP()");
  WaitFor("/upgrade/reboot.sh");
  EXPECT_EQ(Calls(), (CallList{"/etc/SETUP_set 'IP' 'dhcp'", "/etc/SETUP_set 'PREFERNET' 'wire'",
                            "/upgrade/setup_save.sh", "/upgrade/reboot.sh"}));
  EXPECT_EQ(StopAndStartTheNetwork(), "eth0 -dhcp\n");
}

TEST_F(KelvaroSetupDialogs, HostNameTypedOnTheKeyboard) {
  Start();
  ForgetCalls();
  for (int i = 0; i < 4; ++i) Key(kDown);
  Expect(kSelect, "DisplayPage() pageId=");
  for (int i = 0; i < 6; ++i) Key(kDown);  // "General"
  Expect(kSelect, "DisplayPage() pageId=");
  Expect(kSelect, "p_read_hostname(");  // the host-name popup, its field focused
  TypeOnKeyboard("dash");
  // The red outline was drawn around the enter key at the keyboard's origin.
  bool enterOutlined = false;
  for (const std::string& line : TraceLines("gfxDrawVLine"))
    enterOutlined = enterOutlined || line.find("\"x\":741,\"y\":473,\"w\":3,\"h\":58") != std::string::npos;
  EXPECT_TRUE(enterOutlined);
  Key(kDown);  // OK
  Expect(kSelect, "p_VerifyHostname()");
  WaitFor("/upgrade/reboot.sh");
  EXPECT_EQ(Calls(), (CallList{"hostname 'dash'", "/etc/SETUP_set 'HOSTNAME' 'dash'", "/upgrade/setup_save.sh",
                            "/upgrade/reboot.sh"}));
  EXPECT_EQ(tree_.ReadFile("/tmp/hostname.current"), "dash\n");
}

TEST_F(KelvaroSetupDialogs, SambaByNameAndByAddress) {
  Start();
  ForgetCalls();
  NetworkPage();
  for (int i = 0; i < 3; ++i) Key(kDown);  // "Share by name"
  Expect(kSelect, "Command handler: 940\n");
  TypeOnKeyboard("hal");  // server
  Key(kDown);
  TypeOnKeyboard("lads");  // share
  Key(kDown);
  TypeOnKeyboard("sal");  // user
  Key(kDown);             // password: none
  Key(kDown);             // OK
  Expect(kSelect, "p_VerifySambaDN()");
  WaitFor("/upgrade/samba_do_mount.sh 'direct' '1' 'hal' 'lads' 'sal'");
  EXPECT_EQ(Calls(), (CallList{"/upgrade/samba_do_mount.sh 'direct' '1' 'hal' 'lads' 'sal'"}));
  ForgetCalls();
  Expect(kReturn, "InterpretCommand(24)");  // the popup closed
  Key(kDown);                              // "Share by address"
  Expect(kSelect, "Command handler: 940\n");
  for (char c : std::string("198018000009")) Key(DigitKey(c));
  Key(kDown);
  TypeOnKeyboard("gas");  // share
  Key(kDown);
  TypeOnKeyboard("sal");  // user
  Key(kDown);
  Key(kDown);
  Expect(kSelect, "p_VerifySambaIP()");
  WaitFor("/upgrade/samba_do_mount.sh 'direct' '1' '198.18.0.9' 'gas' 'sal'");
  EXPECT_EQ(Calls(), (CallList{"/upgrade/samba_do_mount.sh 'direct' '1' '198.18.0.9' 'gas' 'sal'"}));
}

TEST_F(KelvaroSetupDialogs, QuickWirelessScanPagePickAndKey) {
  ScanAnswer("scan_nine.txt");
  Start();
  ForgetCalls();
  NetworkPage();
  Key(kDown);                                          // "Wireless"
  Expect(kSelect, "Command handler: 940\n");           // "Scan for networks?"
  Expect(kSelect, "survey_vector->size(): 9\n");       // seven rows shown
  for (int i = 0; i < 7; ++i) Key(kDown);              // past the seventh row: "Back"
  Key(kRight);                                         // "More"
  Expect(kSelect, "survey_vector->size(): 9\n");       // the second page: two rows
  Expect(kSelect, "QUICK_LIST_POPUP_RETURN_COMMAND");  // its first row: "Garden@2", WPA2
  TypeOnKeyboard("dash");                              // the key
  Key(kDown);
  Expect(kSelect, "QUICK_WIRELESS_SECURITY_COMMAND");
  for (int i = 0; i < 5; ++i) Key(kDown);  // past the name and the address rows: connect
  Expect(kSelect, "p_QuickVerifyWirelessIP(DHCP=1)");
  WaitFor("/upgrade/reboot.sh");
  EXPECT_EQ(Calls(), (CallList{"/upgrade/wireless_scan", "/etc/SETUP_set 'wIP' 'DHCP'", "/etc/SETUP_set 'wGATEWAY' ''",
                            "/etc/SETUP_set 'wNETMASK' ''", "/etc/SETUP_set 'wDNS' ''",
                            "/etc/SETUP_set 'wESSID' 'Garden@2'", "/etc/SETUP_set 'wSECURITY' 'WPA2PSK'",
                            "/etc/SETUP_set 'wENCRYPT' 'TKIPAES'", "/etc/SETUP_set 'wKEY' 'dash'",
                            "/etc/SETUP_set 'PREFERNET' 'wireless'", "/upgrade/setup_save.sh", "/upgrade/reboot.sh"}));
  EXPECT_EQ(run_->Output().find("dash"), std::string::npos);
}

}  // namespace
