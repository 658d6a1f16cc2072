// linkwarden <interface_name> [-dhcp]
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <new>

#include "linkwarden/command_line.h"
#include "linkwarden/connection_manager.h"
#include "linkwarden/daemon_loop.h"
#include "linkwarden/messages.h"
#include "linkwarden/state_table.h"

namespace {

// The handler only sets this flag; the loop reads it between steps and does the real shutdown
// outside signal context.
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

void InstallSignals() {
  // No SA_RESTART is set, so a blocking call that a stop signal interrupts may return early with
  // EINTR.
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // A closed log pipe must not end the daemon.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
  // Children must stay waitable even when SIGCHLD came ignored.
  struct sigaction dfl {};
  // An ignored SIGCHLD is inherited through exec, and the kernel would then discard exit statuses
  // before check_child could read them.
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGCHLD, &dfl, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering lets each message out at its newline even when stdout is a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fputs(kUsageText, stderr);
    return 1;
  }
  if (!valid_interface_name(argv[1])) {
    std::fputs(kInvalidNameText, stderr);
    std::fputs(kUsageText, stderr);
    return 1;
  }
  auto* cm = new (std::nothrow) ConnectionManager();
  if (!cm) {
    lw_print("malloc failure\n");
    return 1;
  }
  cm_init(cm, argv[1], dhcp_requested(argc, argv));
  // Must come before run_daemon, which starts the first children.
  InstallSignals();
  const int rc = run_daemon(cm, default_link_hooks(), &g_stop);
  delete cm;
  return rc;
}
