// The five states as a table of enter, test and leave actions, and one pass
// of the daemon's loop over it.
#pragma once

#include "linkwarden/connection_manager.h"

using StateAction = int (*)(ConnectionManager* cm, const LinkHooks* hooks);

struct StateEntry {
  const char* name;
  StateAction enter;
  StateAction test;
  StateAction leave;
};

extern const StateEntry kStateTable[kLinkStateCount];

// Zeroes the record and takes a name checked by valid_interface_name.
void cm_init(ConnectionManager* cm, const char* ifname, bool dhcp);

// Enters notconn; prints a non-zero result.
void cm_start(ConnectionManager* cm, const LinkHooks* hooks);

// One pass: leave and enter on a changed state, then the state's test.
void cm_pass(ConnectionManager* cm, const LinkHooks* hooks);

// Stops every recorded child that still runs (daemon shutdown).
void cm_stop_children(ConnectionManager* cm, const LinkHooks* hooks);

// Seconds the idle state waits before the shares are remounted.
constexpr std::int64_t kIdleRemountSeconds = 60;
