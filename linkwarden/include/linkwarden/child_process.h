// Starting, checking and stopping the daemon's children through the
// process runner. Children get their own session and /dev/null as 0-2.
#pragma once

#include <sys/types.h>

#include "linkwarden/connection_manager.h"

// Starts `path` (a device path, also argument 0) with `args`. The pid, or
// -1 when it could not be started.
pid_t run_program(const char* path, const char* const* args, int count);

// SIGTERM to the child's group and a wait for its end; after a grace of
// 5 s SIGKILL and another 5 s. What is left of its group once it ended gets
// SIGTERM, and SIGKILL after the grace. 0 when the child has ended, -1 when
// it could not be signalled or did not end.
int terminate_process(pid_t pid);

// Non-blocking: running, or ended (and reaped) with its status.
ChildCheck check_child(pid_t pid);

// The grace after SIGTERM and after SIGKILL, nominal milliseconds.
constexpr long long kTerminateGraceMs = 5000;
