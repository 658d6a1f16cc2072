/*
 * Times competing implementations in turn, prints how they compare, and sets up what such runs
 * need: temporary directories, linked network namespaces and a library of audio items. The
 * external commands all go through RunQuiet, which reduces a run to success or failure, and the
 * set-up steps chain on that result. Namespaces have to be added before they are linked.
 */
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

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Times are in seconds. For 10 MB in 0.05 s against 0.1 s it prints 200 and 100 MB/s and returns
// 2.00, so above 1 is in favour of kvupnp.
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
      // The starting side moves on by one each round: with three sides, round 1 runs 1, 2, 0.
      // Results stay filed by side, not by running order.
      const std::size_t i = (static_cast<std::size_t>(r) + k) % n;
      seconds[i].push_back(sides[i]());
    }
  }
  return seconds;
}

// The volatile read and write keep the compiler from discarding the work that produced the value.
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
  // The sbin directories are appended because a user's PATH may lack them.
  std::stringstream dirs(std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

TempTree::TempTree() {
  char tmpl[] = "/tmp/kvbench-XXXXXX";
  // An empty path marks failure, and keeps the destructor from running rm.
  path = mkdtemp(tmpl) ? tmpl : "";
}

TempTree::~TempTree() {
  if (!path.empty()) RunQuiet({"rm", "-rf", path});
}

bool AddNamespace(const std::string& ns) {
  return RunQuiet({"ip", "netns", "add", ns}) && RunQuiet({"ip", "-n", ns, "link", "set", "lo", "up"});
}

// Both namespaces must exist: the veth pair is created in a with its peer placed directly in b.
// The first failing step ends the chain, and earlier steps are not undone.
bool LinkNamespaces(const std::string& a, const std::string& deviceA, const std::string& addressA,
                    const std::string& b, const std::string& deviceB, const std::string& addressB) {
  return RunQuiet({"ip", "-n", a, "link", "add", deviceA, "type", "veth", "peer", "name", deviceB, "netns", b}) &&
         RunQuiet({"ip", "-n", a, "addr", "add", addressA, "dev", deviceA}) &&
         RunQuiet({"ip", "-n", b, "addr", "add", addressB, "dev", deviceB}) &&
         RunQuiet({"ip", "-n", a, "link", "set", deviceA, "up"}) &&
         RunQuiet({"ip", "-n", b, "link", "set", deviceB, "up"});
}

// Returns an empty string on success, else the reason. Items are hard links to one file, so tone
// and items must share a filesystem, and a name already there fails the call.
std::string MakeToneItems(const std::string& tone, const std::string& items, int count) {
  if (!RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1", "-metadata",
                 "title=Tone", tone}))
    return "ffmpeg failed";
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "/item%05d.mp3", i);
    if (link(tone.c_str(), (items + name).c_str()) != 0) return "cannot link the items";
  }
  return "";
}

void InitRecursiveMutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attr);
  // The mutex does not depend on the attribute object once initialised.
  pthread_mutexattr_destroy(&attr);
}

}  // namespace kv_bench
