// ipfilter_ctl NODE COMMAND...: drives CFilterControl on the IP filter
// driver's stand-in (the node is made under DEVICE_ROOT). Commands run in
// order: init, start, clean, stop, add ADDRESS:PORT, remove ADDRESS:PORT,
// hold SECONDS (keeps the memberships, e.g. to look at /proc/net/igmp).
// Ends with the driver's state on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/sim_ipfilter.h"
#include "streamsource/filter_control.h"

namespace {

constexpr long kMaxHoldSeconds = 3600;

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s NODE {init|start|clean|stop|add S|remove S|hold SECONDS}...\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  if (sim_ipfilter_install(argv[1]) != 0) {
    std::perror("ipfilter_ctl: node");
    return 1;
  }
  REDEV_DTV::CFilterControl filter(argv[1]);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const char* c = argv[i];
    bool withArgument = !std::strcmp(c, "add") || !std::strcmp(c, "remove") || !std::strcmp(c, "hold");
    if (withArgument && i + 1 >= argc) return Usage(argv[0]);
    if (!std::strcmp(c, "init")) {
      filter.Init();
    } else if (!std::strcmp(c, "start")) {
      filter.Start();
    } else if (!std::strcmp(c, "clean")) {
      filter.Clean();
    } else if (!std::strcmp(c, "stop")) {
      filter.Stop();
    } else if (!std::strcmp(c, "add")) {
      if (filter.AddStream(argv[++i]) != 1) status = 1;
    } else if (!std::strcmp(c, "remove")) {
      if (filter.RemoveStream(argv[++i]) != 1) status = 1;
    } else if (!std::strcmp(c, "hold")) {
      long seconds = std::strtol(argv[++i], nullptr, 10);
      if (seconds > 0) sleep(static_cast<unsigned>(seconds < kMaxHoldSeconds ? seconds : kMaxHoldSeconds));
    } else {
      return Usage(argv[0]);
    }
  }
  std::fprintf(stderr, "ipfilter: initialised %d, started %d, %zu stream(s), %zu request(s)\n",
               sim_ipfilter_initialised(), sim_ipfilter_started(), sim_ipfilter_stream_count(),
               sim_ipfilter_request_count());
  return status;
}
