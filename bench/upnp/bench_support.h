// Timing and reporting shared by the UPnP benchmarks.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_goal.h"

namespace kv_bench {

std::string ReadFile(const std::string& path);

// Seconds of the median of `rounds` runs of each side, after one warm-up
// run of each. The side that goes first swaps every round, so that both
// meet the same conditions of the machine; `prepare` runs before each run,
// outside the timing.
template <typename Prepare, typename Ours, typename Theirs>
void Alternate(int rounds, Prepare prepare, Ours ours, Theirs theirs, double* medianOurs,
               double* medianTheirs) {
  auto time = [&](auto& run) {
    prepare();
    auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<double> a, b;
  Alternating(rounds, [&] { return time(ours); }, [&] { return time(theirs); }, &a, &b);
  *medianOurs = MedianOf(a);
  *medianTheirs = MedianOf(b);
}

// Seconds of every run of each side: one warm-up run of each side, then
// `rounds` rounds in which every side runs once, the side that starts
// moving on by one each round (two sides swap every round). Each side times
// itself and answers its seconds; result[i] holds side i's rounds.
std::vector<std::vector<double>> TakeTurns(int rounds,
                                           const std::vector<std::function<double()>>& sides);

inline double Median(std::vector<double> v) { return MedianOf(std::move(v)); }

// Prints both rates and "ratio X.XX" (ours / peer); answers the ratio.
double Report(const char* what, const char* peer, std::size_t bytes, double ours, double theirs);

// A sink the optimiser cannot drop.
void Keep(std::size_t value);

// Runs argv through the project's runner, standard output to `out`,
// standard error dropped; true on exit status 0 within the time-out.
bool RunQuiet(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
              std::int64_t timeoutMs = 60000);

// argv run inside network namespace `ns` (ip netns exec).
std::vector<std::string> InNetns(const std::string& ns, std::vector<std::string> argv);

// Whether an executable of that name is on PATH (or in the sbin folders).
bool OnPath(const char* program);

// A fresh folder below /tmp ("" when it cannot be made), removed with its
// contents when the object goes.
struct TempTree {
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  std::string path;
};

// A network namespace with its loopback up.
bool AddNamespace(const std::string& ns);

// A veth pair from namespace `a` (device `deviceA`, "x.x.x.x/24" `addressA`)
// to namespace `b` (`deviceB`, `addressB`), both ends up.
bool LinkNamespaces(const std::string& a, const std::string& deviceA, const std::string& addressA,
                    const std::string& b, const std::string& deviceB, const std::string& addressB);

// A media folder of `count` names (item00000.mp3 ...) for one short tone
// made by ffmpeg at `tone`: hard links, so the servers list every path.
// "" when done, else what failed ("ffmpeg failed", "cannot link the items").
std::string MakeToneItems(const std::string& tone, const std::string& items, int count);

// A mutex that its holder may lock again (upnp_mutex, sem_response).
void InitRecursiveMutex(pthread_mutex_t* mutex);

}  // namespace kv_bench
