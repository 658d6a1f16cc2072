/*
 * Runs the connection state machine against a FakeWorld, where link, address, clock and children
 * are plain values that a test sets, so no real process starts. Some tests call a single enter or
 * test function from kStateTable; others let Pass drive the machine. A change of state takes two
 * passes: in the first the state's test sets next_state, in the next the difference is reported
 * and the new state's enter action runs. Child pids recorded in w.cm link these steps, and
 * w.violations collects misuse of the hooks.
 */
#include "linkwarden/state_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_world.h"

namespace {

const char kIfconfig[] = "/sbin/ifconfig";
const char kWireless[] = "/upgrade/wireless_p1.sh";
const char kUdhcpc[] = "/sbin/udhcpc";
const char kStatic[] = "/upgrade/setup_static_ip.sh";
const char kScan[] = "/upgrade/samba_do_scan.sh";
const char kRemount[] = "/upgrade/mount_history_samba.sh";

// Puts the machine into `state` as its enter action would, without the
// children the enter action starts.
void Place(FakeWorld& w, int state) {
  w.cm.state = state;
  w.cm.next_state = state;
}

// One call of a state's test function. A case where the machine must stay put has next equal to
// state.
struct TestCase {
  const char* name;
  int state;
  bool dhcp;
  std::function<void(FakeWorld&)> setup;
  int next;
};

// Every transition the state tests make, and the ones they must not make.
TEST(StateTableTest, EachStateTestSelectsTheRightNextState) {
  // Starts a fake child and records its pid in the given field of w.cm, as an enter action would.
  // With running false the child has ended but is not yet reaped, so the state's test is the first
  // to notice.
  auto child = [](FakeWorld& w, const char* path, bool running, pid_t* slot) {
    const char* args[] = {"veth0"};
    *slot = w.Run(path, args, 1);
    if (!running) w.End(*slot);
  };
  const TestCase cases[] = {
      {"notconn link up", STATE_NOTCONN, true, [](FakeWorld& w) { w.link = 1; }, STATE_NOIP},
      {"notconn link down", STATE_NOTCONN, true, [](FakeWorld& w) { w.link = 0; }, STATE_NOTCONN},
      {"notconn flags unreadable", STATE_NOTCONN, true, [](FakeWorld& w) { w.link = -1; }, STATE_NOTCONN},
      {"notconn address clear still running", STATE_NOTCONN, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kIfconfig, true, &w.cm.address_clear);
       },
       STATE_NOTCONN},
      {"notconn address clear never started", STATE_NOTCONN, true,
       [](FakeWorld& w) {
         // A failed start leaves -1 here. It must count as finished, since no child exists whose
         // end could be awaited.
         w.link = 1;
         w.cm.address_clear = -1;
       },
       STATE_NOIP},
      {"noip address read", STATE_NOIP, true,
       [&](FakeWorld& w) {
         // The client is still running and that is no obstacle: the address decides, and the
         // client stays to keep its lease.
         w.link = 1;
         w.ip = "198.18.0.120";
         child(w, kUdhcpc, true, &w.cm.dhcp_client);
       },
       STATE_SCANNING},
      {"noip no address yet", STATE_NOIP, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kUdhcpc, true, &w.cm.dhcp_client);
       },
       STATE_NOIP},
      {"noip address unreadable", STATE_NOIP, true,
       [](FakeWorld& w) {
         w.link = 1;
         w.ipReadable = false;
       },
       STATE_NOIP},
      {"noip dead client keeps waiting", STATE_NOIP, true,
       [&](FakeWorld& w) {
         // A dead client alone causes no change and no restart; only an address or a lost link
         // leads out of noip.
         w.link = 1;
         child(w, kUdhcpc, false, &w.cm.dhcp_client);
       },
       STATE_NOIP},
      {"noip link lost (dhcp)", STATE_NOIP, true,
       [&](FakeWorld& w) {
         w.link = 0;
         child(w, kUdhcpc, true, &w.cm.dhcp_client);
       },
       STATE_NOTCONN},
      {"noip link unreadable counts as up", STATE_NOIP, true, [](FakeWorld& w) { w.link = -1; },
       STATE_NOIP},
      {"noip static script running", STATE_NOIP, false,
       [&](FakeWorld& w) {
         // While the static script runs, neither the lost link nor the address already present
         // counts. The next two cases show both being looked at once it has ended.
         w.link = 0;
         w.ip = "198.18.0.20";
         child(w, kStatic, true, &w.cm.static_script);
       },
       STATE_NOIP},
      {"noip static script ended, link lost", STATE_NOIP, false,
       [&](FakeWorld& w) {
         w.link = 0;
         child(w, kStatic, false, &w.cm.static_script);
       },
       STATE_NOTCONN},
      {"noip static script ended, address set", STATE_NOIP, false,
       [&](FakeWorld& w) {
         w.link = 1;
         w.ip = "198.18.0.20";
         child(w, kStatic, false, &w.cm.static_script);
       },
       STATE_SCANNING},
      {"scanning script runs", STATE_SCANNING, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kScan, true, &w.cm.scan_script);
       },
       STATE_SCANNING},
      {"scanning script ended", STATE_SCANNING, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kScan, false, &w.cm.scan_script);
       },
       STATE_IDLE},
      {"scanning script never started", STATE_SCANNING, true, [](FakeWorld& w) { w.link = 1; },
       STATE_IDLE},
      {"scanning link lost", STATE_SCANNING, true,
       [&](FakeWorld& w) {
         // The ended script alone would select idle, so this case fixes the order: the lost link
         // wins.
         w.link = 0;
         child(w, kScan, false, &w.cm.scan_script);
       },
       STATE_NOTCONN},
      {"scanning flags unreadable counts as up", STATE_SCANNING, true,
       [&](FakeWorld& w) {
         // Unreadable flags never cause a move by themselves: here they count as up, in notconn as
         // down.
         w.link = -1;
         child(w, kScan, false, &w.cm.scan_script);
       },
       STATE_IDLE},
      {"rescanning script runs", STATE_RESCANNING, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kRemount, true, &w.cm.remount_script);
       },
       STATE_RESCANNING},
      {"rescanning script ended", STATE_RESCANNING, true,
       [&](FakeWorld& w) {
         w.link = 1;
         child(w, kRemount, false, &w.cm.remount_script);
       },
       STATE_IDLE},
      {"rescanning link lost", STATE_RESCANNING, true, [](FakeWorld& w) { w.link = 0; }, STATE_NOTCONN},
      {"idle at 60 s", STATE_IDLE, true,
       [](FakeWorld& w) {
         // The limit is strict: 60 s stays in idle and 61 s, in the next case, goes on to
         // rescanning.
         w.link = 1;
         w.cm.idle_since = w.now - 60;
       },
       STATE_IDLE},
      {"idle after 61 s", STATE_IDLE, true,
       [](FakeWorld& w) {
         w.link = 1;
         w.cm.idle_since = w.now - 61;
       },
       STATE_RESCANNING},
      {"idle link lost", STATE_IDLE, true,
       [](FakeWorld& w) {
         // The minute is over as well, so the link must be checked before the clock or a remount
         // would start without a connection.
         w.link = 0;
         w.cm.idle_since = w.now - 100;
       },
       STATE_NOTCONN},
      {"idle flags unreadable counts as up", STATE_IDLE, true,
       [](FakeWorld& w) {
         w.link = -1;
         w.cm.idle_since = w.now;
       },
       STATE_IDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld w("veth0", c.dhcp);
    c.setup(w);
    Place(w, c.state);
    // The return value is 0 whether or not the state changes; the choice shows only in next_state.
    EXPECT_EQ(kStateTable[c.state].test(&w.cm, &w.hooks), 0);
    EXPECT_EQ(w.cm.next_state, c.next);
    // The trigger file is made exactly once, on the step from noip to scanning, and by none of the
    // other cases.
    EXPECT_EQ(w.triggers, c.state == STATE_NOIP && c.next == STATE_SCANNING ? 1 : 0);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(w.violations.empty()) << w.violations.front();
  }
}

// The enter actions are called directly, with no pass before or after, so the list of started
// children holds nothing but their own. Order counts too: on a wireless interface the address
// clear comes before the wireless script.
TEST(StateTableTest, EnterActionsStartTheirProgramsWithExactArguments) {
  struct Case {
    const char* name;
    int state;
    bool dhcp;
    bool wireless;
    // Empty leaves the address FakeWorld begins with. A real address in the noip case means that
    // no client is started at all.
    std::string ip;
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
  } cases[] = {
      {"notconn wired", STATE_NOTCONN, true, false, "", {{kIfconfig, {"eth1", "0.0.0.0"}}}},
      {"notconn wireless", STATE_NOTCONN, true, true, "",
       {{kIfconfig, {"eth1", "0.0.0.0"}}, {kWireless, {"eth1"}}}},
      {"noip dhcp", STATE_NOIP, true, false, "0.0.0.0", {{kUdhcpc, {"-f", "-i", "eth1", "-A", "3"}}}},
      {"noip static", STATE_NOIP, false, false, "0.0.0.0", {{kStatic, {"eth1"}}}},
      {"noip already addressed", STATE_NOIP, true, false, "198.18.0.5", {}},
      {"scanning", STATE_SCANNING, true, false, "", {{kScan, {"eth1"}}}},
      {"rescanning", STATE_RESCANNING, true, false, "", {{kRemount, {"eth1"}}}},
      {"idle", STATE_IDLE, true, false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld w("eth1", c.dhcp);
    w.wireless = c.wireless;
    if (!c.ip.empty()) w.ip = c.ip;
    Place(w, c.state);
    EXPECT_EQ(kStateTable[c.state].enter(&w.cm, &w.hooks), 0);
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(w.started.size(), c.started.size());
    for (std::size_t i = 0; i < c.started.size(); ++i) {
      EXPECT_EQ(w.children[w.started[i]].path, c.started[i].first);
      EXPECT_EQ(w.children[w.started[i]].args, c.started[i].second);
    }
  }
}

// Follows one connection through the state numbers 0, 1, 2, 4, 3 and back to 4, comparing the
// whole output, so that a repeated or missing message fails as well.
TEST(StateTableTest, ConnectionRunsThroughEveryStateWithItsTexts) {
  FakeWorld w("eth0", true);
  // Enters notconn directly, which is why the texts below begin with "Entering state" and have no
  // "State has changed" line before it.
  cm_start(&w.cm, &w.hooks);
  w.Pass();  // ifconfig runs
  w.End(w.Last(kIfconfig));
  w.link = 1;
  w.Pass();  // connected
  w.Pass();  // noip: starts the client
  w.ip = "198.18.0.101";
  w.Pass();  // scanning
  // The pass before only chose scanning; this one enters it and starts the script that the next
  // line ends.
  w.Pass();
  w.End(w.Last(kScan), 0);
  w.Pass();  // idle
  w.Pass();
  // Idle was entered in the pass just before and took its start time from this clock, so 61 s is
  // the first whole second past the limit.
  w.now += 61;
  w.Pass();
  w.Pass();  // rescanning
  // A remount that fails with status 2 leads back to idle just like one that succeeds.
  w.End(w.Last(kRemount), 2);
  w.Pass();
  w.Pass();
  const pid_t ifc = w.Last(kIfconfig), dhcp = w.Last(kUdhcpc);
  EXPECT_EQ(w.TakeTexts(),
            "Entering state:  notconn\n"
            "result=" + std::to_string(ifc) + "\n"
            "connected\n"
            "State has changed from 0 to 1\n"
            "Entering state:  noip\n"
            "ip retrieved=[0.0.0.0]\n"
            "ip retrieved=[198.18.0.101]\n"
            "State has changed from 1 to 2\n"
            "Entering state:  scanning\n"
            "exited with status 0\n"
            "State has changed from 2 to 4\n"
            "Entering state:  idle\n"
            "State has changed from 4 to 3\n"
            "Entering state:  rescanning\n"
            "exited with status 2\n"
            "State has changed from 3 to 4\n"
            "Entering state:  idle\n");
  EXPECT_EQ(w.cm.state, STATE_IDLE);
  EXPECT_EQ(w.triggers, 1);
  // The same pid as at the start: neither the scan nor the remount touches the client.
  EXPECT_EQ(w.cm.dhcp_client, dhcp) << "the client keeps the lease";
  EXPECT_TRUE(w.violations.empty());
}

// The exit status appears only on the first pass, when the child is reaped. The "dead" line comes
// back on each pass, since the machine stays in noip without a new client.
TEST(StateTableTest, DeadClientIsReportedOnEveryPassUntilAnAddress) {
  FakeWorld w("eth0", true);
  w.link = 1;
  Place(w, STATE_NOIP);
  kStateTable[STATE_NOIP].enter(&w.cm, &w.hooks);
  w.End(w.Last(kUdhcpc), 1);
  // Drops what the enter action printed, so the comparison below covers just the three passes.
  w.TakeTexts();
  w.Pass(3);
  EXPECT_EQ(w.TakeTexts(),
            "DHCP client is dead!\nexited with status 1\nip retrieved=[0.0.0.0]\n"
            "DHCP client is dead!\nip retrieved=[0.0.0.0]\n"
            "DHCP client is dead!\nip retrieved=[0.0.0.0]\n");
  EXPECT_EQ(w.cm.state, STATE_NOIP);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

// Once a child is reaped the system may give its pid to another process, so the next notconn entry
// must not signal the old number. It has to start the wireless script again all the same.
TEST(StateTableTest, ReapedWirelessScriptIsNotSignalledAndPhaseOneRunsAgain) {
  FakeWorld w("wlan0", true);
  w.wireless = true;
  cm_start(&w.cm, &w.hooks);
  const pid_t first = w.Last(kWireless);
  w.End(w.Last(kIfconfig));
  w.End(first);
  w.Pass();  // reaps both; link still down
  w.link = 1;
  w.ip = "198.18.0.7";
  ASSERT_TRUE(w.PassUntil(STATE_SCANNING));
  w.End(w.Last(kScan));
  ASSERT_TRUE(w.PassUntil(STATE_IDLE));
  w.link = 0;
  w.TakeTexts();
  ASSERT_TRUE(w.PassUntil(STATE_NOTCONN));
  // One start came from cm_start and one from the return to notconn after the link was lost in
  // idle.
  EXPECT_EQ(w.Started(kWireless).size(), 2u);
  EXPECT_NE(w.Last(kWireless), first);
  EXPECT_EQ(w.Started(kIfconfig).size(), 2u);
  EXPECT_TRUE(w.terminated.empty());
  EXPECT_EQ(w.texts.find("Terminate process failed"), std::string::npos);
  // TakeTexts empties the buffer, so the search in w.texts has to come before it.
  EXPECT_NE(w.TakeTexts().find("Interface is wireless, starting wireless phase 1...\n"),
            std::string::npos);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

TEST(StateTableTest, DeadDhcpClientDoesNotStopTheNextNotconnEntry) {
  FakeWorld w("wlan0", true);
  w.wireless = true;
  w.link = 1;
  Place(w, STATE_NOIP);
  kStateTable[STATE_NOIP].enter(&w.cm, &w.hooks);
  const pid_t client = w.Last(kUdhcpc);
  w.End(client, 1);  // dies unseen: no test ran since
  w.link = 0;
  // Set by hand so that noip's test does not run and reap the client. The notconn entry is then
  // the first to find it dead.
  w.cm.next_state = STATE_NOTCONN;
  w.Pass();
  EXPECT_EQ(w.cm.state, STATE_NOTCONN);
  // The entry checks the client before it signals: an ended one is just cleared from the record,
  // and the entry goes on with both of its programs.
  EXPECT_TRUE(w.terminated.empty());
  EXPECT_EQ(w.cm.dhcp_client, 0);
  EXPECT_EQ(w.Started(kIfconfig).size(), 1u);
  EXPECT_EQ(w.Started(kWireless).size(), 1u);
  // This text is printed only when an enter action fails.
  EXPECT_EQ(w.texts.find("enter state result"), std::string::npos);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

TEST(StateTableTest, RunningClientIsTerminatedAndOneThatResistsStaysRecorded) {
  FakeWorld w("eth0", true);
  w.link = 1;
  Place(w, STATE_NOIP);
  kStateTable[STATE_NOIP].enter(&w.cm, &w.hooks);
  const pid_t client = w.Last(kUdhcpc);
  // Makes the attempt to terminate fail, as with a process that cannot be stopped.
  w.children[client].stoppable = false;
  w.link = 0;
  w.Pass();  // noip sees the link lost
  w.TakeTexts();
  w.Pass();  // notconn entry fails
  EXPECT_EQ(w.TakeTexts(), "State has changed from 1 to 0\nEntering state:  notconn\n"
                           "Terminate process failed " + std::to_string(client) + "\n"
                           "enter state result=-1\n");
  // The pid must stay recorded after the failure. If it were cleared, the running client would be
  // forgotten and a second one could later be started beside it.
  EXPECT_EQ(w.cm.dhcp_client, client);
  EXPECT_EQ(w.cm.state, STATE_NOTCONN);
  // The next entry tries again and then goes on with the address clear.
  w.children[client].stoppable = true;
  // The machine already counts as being in notconn and would not enter it again. Setting state
  // back while next_state is still notconn makes the next pass see a change.
  w.cm.state = STATE_NOIP;
  w.Pass();
  EXPECT_EQ(w.cm.dhcp_client, 0);
  // The list holds attempts, not successes, hence the same pid twice.
  EXPECT_EQ(w.terminated, (std::vector<pid_t>{client, client}));
  // One start, not two: the failed entry gave up before the address clear.
  EXPECT_EQ(w.Started(kIfconfig).size(), 1u);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

TEST(StateTableTest, FailedAddressClearIsNeverWaitedOn) {
  FakeWorld w("eth0", true);
  // Every attempt to start a program now fails with -1.
  w.startFails = true;
  cm_start(&w.cm, &w.hooks);
  EXPECT_EQ(w.cm.address_clear, -1);
  EXPECT_EQ(w.TakeTexts(), "Entering state:  notconn\nresult=-1\n");
  w.link = 1;
  w.Pass();
  EXPECT_EQ(w.cm.next_state, STATE_NOIP);
  w.Pass();  // noip: the client cannot start either
  EXPECT_NE(w.TakeTexts().find("run program failed -1\n"), std::string::npos);
  // Unlike address_clear, the client field does not keep the -1, so later passes see no client and
  // do not ask about a pid that never existed.
  EXPECT_EQ(w.cm.dhcp_client, 0);
  w.Pass(3);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

// Since noip does not restart a dead client, a lost link is the way to get a new one: notconn
// clears the old record and the next noip entry starts afresh.
TEST(StateTableTest, LinkLostInNoipStartsOverWithANewClient) {
  FakeWorld w("eth0", true);
  cm_start(&w.cm, &w.hooks);
  w.End(w.Last(kIfconfig));
  w.link = 1;
  ASSERT_TRUE(w.PassUntil(STATE_NOIP));
  w.Pass();
  const pid_t first = w.Last(kUdhcpc);
  w.End(first, 1);  // the client gave up
  w.link = 0;
  ASSERT_TRUE(w.PassUntil(STATE_NOTCONN));
  w.End(w.Last(kIfconfig));
  w.link = 1;
  ASSERT_TRUE(w.PassUntil(STATE_NOIP));
  EXPECT_EQ(w.Started(kUdhcpc).size(), 2u);
  EXPECT_NE(w.cm.dhcp_client, first);
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

TEST(StateTableTest, LeavingAScanStopsItsScript) {
  for (int state : {STATE_SCANNING, STATE_RESCANNING}) {
    SCOPED_TRACE(state);
    FakeWorld w("eth0", true);
    w.link = 1;
    Place(w, state);
    kStateTable[state].enter(&w.cm, &w.hooks);
    // Both enter actions start just one program, so the last child started is the script.
    const pid_t script = w.started.back();
    w.link = 0;
    // The first pass notices the lost link, the second enters notconn. By then the script must be
    // stopped and its field back at 0, so that nothing signals the old pid later.
    w.Pass();
    w.Pass();
    EXPECT_EQ(w.cm.state, STATE_NOTCONN);
    EXPECT_EQ(w.terminated, std::vector<pid_t>{script});
    EXPECT_EQ(state == STATE_SCANNING ? w.cm.scan_script : w.cm.remount_script, 0);
  }
}

TEST(StateTableTest, ShutdownTerminatesOnlyChildrenThatStillRun) {
  FakeWorld w("wlan0", false);
  w.wireless = true;
  cm_start(&w.cm, &w.hooks);
  const pid_t ifc = w.Last(kIfconfig), wireless = w.Last(kWireless);
  w.End(ifc);
  const char* args[] = {"wlan0"};
  // Recorded by hand, because notconn starts neither of these scripts. The result is four recorded
  // children, two ended and two running.
  w.cm.static_script = w.Run(kStatic, args, 1);
  w.cm.scan_script = w.Run(kScan, args, 1);
  w.End(w.cm.scan_script);
  cm_stop_children(&w.cm, &w.hooks);
  // The comparison includes the order, static script before wireless script. The two that have
  // ended must not appear, though nothing had reaped them before the call.
  EXPECT_EQ(w.terminated, (std::vector<pid_t>{w.Last(kStatic), wireless}));
  EXPECT_TRUE(w.violations.empty()) << w.violations.front();
}

}  // namespace
