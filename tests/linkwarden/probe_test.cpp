// The real probes, the trigger file and the child functions over the
// process runner, against the firmware stand-ins in a temporary tree.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/process_runner.h"
#include "linkwarden/child_process.h"
#include "linkwarden/command_line.h"
#include "linkwarden/interface_probe.h"
#include "linkwarden/messages.h"
#include "linkwarden/trigger_file.h"
#include "test_support.h"

namespace {

using kvtest::ReadFile;

// Each test gets its own device tree, filled by the firmware's install script, and the probes find
// it through DEVICE_ROOT. Member order matters: root_ is built before env_, which needs its path,
// and is destroyed after it.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A lambda without captures converts to a plain function pointer, so texts_ travels through
    // the user argument. The sink appends, which is why a test that compares exact texts after
    // earlier calls clears texts_ first.
    set_message_sink([](void* u, const char* t) { *static_cast<std::string*>(u) += t; }, &texts_);
    kv::RunResult r = kv::Run({"sh", KV_SOURCE_DIR "/firmware/linkwarden/install.sh", root_.path()});
    ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  }
  // The sink still points at texts_, which dies with the fixture, so it is unset here while the
  // string exists.
  void TearDown() override { set_message_sink(nullptr, nullptr); }

  void Control(const std::string& name, const std::string& lines) {
    kvtest::WriteFile(root_ / ("standin/" + name + ".ctl"), lines);
  }
  std::string Log(const std::string& name) { return ReadFile(root_ / ("standin/" + name + ".log")); }

  kvtest::TempDir root_{"kv-lwprobe"};
  kvtest::ScopedEnv env_{"DEVICE_ROOT", root_.path()};
  // Scales the nominal waits: a 5 s grace takes 0.25 s.
  kvtest::ScopedEnv scale_{"SIM_TIME_SCALE", std::string("0.05")};
  std::string texts_;
};

TEST(InterfaceNameTest, OnlyNamesThatAreOneSafeArgumentPass) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"eth0", true},           {"wlan0", true},       {"veth-a_1.2", true},
      {"eth0:1", true},         {"123456789012345", true},
      {"1234567890123456", false},  // would not fit the record
      {"", false},              {".", false},          {"..", false},
      {"../x", false},          {"a/b", false},        {"/", false},
      {"a b", false},           {"a\tb", false},       {"a\nb", false},
      {"-dhcp", false},         {"-x", false},         {"--", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_interface_name(c.name), c.valid) << "\"" << c.name << "\"";
  }
  // The last dhcp_requested line passes a count of 2 over an array that does hold "-dhcp" at index
  // 2, so the count must be checked before that element is read. The flag counts only there and
  // only in full; further arguments do not matter.
  EXPECT_FALSE(valid_interface_name(nullptr));
  const char* dhcp[] = {"linkwarden", "eth0", "-dhcp"};
  const char* dhcpExtra[] = {"linkwarden", "eth0", "-dhcp", "more"};
  const char* other[] = {"linkwarden", "eth0", "-dhcpx"};
  const char* third[] = {"linkwarden", "eth0", "x", "-dhcp"};
  EXPECT_TRUE(dhcp_requested(3, dhcp));
  EXPECT_TRUE(dhcp_requested(4, dhcpExtra));
  EXPECT_FALSE(dhcp_requested(3, other));
  EXPECT_FALSE(dhcp_requested(4, third));
  EXPECT_FALSE(dhcp_requested(2, dhcp));
}

TEST(InterfaceProbeTest, AddressBytesPrintUnsigned) {
  struct Case {
    unsigned char bytes[4];
    const char* text;
  } cases[] = {
      {{198, 18, 0, 120}, "198.18.0.120"},
      {{255, 255, 255, 255}, "255.255.255.255"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{128, 200, 1, 254}, "128.200.1.254"},
  };
  for (const auto& c : cases) {
    char out[16];
    format_ipv4(c.bytes, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(ProbeTest, LoopbackIsUpWithItsAddressAndAnUnknownInterfaceIsNot) {
  EXPECT_EQ(link_status("lo"), 1);
  EXPECT_EQ(link_status("kvnosuch0"), -1);
  char ip[16] = "x";
  ASSERT_TRUE(get_ip("lo", ip, sizeof ip));
  EXPECT_STREQ(ip, "127.0.0.1");
  EXPECT_EQ(texts_, "result IP=127.0.0.1\n");
  EXPECT_FALSE(get_ip("kvnosuch0", ip, sizeof ip));
  EXPECT_STREQ(ip, "");
}

TEST_F(ProbeTest, WirelessMeansTheTreeHasTheWirelessFolder) {
  // The name alone does not decide: wlan0 is wired until its folder exists, and that folder says
  // nothing about eth0.
  EXPECT_FALSE(is_wireless("wlan0"));
  std::filesystem::create_directories(root_ / "sys/class/net/wlan0/wireless");
  EXPECT_TRUE(is_wireless("wlan0"));
  EXPECT_FALSE(is_wireless("eth0"));
}

TEST_F(ProbeTest, TriggerIsCreatedNeverTruncatedNeverThroughALink) {
  const std::string trigger = root_ / "tmp/upnp_trigger";
  // The mode check below depends on the umask, so it is set here instead of being inherited from
  // whoever runs the tests.
  const mode_t old = umask(022);
  create_trigger_file();
  struct stat st;
  // lstat does not follow links, so a link at this path would fail the regular file check.
  ASSERT_EQ(lstat(trigger.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  // An existing file keeps what it holds.
  kvtest::WriteFile(trigger, "kept");
  create_trigger_file();
  EXPECT_EQ(ReadFile(trigger), "kept");
  // A planted link is not followed: its target is not created.
  unlink(trigger.c_str());
  // The target does not exist yet, so an open that followed the link would create it and be caught
  // by the Exists check.
  const std::string target = root_ / "elsewhere";
  ASSERT_EQ(symlink(target.c_str(), trigger.c_str()), 0);
  texts_.clear();
  create_trigger_file();
  EXPECT_FALSE(kvtest::Exists(target));
  // ELOOP is what open reports for a final link under O_NOFOLLOW. The text names the device path,
  // without the temporary root.
  EXPECT_EQ(texts_, "create trigger file /tmp/upnp_trigger failed, errno " + std::to_string(ELOOP) + "\n");
  umask(old);
}

TEST_F(ProbeTest, RunProgramPassesDevicePathAndArgumentsAndReportsItsPid) {
  const char* args[] = {"eth0", "0.0.0.0"};
  pid_t pid = run_program("/sbin/ifconfig", args, 2);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(texts_, "run program called for /sbin/ifconfig\nrun program pid is " +
                        std::to_string(pid) + "\n");
  // check_child collects the exit status as soon as the child has ended, so polling it also reaps.
  // The log is complete by then, which makes the exact comparison possible.
  ASSERT_TRUE(kvtest::WaitFor([&] { return !check_child(pid).running; }, std::chrono::seconds(10)));
  EXPECT_EQ(Log("ifconfig"), "start [eth0] [0.0.0.0]\nexit 0\n");
  // Reaped: the pid is no longer a child of ours.
  EXPECT_FALSE(kv::IsOwnChild(pid));
}

TEST_F(ProbeTest, MissingProgramStillGivesAPidThatEndsWith127) {
  const char* args[] = {"eth0"};
  pid_t pid = run_program("/upgrade/no_such_script.sh", args, 1);
  // A pid comes back although the program is missing, so the caller learns of the failure only
  // from the exit status, 127 as in a shell.
  ASSERT_GT(pid, 0);
  ChildCheck c{true, false, 0};
  // A status can be collected only once, so each poll stores its result in c and the last one is
  // kept for the checks below.
  ASSERT_TRUE(kvtest::WaitFor([&] { return !(c = check_child(pid)).running; }, std::chrono::seconds(10)));
  EXPECT_TRUE(c.exited);
  EXPECT_EQ(c.exit_code, 127);
  // A second look finds no child, never another process.
  ChildCheck again = check_child(pid);
  EXPECT_FALSE(again.running);
  EXPECT_FALSE(again.exited);
}

TEST_F(ProbeTest, TerminateStopsTheGroupAndKillsAScriptThatIgnoresTerm) {
  struct Case {
    const char* control;
    const char* log;
  } cases[] = {
      {"sleep=30\n", "start [eth0]\nterm\n"},
      {"sleep=30\nignore_term=1\n", "start [eth0]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    Control("samba_do_scan.sh", c.control);
    // Without this the second case would find the "start" of the first case's log and send TERM
    // before its own script runs.
    std::filesystem::remove(root_ / "standin/samba_do_scan.sh.log");
    const char* args[] = {"eth0"};
    pid_t pid = run_program("/upgrade/samba_do_scan.sh", args, 1);
    ASSERT_GT(pid, 0);
    // The script must have started before it is terminated; a TERM sent earlier could end it with
    // an empty log.
    ASSERT_TRUE(kvtest::WaitFor([&] { return Log("samba_do_scan.sh").find("start") == 0; },
                                std::chrono::seconds(10)));
    texts_.clear();
    const auto start = std::chrono::steady_clock::now();
    // The 3 s limit is far above the scaled grace of 0.25 s but below the unscaled 5 s, so a grace
    // that ignores the scale fails.
    EXPECT_EQ(terminate_process(pid), 0);
    // Nominal 5 s grace at scale 0.05.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(texts_, "call to terminate pid " + std::to_string(pid) +
                          "\nkill result 0\nwaiting for death of process...\n");
    EXPECT_FALSE(kv::IsOwnChild(pid));
    EXPECT_EQ(Log("samba_do_scan.sh"), c.log);
    // The script's sleep went with its group.
    bool gone = kvtest::WaitFor([&] { return kvtest::LiveInGroup(pid) == 0; }, std::chrono::seconds(5));
    EXPECT_TRUE(gone);
  }
}

// A child that outlives its leader (here one that ignores TERM; the same
// as one forked just after the TERM went out) goes with the group.
TEST_F(ProbeTest, TerminateEndsWhatOutlivesTheLeaderInItsGroup) {
  // The leader exits with 143 on TERM, since a trapped signal interrupts wait. The background
  // shell ignores TERM, and an ignored signal stays ignored through exec, so its sleep outlives
  // the leader.
  kvtest::WriteFile(root_ / "upgrade/leftover.sh",
                    "#!/bin/sh\ntrap 'exit 143' TERM\nsh -c 'trap \"\" TERM; exec sleep 30' &\n"
                    "echo started >\"$DEVICE_ROOT/standin/leftover.log\"\nwait\n");
  std::filesystem::permissions(root_ / "upgrade/leftover.sh", std::filesystem::perms::owner_all);
  pid_t pid = run_program("/upgrade/leftover.sh", nullptr, 0);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(kvtest::WaitFor([&] { return Log("leftover") == "started\n"; }, std::chrono::seconds(10)));
  // Two processes: the leader, and the background shell that exec has turned into sleep.
  ASSERT_TRUE(kvtest::WaitFor([&] { return kvtest::LiveInGroup(pid) == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(terminate_process(pid), 0);
  EXPECT_TRUE(kvtest::WaitFor([&] { return kvtest::LiveInGroup(pid) == 0; }, std::chrono::seconds(5)));
}

TEST_F(ProbeTest, TerminateRefusesPidsThatAreNotRecordedChildren) {
  // To kill, 0 means the caller's own group and -1 every process it may signal, so these values
  // must be refused before any signal goes out. The missing "waiting for death" text shows that
  // the function returns at once.
  for (pid_t pid : {pid_t(-1), pid_t(0), pid_t(1), getpid()}) {
    texts_.clear();
    EXPECT_EQ(terminate_process(pid), -1);
    EXPECT_EQ(texts_, "call to terminate pid " + std::to_string(pid) + "\nkill result -1\n");
  }
}

}  // namespace
