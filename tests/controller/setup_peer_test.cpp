// The setup dialogs against real programs (root): the host name set with
// the system's hostname inside a UTS namespace of the test's own (the test
// runs under "unshare --uts"), and the wired address stored by the dialog
// then applied at the network start by linkwarden on a veth pair (fixed
// address, and DHCP from dnsmasq), in network namespaces on 198.18.0.0/15.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../support/netns_lab.h"
#include "common/process_runner.h"
#include "setup_dialogs_fixture.h"

namespace {

using namespace std::chrono_literals;
using setuptest::Names;
using setuptest::SetupDialogs;
namespace fs = std::filesystem;

// Under "unshare --uts" the test has a UTS namespace of its own: not the
// one of the program that started it.
bool OwnUtsNamespace() {
  std::error_code e1, e2;
  const fs::path self = fs::read_symlink("/proc/self/ns/uts", e1);
  const fs::path parent = fs::read_symlink("/proc/" + std::to_string(getppid()) + "/ns/uts", e2);
  return !e1 && !e2 && self != parent;
}

std::string Output(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLimit = 4096;
  o.timeoutMs = 10000;
  // All lines: through a shell pipe is not needed, the tools print one line
  // per call below.
  return kv::Run(argv, o).firstLine;
}

template <class F>
bool Eventually(F f, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return f();
}

TEST_F(SetupDialogs, HostNameSetWithTheSystemTool) {
  if (geteuid() != 0 || !OwnUtsNamespace()) GTEST_SKIP() << "needs root under unshare --uts";
  fs::remove(tree_.Host("/usr/bin/hostname"));  // the system's own tool on PATH
  Open("SetupHostnamePopup", {{"hostInput", "kelvaro-peer1"}});
  std::string out;
  EXPECT_EQ(Command(901, 0, nullptr, &out), RM_OK) << out;
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_STREQ(u.nodename, "kelvaro-peer1") << out;
  EXPECT_EQ(Calls(), (Names{"/etc/SETUP_set 'HOSTNAME' 'kelvaro-peer1'", "/upgrade/setup_save.sh",
                            "/upgrade/reboot.sh"}));
}

class NetworkStart : public SetupDialogs {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    SetupDialogs::SetUp();
    dev_ = lab_.Add("dev");
    net_ = lab_.Add("net");
    ASSERT_TRUE(lab_.Link(dev_, "198.18.7.2/24", net_, "198.18.7.1/24"));
    device_ = lab_.DeviceIn(dev_);
    // The player's side starts without an address: linkwarden gives it one.
    ASSERT_TRUE(kv::Run({"ip", "-n", dev_, "addr", "flush", "dev", device_}).status.Ok());
    Answer("network", device_ + " ra0");
    const fs::path src = fs::path(KV_SOURCE_DIR) / "firmware" / "linkwarden";
    ASSERT_TRUE(kv::Run({"sh", (src / "install.sh").string(), "--keep", tree_.Host("")}).status.Ok());
    fs::copy_file(KV_LINKWARDEN_BIN, tree_.Host("/sbin/linkwarden"), fs::copy_options::overwrite_existing);
    tree_.Write("/standin/setup_static_ip.sh.ctl", "mode=real\n");
    tree_.Write("/standin/udhcpc.ctl", "mode=real\n");
  }
  void TearDown() override {
    if (!device_.empty()) NetworkScript("stop");
    if (dnsmasq_ > 0) kv::Stop(dnsmasq_, 2000);
    SetupDialogs::TearDown();
  }
  void NetworkScript(const char* action) {
    const kv::RunResult r = kv::Run(lab_.In(dev_, {"env", "DEVICE_ROOT=" + tree_.Host(""), "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                                   "sh", tree_.Host("/etc/init.d/network"), action}));
    EXPECT_TRUE(r.status.Ok()) << action << " " << r.status.Describe();
  }
  std::string Address() { return Output(lab_.In(dev_, {"sh", "-c", "ip -4 -o addr show dev " + device_ + " | awk '{print $4}'"})); }
  kv_test::NetnsLab lab_;
  std::string dev_, net_, device_;
  pid_t dnsmasq_ = -1;
};

TEST_F(NetworkStart, FixedAddressTypedInTheDialogIsApplied) {
  Open("SetupIPPopup", {{"IP0", "198"}, {"IP1", "18"}, {"IP2", "7"}, {"IP3", "2"},
                        {"GW0", "198"}, {"GW1", "18"}, {"GW2", "7"}, {"GW3", "1"},
                        {"NM0", "255"}, {"NM1", "255"}, {"NM2", "255"}, {"NM3", "0"},
                        {"DN0", "198"}, {"DN1", "18"}, {"DN2", "7"}, {"DN3", "53"}});
  std::string out;
  ASSERT_EQ(Command(168, 0, nullptr, &out), RM_OK) << out;
  NetworkScript("start");
  EXPECT_TRUE(Eventually([&] { return Address() == "198.18.7.2/24"; }, 20s))
      << Address() << "\n" << guitest::ReadFile(tree_.Host("/standin/setup_static_ip.sh.log"))
      << guitest::ReadFile(tree_.Host("/tmp/linkwarden.out"));
  EXPECT_TRUE(Eventually([&] {
    return Output(lab_.In(dev_, {"ip", "-4", "route", "show", "default"})).find("via 198.18.7.1") != std::string::npos;
  }, 10s));
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/etc/resolv.conf")), "nameserver 198.18.7.53\n");
  EXPECT_NE(guitest::ReadFile(tree_.Host("/standin/setup_static_ip.sh.log")).find("settings 198.18.7.2/24 198.18.7.1 198.18.7.53\n"),
            std::string::npos);
}

TEST_F(NetworkStart, DhcpChosenInTheDialogGetsALease) {
  if (access("/usr/sbin/dnsmasq", X_OK) != 0 || system("command -v busybox >/dev/null") != 0)
    GTEST_SKIP() << "dnsmasq and busybox are needed";
  kv::RunOptions o;
  o.stdoutPath = "/tmp/dnsmasq.log";  // a device path
  o.stderrToStdout = true;
  // dnsmasq on the other end, leases from 198.18.7.100-110.
  std::vector<std::string> argv = lab_.In(net_, {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0",
                                                 "--bind-interfaces", "--interface=" + lab_.DeviceIn(net_),
                                                 "--dhcp-range=198.18.7.100,198.18.7.110,255.255.255.0,1h",
                                                 "--dhcp-leasefile=" + tree_.Host("/tmp/dnsmasq.leases"),
                                                 "--pid-file="});
  dnsmasq_ = kv::Start(argv, o);
  ASSERT_GT(dnsmasq_, 0);
  std::string out;
  ASSERT_EQ(Command(169, 0, nullptr, &out), RM_OK) << out;
  NetworkScript("start");
  EXPECT_TRUE(Eventually([&] { return Address().rfind("198.18.7.1", 0) == 0 && Address().size() > 12; }, 30s))
      << Address() << "\n" << guitest::ReadFile(tree_.Host("/tmp/linkwarden.out"))
      << guitest::ReadFile(tree_.Host("/tmp/dnsmasq.log"));
}

// Debian's smbd and nmbd in a namespace of their own; the mount stand-in's
// hook lists the share with smbclient from the player's namespace. A server
// typed by name is found as the box finds the servers it lists: by a NetBIOS
// name query broadcast on the link, which nmbd answers (the client asks
// nothing else, so no name query leaves the namespaces).
class SambaPeer : public SetupDialogs {
 protected:
  // The mount waits for the real client: its limit (120 s nominal) at a
  // tenth, not the thousandth of the other dialogs, which a loaded machine
  // outruns.
  SambaPeer() { timeScale_ = "0.1"; }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    if (access("/usr/sbin/smbd", X_OK) != 0 || access("/usr/sbin/nmbd", X_OK) != 0 ||
        access("/usr/bin/smbclient", X_OK) != 0)
      GTEST_SKIP() << "smbd, nmbd and smbclient are needed";
    SetupDialogs::SetUp();
    srv_ = lab_.Add("srv");
    cli_ = lab_.Add("cli");
    ASSERT_TRUE(lab_.Link(srv_, "198.18.8.1/24", cli_, "198.18.8.2/24"));
    // Name queries are broadcasts: both ends take the link's broadcast address.
    for (const auto& [ns, address] : {std::pair{srv_, "198.18.8.1/24"}, std::pair{cli_, "198.18.8.2/24"}})
      ASSERT_TRUE(kv::Run({"ip", "-n", ns, "addr", "replace", address, "broadcast", "+", "dev", lab_.DeviceIn(ns)})
                      .status.Ok());
    const std::string d = tree_.Host("/smb");
    for (const char* sub : {"lock", "state", "cache", "private", "pid", "ncalrpc", "share", "client"})
      fs::create_directories(d + "/" + sub);
    tree_.Write("/smb/share/clip one.mp4", "x");
    ::chmod(d.c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(d)) ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    tree_.Write("/smb/smb.conf",
                "[global]\n workgroup = KV\n netbios name = " + std::string(kServerName) +
                "\n server role = standalone server\n map to guest = Bad User\n"
                " interfaces = 198.18.8.1/24\n bind interfaces only = yes\n smb ports = 445\n"
                " lock directory = " + d + "/lock\n state directory = " + d + "/state\n"
                " cache directory = " + d + "/cache\n private dir = " + d + "/private\n"
                " pid directory = " + d + "/pid\n ncalrpc dir = " + d + "/ncalrpc\n"
                " log file = " + d + "/log.%m\n load printers = no\n disable spoolss = yes\n"
                "[Kv Media$]\n path = " + d + "/share\n guest ok = yes\n read only = yes\n"
                // the test tree is the test's own (0700): the share is read as its owner
                " force user = root\n");
    kv::RunOptions o;
    o.stdoutPath = "/smb/smbd.out";
    o.stderrToStdout = true;
    smbd_ = kv::Start(lab_.In(srv_, {"smbd", "--foreground", "--no-process-group", "--debug-stdout", "-s", d + "/smb.conf"}), o);
    ASSERT_GT(smbd_, 0);
    o.stdoutPath = "/smb/nmbd.out";
    nmbd_ = kv::Start(lab_.In(srv_, {"nmbd", "--foreground", "--no-process-group", "--debug-stdout", "-s", d + "/smb.conf"}), o);
    ASSERT_GT(nmbd_, 0);
    // The player's client: NetBIOS broadcast only, on its link.
    tree_.Write("/smb/client.conf", "[global]\n workgroup = KV\n name resolve order = bcast\n"
                                    " interfaces = 198.18.8.2/24\n bind interfaces only = yes\n"
                                    " client use kerberos = off\n lock directory = " + d + "/client\n"
                                    " state directory = " + d + "/client\n cache directory = " + d + "/client\n"
                                    " private dir = " + d + "/client\n");
    ASSERT_TRUE(Eventually([&] {
      return kv::Run(lab_.In(cli_, {"sh", "-c", "exec 3<>/dev/tcp/198.18.8.1/445"})).status.Ok() ||
             kv::Run(lab_.In(cli_, {"bash", "-c", "exec 3<>/dev/tcp/198.18.8.1/445"})).status.Ok();
    }, 20s)) << guitest::ReadFile(d + "/smbd.out");
    // nmbd has registered the server's name once a broadcast query finds it.
    ASSERT_TRUE(Eventually([&] {
      return Output(lab_.In(cli_, {"nmblookup", "-s", d + "/client.conf", kServerName})).find("198.18.8.1 ") == 0;
    }, 60s)) << guitest::ReadFile(d + "/nmbd.out");
    tree_.Write("/tmp/firmware-hook/samba_do_mount.sh",
                "#!/bin/sh\nip netns exec " + cli_ + " smbclient -s \"$DEVICE_ROOT/smb/client.conf\"" +
                    " \"//$3/$4\" -U \"$5%${6:-}\" -c ls >>\"$DEVICE_ROOT/tmp/smbclient.out\" 2>&1 ||"
                    " : >\"$DEVICE_ROOT/tmp/samba_mount.failed\"\n");
    ::chmod(tree_.Host("/tmp/firmware-hook/samba_do_mount.sh").c_str(), 0755);
  }
  void TearDown() override {
    if (nmbd_ > 0) kv::Stop(nmbd_, 3000);
    if (smbd_ > 0) kv::Stop(smbd_, 3000);
    SetupDialogs::TearDown();
  }
  RMstatus Mount(const std::string& share, std::string* out) {
    Open("Serv_SAMBA_ip_Popup", {{"IP0", "198"}, {"IP1", "18"}, {"IP2", "8"}, {"IP3", "1"},
                                 {"shareInput", share}, {"uidInput", "guest"}, {"passwdInput", ""}});
    return Command(175, 0, "IP", out);
  }
  RMstatus MountByName(const std::string& server, const std::string& share, std::string* out) {
    Open("Serv_SAMBA_c_Popup", {{"ServerNameField", server}, {"ShareNameField", share}, {"uidInput", "guest"},
                                {"passwdInput", ""}});
    return Command(175, 0, "name", out);
  }
  static constexpr const char* kServerName = "KVSERVER";
  kv_test::NetnsLab lab_;
  std::string srv_, cli_;
  pid_t smbd_ = -1, nmbd_ = -1;
};

TEST_F(SambaPeer, ShareWithASpaceAndADollarListsAndAWrongOneFails) {
  std::string out;
  EXPECT_EQ(Mount("Kv Media$", &out), RM_OK) << out << guitest::ReadFile(tree_.Host("/tmp/smbclient.out"));
  EXPECT_NE(guitest::ReadFile(tree_.Host("/tmp/smbclient.out")).find("clip one.mp4"), std::string::npos)
      << guitest::ReadFile(tree_.Host("/tmp/smbclient.out"));
  EXPECT_EQ(Mount("nope", &out), RM_ERROR);
  EXPECT_EQ(Messages(out), Names{"1007/59"});
}

TEST_F(SambaPeer, ShareByServerNameListsAndAnUnknownNameFails) {
  std::string out;
  fs::remove(tree_.Host("/tmp/smbclient.out"));
  EXPECT_EQ(MountByName(kServerName, "Kv Media$", &out), RM_OK) << out << guitest::ReadFile(tree_.Host("/tmp/smbclient.out"));
  EXPECT_NE(guitest::ReadFile(tree_.Host("/tmp/smbclient.out")).find("clip one.mp4"), std::string::npos)
      << guitest::ReadFile(tree_.Host("/tmp/smbclient.out"));
  EXPECT_EQ(Calls(), Names{"/upgrade/samba_do_mount.sh 'direct' '1' 'KVSERVER' 'Kv Media$' 'guest'"});
  // A name nobody answers for: the client fails (no time-out) and the mount
  // ends with the share message.
  EXPECT_EQ(MountByName("NOSUCHBOX", "Kv Media$", &out), RM_ERROR);
  EXPECT_NE(out.find("mount: exit 1\n"), std::string::npos) << out;
  EXPECT_EQ(Messages(out), Names{"1007/59"});
}

}  // namespace
