// The daemon's loop: a pass every 500 ms until `stop` is set, then every
// recorded child is terminated.
#pragma once

#include <csignal>

#include "linkwarden/connection_manager.h"

int run_daemon(ConnectionManager* cm, const LinkHooks* hooks, volatile std::sig_atomic_t* stop);

// Nominal microseconds between passes.
constexpr unsigned long long kPassMicros = 500000;
