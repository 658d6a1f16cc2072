/*
 * Moves the daemon from no link, through getting an address and scanning, to idle with a periodic
 * remount. Tests only set next_state; cm_pass carries out the change at the start of the following
 * pass by running leave, enter and then the new state's test. Children are tracked as pids in the
 * record, where 0 or -1 means none, and all polling and stopping goes through PollChild and
 * StopChild. A lost link leads back to notconn from every later state.
 */
#include "linkwarden/state_table.h"

#include <cstring>

#include "linkwarden/messages.h"

namespace {

const char kIfconfig[] = "/sbin/ifconfig";
const char kWirelessScript[] = "/upgrade/wireless_p1.sh";
const char kDhcpClient[] = "/sbin/udhcpc";
const char kStaticScript[] = "/upgrade/setup_static_ip.sh";
const char kScanScript[] = "/upgrade/samba_do_scan.sh";
const char kRemountScript[] = "/upgrade/mount_history_samba.sh";

// Looks at a recorded child; one found ended is forgotten at once, so its
// pid is never waited on or signalled again. Pids of 0 or -1 are no child.
ChildCheck PollChild(pid_t* slot, const LinkHooks* h) {
  ChildCheck c{false, false, 0};
  if (*slot <= 0) return c;
  c = h->check_child(h->user, *slot);
  // The check has already reaped the child, so the pid may be given to an unrelated process from
  // here on.
  if (!c.running) *slot = 0;
  return c;
}

// Terminates a recorded child that still runs and forgets it. One that
// cannot be stopped stays recorded.
int StopChild(pid_t* slot, const LinkHooks* h) {
  // The poll comes first so that only a child seen running is signalled; having none counts as
  // success.
  if (!PollChild(slot, h).running) return 0;
  if (h->terminate_process(h->user, *slot) != 0) {
    lw_print("Terminate process failed %d\n", static_cast<int>(*slot));
    return -1;
  }
  *slot = 0;
  return 0;
}

void ReportExit(const ChildCheck& c) {
  if (c.exited) lw_print("exited with status %d\n", c.exit_code);
}

// Starts a child with the interface as its only argument and records it;
// a running one of the same kind is kept instead.
void StartScript(pid_t* slot, const char* path, ConnectionManager* cm, const LinkHooks* h) {
  // The poll also clears the slot of an ended child, so the new pid never overwrites one that
  // still has to be reaped.
  if (PollChild(slot, h).running) return;
  const char* args[] = {cm->interface};
  pid_t pid = h->run_program(h->user, path, args, 1);
  if (pid <= 0) {
    lw_print("run program failed %d\n", static_cast<int>(pid));
    return;
  }
  *slot = pid;
}

bool HasAddress(ConnectionManager* cm, const LinkHooks* h, char* ip, std::size_t size) {
  return h->get_ip(h->user, cm->interface, ip, size) && std::strcmp(ip, "0.0.0.0") != 0;
}

// --- notconn ---------------------------------------------------------------

int NotconnEnter(ConnectionManager* cm, const LinkHooks* h) {
  lw_print("Entering state:  notconn\n");
  // The DHCP client goes before the address is cleared, since a live one could set an address
  // again. If it cannot be stopped, the rest of the entry is skipped and the error is reported by
  // the caller.
  if (StopChild(&cm->dhcp_client, h) != 0) return -1;
  // An earlier address clear has always ended before notconn was left.
  if (StopChild(&cm->address_clear, h) != 0) return -1;
  const char* args[] = {cm->interface, "0.0.0.0"};
  pid_t pid = h->run_program(h->user, kIfconfig, args, 2);
  lw_print("result=%d\n", static_cast<int>(pid));
  // PollChild treats -1 as no child, so after a failed start NotconnTest goes on to the link check
  // at once.
  cm->address_clear = pid > 0 ? pid : -1;
  if (h->is_wireless(h->user, cm->interface)) {
    // A script left from an earlier entry is stopped first, so two never run on the same interface
    // and its pid is not lost.
    if (StopChild(&cm->wireless_script, h) != 0) return -1;
    lw_print("Interface is wireless, starting wireless phase 1...\n");
    const char* wargs[] = {cm->interface};
    pid_t wpid = h->run_program(h->user, kWirelessScript, wargs, 1);
    lw_print("wireless phase 1 result=%d\n", static_cast<int>(wpid));
    cm->wireless_script = wpid > 0 ? wpid : 0;
  }
  return 0;
}

int NotconnTest(ConnectionManager* cm, const LinkHooks* h) {
  // Noip must not begin while the clear is running, or the clear could wipe an address that was
  // just set.
  if (PollChild(&cm->address_clear, h).running) return 0;
  // Only reaps the script once it has ended; the move to noip depends on the link alone.
  PollChild(&cm->wireless_script, h);
  if (h->link_status(h->user, cm->interface) == 1) {
    lw_print("connected\n");
    cm->next_state = STATE_NOIP;
  }
  return 0;
}

// --- noip ------------------------------------------------------------------

int NoipEnter(ConnectionManager* cm, const LinkHooks* h) {
  lw_print("Entering state:  noip\n");
  char ip[16];
  // With an address in place no child is needed; the test in the same pass finds it and moves on
  // to scanning.
  if (HasAddress(cm, h, ip, sizeof ip)) return 0;
  pid_t* slot = cm->dhcp ? &cm->dhcp_client : &cm->static_script;
  // A client or script from an earlier visit to noip may still be running and is kept, so there is
  // one at most.
  if (PollChild(slot, h).running) return 0;
  pid_t pid;
  if (cm->dhcp) {
    // -f keeps udhcpc in the foreground, so the recorded pid stays that of the client itself and
    // can be polled and stopped.
    const char* args[] = {"-f", "-i", cm->interface, "-A", "3"};
    pid = h->run_program(h->user, kDhcpClient, args, 5);
  } else {
    const char* args[] = {cm->interface};
    pid = h->run_program(h->user, kStaticScript, args, 1);
  }
  if (pid <= 0) {
    lw_print("run program failed %d\n", static_cast<int>(pid));
    // A failed start is only logged; the test still looks for an address on each pass.
    return 0;
  }
  *slot = pid;
  return 0;
}

int NoipTest(ConnectionManager* cm, const LinkHooks* h) {
  if (cm->dhcp) {
    // The client is expected to go on running, so its state is only reported and the address is
    // looked for either way. The static script, in contrast, must end first.
    ChildCheck c = PollChild(&cm->dhcp_client, h);
    if (!c.running) {
      lw_print("DHCP client is dead!\n");
      ReportExit(c);
    }
  } else {
    ChildCheck c = PollChild(&cm->static_script, h);
    if (c.running) return 0;
    lw_print("Static IP configuration finished!\n");
    ReportExit(c);
  }
  // A link lost while waiting for an address starts over from notconn.
  if (h->link_status(h->user, cm->interface) == 0) {
    cm->next_state = STATE_NOTCONN;
    return 0;
  }
  char ip[16];
  if (h->get_ip(h->user, cm->interface, ip, sizeof ip)) {
    lw_print("ip retrieved=[%s]\n", ip);
    if (std::strcmp(ip, "0.0.0.0") != 0) {
      cm->next_state = STATE_SCANNING;
      // Called once per move to scanning, because the next pass has already left noip.
      h->create_trigger(h->user);
    }
  }
  return 0;
}

// --- scanning and rescanning ----------------------------------------------

int ScriptTest(ConnectionManager* cm, const LinkHooks* h, pid_t* slot) {
  if (h->link_status(h->user, cm->interface) == 0) {
    cm->next_state = STATE_NOTCONN;
    return 0;
  }
  ChildCheck c = PollChild(slot, h);
  // Also true when the script could not be started, so a failed start leads to idle and not to a
  // wait without end. The exit code is logged but does not affect the next state.
  if (!c.running) {
    ReportExit(c);
    cm->next_state = STATE_IDLE;
  }
  return 0;
}

int ScanningEnter(ConnectionManager* cm, const LinkHooks* h) {
  lw_print("Entering state:  scanning\n");
  StartScript(&cm->scan_script, kScanScript, cm, h);
  return 0;
}
int ScanningTest(ConnectionManager* cm, const LinkHooks* h) { return ScriptTest(cm, h, &cm->scan_script); }
// After a normal end the slot is already 0 and this does nothing; it matters when the link went
// while the script was running.
int ScanningLeave(ConnectionManager* cm, const LinkHooks* h) { return StopChild(&cm->scan_script, h); }

int RescanningEnter(ConnectionManager* cm, const LinkHooks* h) {
  lw_print("Entering state:  rescanning\n");
  StartScript(&cm->remount_script, kRemountScript, cm, h);
  return 0;
}
int RescanningTest(ConnectionManager* cm, const LinkHooks* h) {
  return ScriptTest(cm, h, &cm->remount_script);
}
int RescanningLeave(ConnectionManager* cm, const LinkHooks* h) {
  return StopChild(&cm->remount_script, h);
}

// --- idle ------------------------------------------------------------------

int IdleEnter(ConnectionManager* cm, const LinkHooks* h) {
  lw_print("Entering state:  idle\n");
  // Taken anew on every entry, so the wait counts from the end of the last scan or remount.
  cm->idle_since = h->now_seconds(h->user);
  return 0;
}

int IdleTest(ConnectionManager* cm, const LinkHooks* h) {
  if (h->link_status(h->user, cm->interface) == 0) {
    cm->next_state = STATE_NOTCONN;
    return 0;
  }
  // Strictly more than 60 seconds: idle since 100, the remount is due at 161, not at 160.
  if (cm->idle_since + kIdleRemountSeconds < h->now_seconds(h->user)) {
    cm->next_state = STATE_RESCANNING;
  }
  return 0;
}

int Nothing(ConnectionManager*, const LinkHooks*) { return 0; }

}  // namespace

// Indexed by LinkState, so the rows must stay in the order of its values.
const StateEntry kStateTable[kLinkStateCount] = {
    {"notconn", NotconnEnter, NotconnTest, Nothing},
    {"noip", NoipEnter, NoipTest, Nothing},
    {"scanning", ScanningEnter, ScanningTest, ScanningLeave},
    {"rescanning", RescanningEnter, RescanningTest, RescanningLeave},
    {"idle", IdleEnter, IdleTest, Nothing},
};

void cm_init(ConnectionManager* cm, const char* ifname, bool dhcp) {
  std::memset(cm, 0, sizeof *cm);
  // Cuts at 15 bytes, leaving the last byte for the terminator.
  const std::size_t len = strnlen(ifname, sizeof cm->interface - 1);
  std::memcpy(cm->interface, ifname, len);
  cm->interface[len] = '\0';
  cm->dhcp = dhcp ? 1 : 0;
}

// Enters without a test; the first cm_pass runs that. A failed entry is logged and the loop still
// starts.
void cm_start(ConnectionManager* cm, const LinkHooks* hooks) {
  cm->state = STATE_NOTCONN;
  cm->next_state = STATE_NOTCONN;
  int r = kStateTable[STATE_NOTCONN].enter(cm, hooks);
  if (r != 0) lw_print("initial enter state result=%d\n", r);
}

// A failed leave or enter is only logged and the change goes ahead. A child that could not be
// stopped stays in its slot, where a later StartScript or StopChild finds it.
void cm_pass(ConnectionManager* cm, const LinkHooks* hooks) {
  if (cm->next_state != cm->state) {
    lw_print("State has changed from %d to %d\n", cm->state, cm->next_state);
    int r = kStateTable[cm->state].leave(cm, hooks);
    if (r != 0) lw_print("leave state result=%d\n", r);
    cm->state = cm->next_state;
    r = kStateTable[cm->state].enter(cm, hooks);
    if (r != 0) lw_print("enter state result=%d\n", r);
  }
  // Runs in the same pass as the enter action, so a state may choose its successor at once, but
  // that one is entered no sooner than the next pass.
  int r = kStateTable[cm->state].test(cm, hooks);
  if (r != 0) lw_print("state test result=%d\n", r);
}

void cm_stop_children(ConnectionManager* cm, const LinkHooks* hooks) {
  pid_t* slots[] = {&cm->dhcp_client,    &cm->static_script,   &cm->scan_script,
                    &cm->remount_script, &cm->wireless_script, &cm->address_clear};
  // Results are ignored so that one child that will not stop does not keep the others from being
  // stopped.
  for (pid_t* slot : slots) StopChild(slot, hooks);
}
