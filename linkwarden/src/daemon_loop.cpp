/*
 * Drives the state table on the calling thread until the flag is set, then ends the recorded
 * children.
 */
#include "linkwarden/daemon_loop.h"

#include "common/time_scale.h"
#include "linkwarden/state_table.h"

int run_daemon(ConnectionManager* cm, const LinkHooks* hooks, volatile std::sig_atomic_t* stop) {
  cm_start(cm, hooks);
  while (!*stop) {
    cm_pass(cm, hooks);
    // A stop that arrives during the pass skips the sleep.
    if (*stop) break;
    kv::SleepNominalMicros(kPassMicros);
  }
  cm_stop_children(cm, hooks);
  return 0;
}
