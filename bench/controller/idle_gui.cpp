// idle_gui: kelvaro's CPU share with the main page up, against coreutils
// sleep: bench/idle_cpu's side-by-side measurement, started once the main
// page is drawn (the splash page has gone and the start timer has run).
//
//   idle_gui [idle_cpu options ...]
//
// Exit status as idle_cpu's: 0 when kelvaro and its children take at most
// 1 % of wall time, 3 above it.
#include <cstdio>
#include <string>
#include <vector>

#include "common/process_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> cmd = {KV_IDLE_CPU_PATH, "--wait-for", "DisplayPage() pageId=0\n"};
  for (int i = 1; i < argc; ++i) cmd.push_back(argv[i]);
  std::printf("idle_gui: kelvaro idle on its main page\n");
  std::fflush(stdout);
  const kv::RunResult r = kv::Run(cmd);
  if (r.status.kind == kv::ExitStatus::Kind::Exited) return r.status.code;
  std::fprintf(stderr, "idle_gui: idle_cpu %s\n", r.status.Describe().c_str());
  return 2;
}
