#include "bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/process_runner.h"

namespace kv_bench {

namespace {
volatile std::size_t g_sink = 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double Report(const char* what, const char* peer, std::size_t bytes, double ours, double theirs) {
  double mb = static_cast<double>(bytes) / 1e6;
  double ratio = theirs / ours;
  std::printf("%s: %zu bytes\n", what, bytes);
  std::printf("  kvupnp   %8.1f MB/s  (%.3f ms)\n", mb / ours, ours * 1e3);
  std::printf("  %-8s %8.1f MB/s  (%.3f ms)\n", peer, mb / theirs, theirs * 1e3);
  std::printf("ratio %.2f\n", ratio);
  return ratio;
}

std::vector<std::vector<double>> TakeTurns(int rounds,
                                           const std::vector<std::function<double()>>& sides) {
  const std::size_t n = sides.size();
  std::vector<std::vector<double>> seconds(n);
  for (const auto& side : sides) side();  // warm-up
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (static_cast<std::size_t>(r) + k) % n;
      seconds[i].push_back(sides[i]());
    }
  }
  return seconds;
}

void Keep(std::size_t value) { g_sink = g_sink + value; }

bool RunQuiet(const std::vector<std::string>& argv, const std::string& out,
              std::int64_t timeoutMs) {
  kv::RunOptions o;
  o.stdoutPath = out;
  o.stderrPath = "/dev/null";
  o.timeoutMs = timeoutMs;
  return kv::Run(argv, o).status.Ok();
}

std::vector<std::string> InNetns(const std::string& ns, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"ip", "netns", "exec", ns});
  return argv;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace kv_bench
