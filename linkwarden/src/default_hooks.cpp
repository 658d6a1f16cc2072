/*
 * Fills the hook table with the real probes, process runner, trigger file and clock. The adapters
 * ignore the user pointer, which is null here, and pass the other arguments straight on.
 */
#include "common/time_scale.h"
#include "linkwarden/child_process.h"
#include "linkwarden/connection_manager.h"
#include "linkwarden/interface_probe.h"
#include "linkwarden/trigger_file.h"

namespace {

int LinkStatus(void*, const char* ifname) { return link_status(ifname); }
bool GetIp(void*, const char* ifname, char* ip, std::size_t size) { return get_ip(ifname, ip, size); }
bool IsWireless(void*, const char* ifname) { return is_wireless(ifname); }
pid_t RunProgram(void*, const char* path, const char* const* args, int count) {
  return run_program(path, args, count);
}
int TerminateProcess(void*, pid_t pid) { return terminate_process(pid); }
ChildCheck CheckChild(void*, pid_t pid) { return check_child(pid); }
void CreateTrigger(void*) { create_trigger_file(); }

// Nominal seconds: a scaled run sees the minute pass sooner; monotonic, so
// a step of the wall clock changes nothing.
std::int64_t NowSeconds(void*) {
  // Dividing by the scale turns real into nominal time: at a scale of 0.1, 6 real seconds give 60
  // nominal ones.
  const double nominalUs = static_cast<double>(kv::MonotonicMicros()) / kv::TimeScale();
  return static_cast<std::int64_t>(nominalUs / 1e6);
}

// Positional initialisers: their order must follow the fields of LinkHooks.
const LinkHooks kDefaultHooks = {
    nullptr,    LinkStatus,    GetIp,       IsWireless, RunProgram,
    TerminateProcess, CheckChild, CreateTrigger, NowSeconds,
};

}  // namespace

const LinkHooks* default_link_hooks() { return &kDefaultHooks; }
