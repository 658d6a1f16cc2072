// feedsmith region feed [arguments]
#include <signal.h>

#include <cstdio>

#include "feedsmith/command_line.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A file-size limit turns into a write error, which the entry writer
  // handles, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
  // The scripts must stay waitable even when SIGCHLD came ignored.
  signal(SIGCHLD, SIG_DFL);
  return feedsmith_main(argc, argv);
}
