// The download slots with the agent on its UDP port, in a network namespace
// of their own: seven torrents, hostile names, shared folders, a killed
// client, malformed and foreign datagrams, unsure pids, discover replies.
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <set>
#include <thread>

#include "sim/sim_core.h"
#include "torrent_fixture.h"

namespace {

namespace fs = std::filesystem;
using servicetest::Command;
using servicetest::WaitFor;
using torrenttest::Slot;
using torrenttest::kBox;
using torrenttest::kLan;
using TorrentSlots = torrenttest::TorrentLab;

TEST_F(TorrentSlots, SixClientsRunTheSeventhStartsWhenOneFinishes) {
  EXPECT_STREQ(BT_sys_conf.torrent_folder, "/BT/torrent/");
  EXPECT_STREQ(BT_sys_conf.download_folder, "/BT/download/");
  Torrents({"a0.torrent", "a1.torrent", "a2.torrent", "a3.torrent", "a4.torrent", "a5.torrent", "a6.torrent"});
  ASSERT_EQ(Command(*gui_, 904, BtPopup()), RM_OK);
  EXPECT_EQ(gui_->btDownloadMode, 1);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  EXPECT_EQ(BT_sys_conf.current_torrent, 6u);
  for (int i = 0; i < 6; ++i) {
    const BT_slot_t s = Slot(i);
    EXPECT_EQ(s.state, BT_SLOT_RUNNING) << i;
    EXPECT_EQ(std::string(s.name), "a" + std::to_string(i) + ".torrent");
    EXPECT_EQ(s.listen_port, 6881u + unsigned(i));
    EXPECT_TRUE(kv::IsOwnChild(s.pid)) << i;
    EXPECT_EQ(ClientCalls("'--listen-port=" + std::to_string(6881 + i) + "' '-T' '/BT/torrent/a" + std::to_string(i) +
                          ".torrent'"),
              1u);
  }
  // No "-D": the runner keeps the client as its own child.
  EXPECT_EQ(ClientCalls("'-D'"), 0u);
  EXPECT_EQ(ClientCalls("a6.torrent"), 0u);
  const pid_t first = Slot(0).pid;
  Status(first, 500, 1000, 100, BT_STATUS_DOWNLOADING);
  ASSERT_TRUE(WaitFor([&] { return Row(0, 1) == "50%"; })) << log_->Text();
  EXPECT_EQ(Row(0, 0), "a0.torrent");
  EXPECT_EQ(Row(0, 2), "1K");
  EXPECT_EQ(Row(0, 3), "100B");
  EXPECT_EQ(Row(0, 4), "3");
  EXPECT_EQ(Row(0, 5), "5s");
  // Finished: renamed ".ok", its client stopped, the waiting one started.
  Status(first, 1000, 1000, 0, BT_STATUS_SEEDING);
  ASSERT_TRUE(WaitFor([&] { return std::string(Slot(0).name) == "a6.torrent" && Slot(0).state == BT_SLOT_RUNNING; }))
      << log_->Text();
  EXPECT_TRUE(Exists("/BT/torrent/a0.torrent.ok"));
  EXPECT_FALSE(kv::IsOwnChild(first));
  EXPECT_EQ(Slot(0).listen_port, 6881u);
  EXPECT_EQ(Row(0, 0), "");
  // Leaving the page stops every client.
  std::vector<pid_t> pids;
  for (int i = 0; i < 6; ++i) pids.push_back(Slot(i).pid);
  ASSERT_EQ(Command(*gui_, 905, gui_->Navigation()->FixedPage(FIXED_SETUP_PAGE)), RM_OK);
  EXPECT_EQ(BT_sys_conf.current_torrent, 0u);
  for (pid_t p : pids) EXPECT_FALSE(kv::IsOwnChild(p)) << p;
}

// A finished client that takes its grace to end keeps its slot (and port)
// meanwhile: a start from the main thread takes the next one.
TEST_F(TorrentSlots, AStoppingClientKeepsItsSlotUntilItHasEnded) {
  tree_.Write("/fake/aria2c", "#!/bin/sh\ntrap '' INT TERM\nwhile :; do sleep 1; done\n");
  fs::permissions(tree_.Host("/fake/aria2c"), fs::perms::owner_all);
  Torrents({"slow.torrent"});
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  const pid_t first = Slot(0).pid;
  ASSERT_TRUE(kv::IsOwnChild(first));
  Status(first, 1000, 1000, 0, BT_STATUS_SEEDING);
  ASSERT_TRUE(WaitFor([&] { return Exists("/BT/torrent/slow.torrent.ok"); })) << log_->Text();
  ASSERT_TRUE(WaitFor([&] { return Slot(0).state == BT_SLOT_STOPPING; })) << log_->Text();
  Torrents({"next.torrent"});
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  ASSERT_TRUE(kv::IsOwnChild(first)) << "the client ended before the second start";
  EXPECT_EQ(ClientCalls("'--listen-port=6881' '-T' '/BT/torrent/next.torrent'"), 0u);
  EXPECT_EQ(ClientCalls("'--listen-port=6882' '-T' '/BT/torrent/next.torrent'"), 1u);
  EXPECT_EQ(Slot(1).state, BT_SLOT_RUNNING);
  EXPECT_EQ(BT_sys_conf.current_torrent, 2u);
  // Once it has ended its slot is free; the count holds the other one.
  ASSERT_TRUE(WaitFor([&] { return Slot(0).state == BT_SLOT_FREE; }, 30)) << log_->Text();
  EXPECT_FALSE(kv::IsOwnChild(first));
  EXPECT_EQ(BT_sys_conf.current_torrent, 1u);
  // Leaving the page stops the other one and frees everything.
  ASSERT_EQ(Command(*gui_, 905, gui_->Navigation()->FixedPage(FIXED_SETUP_PAGE)), RM_OK);
  EXPECT_EQ(Slot(1).state, BT_SLOT_FREE);
  EXPECT_EQ(BT_sys_conf.current_torrent, 0u);
}

// A start press while the agent's refill is running waits for it: when the
// press returns, the new torrents run, one client each, in slots 0 and 1.
TEST_F(TorrentSlots, AStartPressDuringTheAgentsRefillReturnsWithTheSlotsFilled) {
  Torrents({"a0.torrent"});
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  const pid_t first = Slot(0).pid;
  ASSERT_TRUE(kv::IsOwnChild(first));
  // The refill's list run is held until it is let go.
  const std::string held = tree_.Host("/tmp/list-held"), go = tree_.Host("/tmp/list-go");
  const std::string hook = "#!/bin/sh\n[ -e '" + held + "' ] && exit 0\n: >'" + held + "'\nn=0\n" +
                           "while [ ! -e '" + go + "' ] && [ $n -lt 2000 ]; do sleep 0.01; n=$((n+1)); done\n";
  tree_.Write("/tmp/firmware-hook/get_torrent_list.sh", hook);
  fs::permissions(tree_.Host("/tmp/firmware-hook/get_torrent_list.sh"), fs::perms::owner_all);
  Status(first, 1000, 1000, 0, BT_STATUS_SEEDING);
  ASSERT_TRUE(WaitFor([&] { return Exists("/tmp/list-held"); })) << log_->Text();
  Torrents({"b0.torrent", "b1.torrent"});
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tree_.Write("/tmp/list-go", "");
  });
  const RMstatus pressed = Command(*gui_, 906, 0);
  const std::size_t b0 = ClientCalls("'--listen-port=6881' '-T' '/BT/torrent/b0.torrent'");
  const std::size_t b1 = ClientCalls("'--listen-port=6882' '-T' '/BT/torrent/b1.torrent'");
  release.join();
  ASSERT_EQ(pressed, RM_OK);
  EXPECT_EQ(b0, 1u) << log_->Text();
  EXPECT_EQ(b1, 1u);
  EXPECT_TRUE(Exists("/BT/torrent/a0.torrent.ok"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::string(Slot(i).name), "b" + std::to_string(i) + ".torrent");
    EXPECT_EQ(Slot(i).state, BT_SLOT_RUNNING) << i;
  }
  EXPECT_EQ(BT_sys_conf.current_torrent, 2u);
  EXPECT_EQ(ClientCalls("/opt/bin/aria2c"), 3u);
}

TEST_F(TorrentSlots, HostileNamesAndSharedFoldersNeverLoseData) {
  Torrents({"My Movie.torrent", ".hidden", "long_prefix_name_A.torrent", "long_prefix_name_B.torrent"});
  tree_.Write("/BT/keep", "kept");
  tree_.Write("/tmp/firmware-answer/torrent_list",
              "My Movie.torrent\n..\n.hidden\nlong_prefix_name_A.torrent\nlong_prefix_name_B.torrent\n");
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  EXPECT_TRUE(Exists("/BT/torrent/My Movie.torrent.badname"));
  EXPECT_TRUE(Exists("/BT/torrent/.hidden.badname"));
  EXPECT_TRUE(log_->Has("BT_start_torrent(bad file name=..)\n"));
  EXPECT_TRUE(Exists("/BT/keep") && Exists("/BT/download") && Exists("/BT/torrent"));
  // The two names share a 16-character prefix: the second waits.
  EXPECT_EQ(ClientCalls("long_prefix_name_A"), 1u);
  EXPECT_EQ(ClientCalls("long_prefix_name_B"), 0u);
  EXPECT_EQ(BT_sys_conf.current_torrent, 1u);
  tree_.Write("/BT/download/long_prefix_name/part.bin", "data of A");
  // Stopped by the user: ".cancel", its data stays.
  ASSERT_EQ(Command(*gui_, 903, 0, "0"), RM_OK);
  EXPECT_TRUE(Exists("/BT/torrent/long_prefix_name_A.torrent.cancel"));
  // B now starts, but its pid is not found: ".bad", and the folder it did
  // not make keeps A's data.
  tree_.Write("/tmp/firmware-fail/get_bt_pid.sh", "1\n");
  tree_.Write("/tmp/firmware-answer/torrent_list", "long_prefix_name_B.torrent\nfresh.torrent\n");
  Torrents({"fresh.torrent"});
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  EXPECT_TRUE(Exists("/BT/torrent/long_prefix_name_B.torrent.bad"));
  EXPECT_EQ(servicetest::FileText(tree_.Host("/BT/download/long_prefix_name/part.bin")), "data of A");
  // A folder the failed start made goes.
  EXPECT_TRUE(Exists("/BT/torrent/fresh.torrent.bad"));
  EXPECT_FALSE(Exists("/BT/download/fresh.torrent"));
  EXPECT_EQ(BT_sys_conf.current_torrent, 0u);
  // Each name was tried once: the list is not read again and again.
  EXPECT_EQ(log_->Count("BT_auto_start_all() new long_prefix_name_B.torrent"), 1u);
}

// List lines that lead out of the torrent folder are refused without a
// rename, from the list and from a direct call; a plain bad name is marked.
TEST_F(TorrentSlots, ListLinesOutOfTheTorrentFolderRenameNothing) {
  struct Hostile {
    const char* line;
    const char* reaches;  // the file folder + line names
  };
  const Hostile kHostile[] = {
      {"../../etc/victim", "/etc/victim"},
      {"a/../../x", "/BT/x"},
      {"/abs", "/BT/torrent/abs"},
      {"..", "/BT"},
      {"sub/inner", "/BT/torrent/sub/inner"},
  };
  std::string list = "My Movie.torrent\n";
  for (const Hostile& h : kHostile) {
    if (std::string(h.reaches) != "/BT") tree_.Write(h.reaches, "victim");
    list += std::string(h.line) + "\n";
  }
  // A line with a NUL names no file: the name before it is not started.
  Torrents({"My Movie.torrent", "cut.torrent"});
  list += std::string("cut.torrent\0/../../etc/victim\n", 30);
  tree_.Write("/tmp/firmware-answer/torrent_list", list);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  for (const Hostile& h : kHostile) {
    EXPECT_TRUE(log_->Has("BT_start_torrent(bad file name=" + std::string(h.line) + ")\n")) << h.line;
    EXPECT_EQ(change_file_name(BT_sys_conf.torrent_folder, h.line, ".bad"), -1) << h.line;
    EXPECT_TRUE(Exists(h.reaches)) << h.line;
  }
  EXPECT_EQ(ClientCalls("cut.torrent"), 0u);
  EXPECT_EQ(BT_sys_conf.current_torrent, 0u);
  std::set<std::string> marked;
  for (const auto& e : fs::recursive_directory_iterator(tree_.Host("/"))) {
    const std::string path = e.path().string();
    if (path.find(".bad") != std::string::npos) marked.insert(path.substr(tree_.Host("").size()));
  }
  EXPECT_EQ(marked, std::set<std::string>{"/BT/torrent/My Movie.torrent.badname"});
}

TEST_F(TorrentSlots, AClientKilledIsFoundDeadOnThe32ndDatagramAndItsSlotRefilled) {
  Torrents({"solo.torrent"});
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  const pid_t pid = Slot(0).pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Unreaped, it stays in /proc: only a wait on it tells it ended.
  ASSERT_TRUE(WaitFor([&] {
    const std::string stat = servicetest::FileText("/proc/" + std::to_string(pid) + "/stat");
    return stat.find(") Z ") != std::string::npos;
  }));
  Send({"raw", "01", "31"});
  ASSERT_TRUE(WaitFor([&] { return log_->Count("read(1)\n") == 31; })) << log_->Text();
  EXPECT_EQ(Slot(0).pid, pid);
  Send({"raw", "01"});
  ASSERT_TRUE(WaitFor([&] { return Slot(0).state == BT_SLOT_RUNNING && Slot(0).pid != pid; })) << log_->Text();
  EXPECT_TRUE(log_->Has("bt_timer() " + std::to_string(pid) + " is dead\n"));
  EXPECT_EQ(std::string(Slot(0).name), "solo.torrent");
}

TEST_F(TorrentSlots, MalformedAndForeignDatagramsChangeNothing) {
  Torrents({"one.torrent"});
  ASSERT_EQ(Command(*gui_, 904, BtPopup()), RM_OK);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  const pid_t pid = Slot(0).pid;
  Status(pid, 50, 100, 10, BT_STATUS_DOWNLOADING);
  ASSERT_TRUE(WaitFor([&] { return Row(0, 1) == "50%"; })) << log_->Text();
  // 8 + 31 bytes, an empty status, 0 bytes, 1025 bytes, an unknown
  // command, a discover of no address, and a status from the LAN.
  Send({"raw", "0100005010000000" + std::string(62, '0')});  // 8 + 31
  Send({"raw", "0100005000000000"});
  Send({"raw", ""});
  Send({"size", "1025"});
  Send({"raw", "7856341200000000"});
  Send({"raw", "0a00005003000000414243"});
  Send({"status", std::to_string(pid), "9", "90", "100", "10", "2"}, true);
  // Later good news arrives: the agent took everything before it.
  Status(pid, 75, 100, 10, BT_STATUS_DOWNLOADING);
  ASSERT_TRUE(WaitFor([&] { return Row(0, 1) == "75%"; })) << log_->Text();
  const std::string out = log_->Text();
  EXPECT_EQ(log_->Count("agent_parse_commands(): protocol error\n"), 4u) << out;
  EXPECT_EQ(log_->Count("agent_parse_commands()---unknown\n"), 1u) << out;
  EXPECT_TRUE(log_->Has("bt_agent(): status from 198.18.0.2 dropped\n")) << out;
  EXPECT_EQ(log_->Count("BAD_PACK pass\n"), 6u) << out;
  EXPECT_EQ(Row(0, 4), "3");
  EXPECT_EQ(Slot(0).pid, pid);
}

TEST_F(TorrentSlots, PidsNoSlotHoldsAreSignalledOnlyWhenTheyAreOurs) {
  // A process that is not kelvaro's child.
  const kv::RunResult foreign =
      kv::Run({"sh", "-c", "sleep 300 >/dev/null 2>&1 & echo $!"}, [] {
        kv::RunOptions o;
        o.captureFirstLine = true;
        return o;
      }());
  const pid_t other = pid_t(std::stol(foreign.firstLine));
  ASSERT_GT(other, 1);
  for (pid_t p : {pid_t(0), pid_t(1), ::getpid(), other}) {
    Status(p, 1, 2, 1, BT_STATUS_DOWNLOADING, 1, 30);
    ASSERT_TRUE(WaitFor([&] { return log_->Count("deal_unsure_pid(" + std::to_string(p) + ") hit") >= 30; }))
        << log_->Text();
    EXPECT_TRUE(log_->Has("deal_unsure_pid(" + std::to_string(p) + ") hit 21,kill it\n")) << p;
    EXPECT_TRUE(log_->Has("kill_pid(pid=" + std::to_string(p) + ") refused\n")) << p;
  }
  EXPECT_EQ(::kill(other, 0), 0) << "the foreign process was killed";
  ::kill(other, SIGKILL);
  EXPECT_FALSE(log_->Has("kill_pid(pid=" + std::to_string(other) + ")\n"));
}

// The agent's start line is part of the start's output, whatever the new
// thread's timing: nothing it prints lands between a later caller's lines.
TEST_F(TorrentSlots, TheAgentSaysItsStartWithinTheStart) {
  EXPECT_NE(startOutput_.find("BT manager BT_agent() start\n"), std::string::npos) << startOutput_;
}

TEST_F(TorrentSlots, DiscoverIsAnsweredOnlyToItsSender) {
  auto ask = [&](const std::string& address) {
    const std::vector<std::string> argv = {"python3",
                                           std::string(KV_SOURCE_DIR) + "/tests/fixtures/controller/bt_send.py",
                                           kBox, "discover", address, "1.5"};
    kv::RunOptions o;
    o.stdoutPath = "/tmp/discover.out";
    const kv::RunResult r = kv::Run(lab_->In(lan_, argv), o);
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    return servicetest::FileText(tree_.Host("/tmp/discover.out"));
  };
  // A discover naming another host is not reflected to it (nor to us).
  EXPECT_EQ(ask("198.18.0.3"), "");
  EXPECT_EQ(ask(kLan), "reply 0x5000000B 38 IP=198.18.0.1;MASK=24;NAME=kelvaro-box\n");
  EXPECT_TRUE(log_->Has("BT_response_discover(198.18.0.3) is not its sender 198.18.0.2: not answered\n"));
}

}  // namespace

namespace {

// The agent's thread cannot be made: said, and kelvaro goes on without it.
class TorrentAgentFails : public torrenttest::TorrentLab {
 protected:
  void Prepare() override { sim_fail_set("RMCreateThread:BT_manager"); }
  void TearDown() override {
    sim_fail_set(nullptr);
    TorrentLab::TearDown();
  }
};

TEST_F(TorrentAgentFails, WithoutItsThreadTheControllerGoesOn) {
  EXPECT_NE(startOutput_.find("Cannot create BT_manager thread\n"), std::string::npos) << startOutput_;
  EXPECT_EQ(startOutput_.find("BT manager BT_agent() start\n"), std::string::npos) << startOutput_;
  EXPECT_STREQ(BT_sys_conf.torrent_folder, "/BT/torrent/");
  EXPECT_EQ(initStatus_, RM_OK);
  // The port is free again: nothing listens on it.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(BT_AGENT_PORT);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ::close(fd);
}

}  // namespace
