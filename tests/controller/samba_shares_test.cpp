// Network shares from a real smbd in a namespace of its own, and the box's
// Samba accounts made by the real smbpasswd in the device tree.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/netns_lab.h"
#include "common/process_runner.h"
#include "controller_fixture.h"
#include "gui/samba_accounts.h"
#include "service_test_support.h"

namespace {

namespace fs = std::filesystem;
using servicetest::Command;
using servicetest::FileText;
using servicetest::WaitFor;

// Runs the controller's share browsing against a live smbd and its account deletion against real
// Samba tools, all inside temporary trees. The share tests put the box and the server in two
// linked network namespaces; the test enters the box's one before the controller starts, while
// smbd is started in the other. The account tests need no network, only a Samba configuration
// inside the device tree. Both drive the controller by command numbers, then compare popup texts,
// files and the log of programs that were run, which is emptied at each reading.
constexpr const char* kBox = "198.18.0.1";
constexpr const char* kNas = "198.18.0.2";

// Takes a host path, unlike tree_.Write, which takes a device path. The temporary stream is closed
// at the end of the statement, so the text is on file before the next step runs.
void WriteHost(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// SetUpTree() is separate from SetUp() so that derived classes can skip before anything is built.
// TearDown() runs after a skip as well and has to cope with members that were not set.
class SambaFixture : public controllertest::ControllerTest {
 protected:
  void SetUpTree() {
    ControllerTest::SetUp();
    InstallFirmwareAndFastTime();
    // Keeps the old search path for TearDown(), with a fallback because constructing a string from
    // a null pointer is undefined.
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + path_).c_str(), 1);
    // Started after PATH is changed, so programs it runs by name are looked up in the tree's
    // /usr/bin before the host's.
    Started();
  }
  void TearDown() override {
    // The controller goes first, while the tree, the clock and the PATH it was started with are
    // still in place.
    gui_.reset();
    if (!path_.empty()) ::setenv("PATH", path_.c_str(), 1);
    StopFastTime();
    ControllerTest::TearDown();
  }
  // Returns the programs logged since the last call and deletes the log. A bare call therefore
  // discards earlier entries, and with no log the result is empty.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::istringstream in(FileText(tree_.Host("/tmp/firmware-calls.log")));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    return calls;
  }
  // The bracketed answers keep a missing popup or label apart from a label that is there but
  // empty, which the tests expect for a deleted row.
  std::string Label(RMuint32 popupId, const std::string& name) {
    RMuint16 index = 0;
    if (gui_->Navigation()->GetObjectIndex(popupId, &index) != RM_OK) return "(no popup)";
    guiPopupType* p = gui_->Navigation()->PopupAt(index);
    for (RMuint16 s = 0; p && s < p->nbStrings; ++s) {
      if (p->strings[s] && p->strings[s]->name && name == p->strings[s]->name)
        return p->strings[s]->part.text ? p->strings[s]->part.text : "";
    }
    return "(none)";
  }
  // Empty until SetUpTree() has run, which tells TearDown() to leave PATH alone after a skip.
  std::string path_;
};

// ---- shares ---------------------------------------------------------------

class SambaShares : public SambaFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: network namespaces and smbd";
    if (::access("/usr/sbin/smbd", X_OK) != 0 || ::access("/usr/bin/smbclient", X_OK) != 0)
      GTEST_SKIP() << "needs samba and smbclient";
    lab_ = std::make_unique<kv_test::NetnsLab>();
    box_ = lab_->Add("box");
    nas_ = lab_->Add("nas");
    // Both addresses share one /24, so the two sides reach each other without a route.
    ASSERT_TRUE(lab_->ok() && lab_->Link(box_, std::string(kBox) + "/24", nas_, std::string(kNas) + "/24"));
    // From here on the test is on the box's side; the controller and smbclient, started later,
    // reach the server over the link.
    inBox_ = std::make_unique<kv_test::ScopedNetns>(box_);
    ASSERT_TRUE(inBox_->ok());
    SetUpTree();
    StartServer();
  }
  // Takes things down against the order of use: server, helpers, controller, then the namespace is
  // left before the lab that made it goes. The server's folder is last, as smbd keeps its locks
  // and logs there.
  void TearDown() override {
    if (smbd_ > 0) kv::Stop(smbd_, 2000);
    StopHelpers();
    SambaFixture::TearDown();
    inBox_.reset();
    lab_.reset();
    if (!server_.empty()) fs::remove_all(server_);
  }
  // The RPC helpers smbd starts on demand leave its session: each process
  // whose command line names this server's configuration is ended.
  void StopHelpers() {
    if (server_.empty()) return;
    // The folder name is unique to this run, so another smbd on the same machine does not match.
    const std::string mark = "--configfile=" + server_ + "/smb.conf";
    // Up to 50 scans 100 ms apart, about 5 s. The first 25 ask with SIGTERM, the rest force with
    // SIGKILL.
    for (int round = 0; round < 50; ++round) {
      bool any = false;
      for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename();
        // Process folders have purely numeric names; this also keeps std::stol below from
        // throwing.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmd = FileText("/proc/" + pid + "/cmdline");
        for (char& c : cmd) c = c == '\0' ? ' ' : c;
        if (cmd.find(mark) == std::string::npos) continue;
        any = true;
        ::kill(pid_t(std::stol(pid)), round < 25 ? SIGTERM : SIGKILL);
      }
      // Done only after a full scan without a match, since a helper may appear or linger between
      // two scans.
      if (!any) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  void StartServer() {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char dir[] = "/tmp/kv-smbd-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    server_ = dir;
    // The guest (nobody) reads the shares.
    fs::permissions(server_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // "private" is smbd's own secret store; the share called [private] serves the folder
    // "protected" instead.
    for (const char* d : {"private", "lock", "state", "cache", "pid", "ncalrpc", "public/clips", "protected"})
      fs::create_directories(server_ + "/" + d);
    // A real one-second video, so that the fetched copy can be compared with binary content and
    // not just with text.
    const kv::RunResult clip = kv::Run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                        "testsrc=duration=1:size=160x120:rate=10", "-c:v", "mpeg4", "-y",
                                        server_ + "/public/clips/clip.avi"});
    ASSERT_TRUE(clip.status.Ok()) << "ffmpeg: " << clip.status.Describe();
    WriteHost(server_ + "/public/readme.txt", "hello\n");
    const std::string conf = server_ + "/smb.conf";
    // Each state path points into the temporary folder, away from the host's own Samba. Unknown
    // users become the guest "nobody", who may read [public], while [private] refuses guests and
    // so must turn up as protected.
    WriteHost(conf, "[global]\n"
                                   "  server role = standalone server\n"
                                   "  map to guest = Bad User\n"
                                   "  guest account = nobody\n"
                                   "  interfaces = " + std::string(kNas) + "/24\n"
                                   "  bind interfaces only = yes\n"
                                   "  disable netbios = yes\n"
                                   "  smb ports = 445\n"
                                   "  load printers = no\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                                   "  private dir = " + server_ + "/private\n"
                                   "  lock directory = " + server_ + "/lock\n"
                                   "  state directory = " + server_ + "/state\n"
                                   "  cache directory = " + server_ + "/cache\n"
                                   "  pid directory = " + server_ + "/pid\n"
                                   "  ncalrpc dir = " + server_ + "/ncalrpc\n"
                                   "  log file = " + server_ + "/log.%m\n"
                                   "  passdb backend = tdbsam:" + server_ + "/private/passdb.tdb\n"
                                   "[public]\n  path = " + server_ + "/public\n  guest ok = yes\n  read only = yes\n"
                                   "[private]\n  path = " + server_ + "/protected\n  guest ok = no\n");
    // In the foreground smbd does not detach, so the process id kept here is still the one to stop
    // in TearDown().
    smbd_ = kv::Start(lab_->In(nas_, {"/usr/sbin/smbd", "--foreground", "--no-process-group", "--configfile=" + conf}));
    ASSERT_GT(smbd_, 0);
    // Ready once a guest can list its shares.
    kv::RunOptions quiet;
    quiet.stdoutPath = quiet.stderrPath = "/dev/null";
    // A started process is not yet a listening one, so the guest listing is tried again until it
    // succeeds.
    ASSERT_TRUE(WaitFor([&] { return kv::Run({"smbclient", "-N", "-L", kNas}, quiet).status.Ok(); }, 30));
    tree_.Write("/tmp/firmware-answer/samba_hosts", std::string(kNas) + "\n");
  }
  std::unique_ptr<kv_test::NetnsLab> lab_;
  // Declared after lab_, so it is also destroyed before it if TearDown() does not get to reset it.
  std::unique_ptr<kv_test::ScopedNetns> inBox_;
  std::string box_, nas_, server_;
  // Stays -1 until a start succeeds, and TearDown() then has nothing to stop.
  pid_t smbd_ = -1;
};

TEST_F(SambaShares, ReadySharesThenProtectedOnesWhoseChoiceFillsThePasswordPopup) {
  RMkelvaroGuiNavigation& nav = *gui_->Navigation();
  // Drops what the start logged, so the next reading holds this command's scripts alone.
  Calls();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Command(*gui_, 804, 0), RM_OK);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"/upgrade/samba_do_scan.sh", "/upgrade/samba_make_ready_list.sh"}));
  // The guest share, fetched where the device mounts it.
  const std::string mounted = "/SAMBA/" + std::string(kNas) + "_public";
  // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both videos' bytes on a failure.
  EXPECT_TRUE(FileText(tree_.Host(mounted + "/clips/clip.avi")) == FileText(server_ + "/public/clips/clip.avi"));
  EXPECT_EQ(FileText(tree_.Host(mounted + "/readme.txt")), "hello\n");
  EXPECT_FALSE(fs::exists(tree_.Host("/SAMBA/" + std::string(kNas) + "_private")));
  // `next_avail` is the number of filled entries: the guest share is listed and the protected one
  // is not.
  ASSERT_EQ(nav.GenList().next_avail, 1) << out;
  EXPECT_STREQ(nav.GenList().names[0], (std::string(kNas) + "_public").c_str());
  EXPECT_EQ(nav.m_currentObject, nav.FixedPopup(FIXED_GEN_LIST_POPUP));
  // Leaving the ready list shows the protected shares.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Command(*gui_, 943, 0), RM_OK);
  out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(nav.GenList().next_avail, 1) << out;
  // Protected entries have the form "//server/share", unlike the ready list's "server_share".
  EXPECT_STREQ(nav.GenList().names[0], ("//" + std::string(kNas) + "/private").c_str());
  // Choosing it fills the password popup's server and share.
  testing::internal::CaptureStdout();
  // The text "0" picks the first row; its entry is then split into the two labels checked below.
  EXPECT_EQ(Command(*gui_, 937, 0, "0"), RM_OK);
  out = testing::internal::GetCapturedStdout();
  const RMuint32 password = nav.FixedPopup(FIXED_SAMBA_PASSWORD_POPUP);
  EXPECT_EQ(nav.m_currentObject, password) << out;
  EXPECT_EQ(Label(password, "ServerNameField"), kNas);
  EXPECT_EQ(Label(password, "ShareNameField"), "private") << out;
}

// ---- accounts -------------------------------------------------------------

class SambaAccounts : public SambaFixture {
 protected:
  // Needs no root: there is no namespace and no running server here.
  void SetUp() override {
    if (::access("/usr/bin/smbpasswd", X_OK) != 0 || ::access("/usr/bin/pdbedit", X_OK) != 0)
      GTEST_SKIP() << "needs samba's smbpasswd and pdbedit";
    SetUpTree();
    const std::string etc = tree_.Host("/etc/samba");
    for (const char* d : {"private", "lock", "state", "cache", "pid", "ncalrpc"}) fs::create_directories(etc + "/" + d);
    // The accounts are kept in a text file with one line each, which lets a later test put lines
    // of its own in front. The share server uses a tdb database instead.
    tree_.Write("/etc/samba/smb.conf", "[global]\n"
                                       "  passdb backend = smbpasswd:" + etc + "/private/smbpasswd\n"
                                       "  private dir = " + etc + "/private\n"
                                       "  lock directory = " + etc + "/lock\n"
                                       "  state directory = " + etc + "/state\n"
                                       "  cache directory = " + etc + "/cache\n"
                                       "  pid directory = " + etc + "/pid\n"
                                       "  ncalrpc dir = " + etc + "/ncalrpc\n"
                                       "  log file = " + etc + "/log\n");
    // Twice, because smbpasswd -s reads the new password and its repetition from standard input.
    tree_.Write("/tmp/pw", "secret\nsecret\n");
    // Accounts of users every Debian system has.
    for (const char* user : {"daemon", "bin", "sys", "sync", "games", "man", "lp", "mail"}) {
      kv::RunOptions o;
      o.stdinPath = "/tmp/pw";
      o.stdoutPath = "/dev/null";
      // -c selects the tree's configuration, so the host's own accounts are not touched.
      const kv::RunResult r = kv::Run({"smbpasswd", "-c", etc + "/smb.conf", "-a", "-s", user}, o);
      ASSERT_TRUE(r.status.Ok()) << user << ": " << r.status.Describe();
    }
    // Forgets the calls made during setup; later readings must show the deletion's programs only.
    Calls();
  }
  // Asks pdbedit, not the controller, what accounts exist. A listed line starts with the name and
  // a colon, so the part before the first colon is kept. The output path is a device path, read
  // back through tree_.Host.
  std::vector<std::string> Accounts() {
    kv::RunOptions o;
    o.stdoutPath = "/tmp/pdbedit.out";
    o.stderrPath = "/dev/null";
    kv::Run({"pdbedit", "-s", tree_.Host("/etc/samba/smb.conf"), "-L"}, o);
    std::vector<std::string> names;
    std::istringstream in(FileText(tree_.Host("/tmp/pdbedit.out")));
    for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find(':')));
    return names;
  }
  RMuint32 Popup() { return gui_->Navigation()->FixedPopup(FIXED_SAMBA_USERID_POPUP); }
  // Rows count from 1 here but from 0 in Delete(): Delete(1) acts on the account that Row(2)
  // shows.
  std::string Row(int k) { return Label(Popup(), "UserId" + std::to_string(k)); }
  RMstatus Delete(int row, std::string* out) {
    testing::internal::CaptureStdout();
    const RMstatus r = gui_->Navigation()->HandleSambaServerDel(row);
    *out = testing::internal::GetCapturedStdout();
    return r;
  }
};

TEST_F(SambaAccounts, EightAccountsFillSixRowsAndARowsAccountIsDeleted) {
  ASSERT_EQ(Accounts().size(), 8u);
  testing::internal::CaptureStdout();
  // Fills the popup from the account file. Eight accounts meet six rows, so lp and mail are not
  // shown.
  EXPECT_EQ(Command(*gui_, 807, Popup()), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_->Navigation()->m_currentObject, Popup());
  const char* expected[] = {"daemon", "bin", "sys", "sync", "games", "man"};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), expected[k - 1]) << k;
  // Gives the home folder some content, so the deletion has to remove more than an empty
  // directory.
  tree_.Write("/home/bin/notes.txt", "mine");
  std::string out;
  EXPECT_EQ(Delete(1, &out), RM_OK) << out;
  // The order matters to the check: the Samba account, then the system user, then the server
  // restart.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"/opt/bin/smbpasswd '-x' 'bin'", "deluser 'bin'",
                                               "/upgrade/samba_restart.sh"}));
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"daemon", "sys", "sync", "games", "man", "lp", "mail"}));
  EXPECT_FALSE(fs::exists(tree_.Host("/home/bin")));
  // The row is blanked and its text is gone, which is why the same deletion again finds nothing to
  // do.
  EXPECT_EQ(Row(2), "");
  // An empty row does nothing.
  EXPECT_EQ(Delete(1, &out), RM_OK);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SambaAccounts, HostileLinesAndRowsRunNothing) {
  const std::string file = FileText(tree_.Host("/etc/samba/private/smbpasswd"));
  // The extra lines come first, so any of them taken as an account would push a real name out of
  // the six rows.
  tree_.Write("/etc/samba/private/smbpasswd", std::string(300, 'e') + ":1:\n-x:1:\n..:1:\na/b:1:\n" + file);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Command(*gui_, 807, Popup()), RM_OK);
  testing::internal::GetCapturedStdout();
  const char* expected[] = {"daemon", "bin", "sys", "sync", "games", "man"};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), expected[k - 1]) << k;
  // Rows whose text is no plain name (a description or a later change may
  // put any text there) run no program and stay.
  std::string out;
  for (const char* bad : {"-x", "..", ".", "a/b", "a b", "x;y"}) {
    // String 3 is the label that Row(3) reads and Delete(2) acts on.
    gui_->Navigation()->p_SetPopupStringAt(Popup(), 3, bad);
    EXPECT_EQ(Delete(2, &out), RM_ERROR) << bad;
    EXPECT_NE(out.find(std::string("HandleSambaServerDel(bad name=") + bad + ")\n"), std::string::npos) << out;
    EXPECT_EQ(Row(3), bad);
  }
  // A name shown cut, or no account at all, is not deleted.
  gui_->Navigation()->p_SetPopupStringAt(Popup(), 3, "nobodyhere");
  EXPECT_EQ(Delete(2, &out), RM_ERROR) << out;
  EXPECT_TRUE(Calls().empty());
  // A planted link for the home folder is removed, never followed.
  fs::create_directories(tree_.Host("/victim"));
  tree_.Write("/victim/precious", "keep");
  fs::create_directories(tree_.Host("/home"));
  // If the deletion followed this link, it would empty /victim instead of removing /home/sys.
  fs::create_directory_symlink(tree_.Host("/victim"), tree_.Host("/home/sys"));
  EXPECT_EQ(Delete(2, &out), RM_ERROR) << out;  // row 3 still holds "nobodyhere"
  gui_->Navigation()->p_SetPopupStringAt(Popup(), 3, "sys");
  EXPECT_EQ(Delete(2, &out), RM_OK) << out;
  EXPECT_EQ(FileText(tree_.Host("/victim/precious")), "keep");
  // symlink_status examines the link itself; a plain exists() would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_.Host("/home/sys"))));
  // The log was emptied before the refused attempt above, so this also shows that the attempt ran
  // nothing.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"/opt/bin/smbpasswd '-x' 'sys'", "deluser 'sys'",
                                               "/upgrade/samba_restart.sh"}));
}

}  // namespace
