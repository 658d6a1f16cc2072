#include "bench_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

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

void Keep(std::size_t value) { g_sink = g_sink + value; }

}  // namespace kv_bench
