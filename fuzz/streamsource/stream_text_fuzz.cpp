// Fuzzes the stream texts of AddStream and RemoveStream, with the IP filter
// driver stand-in as the driver. Each line of the input is one call: its
// first byte picks add or remove, the rest is the text. Runs in a network
// namespace of its own so joins never reach a real network. After each
// input the object is gone and no descriptor may be left.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "private_net.h"
#include "sim/sim_ipfilter.h"
#include "streamsource/filter_control.h"

namespace {

char kNode[] = "/dev/ipfilter";
constexpr std::size_t kMaxCalls = 24;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!streamsource_test::EnterPrivateNetwork(true)) {
    std::fprintf(stderr, "stream_text_fuzz: %s\n", streamsource_test::kNoPrivateNetwork);
    std::exit(1);
  }
  static char root[] = "/tmp/stream_text_fuzz-XXXXXX";
  if (!mkdtemp(root)) std::abort();
  setenv("DEVICE_ROOT", root, 1);
  std::string dev = std::string(root) + "/dev";
  mkdir(dev.c_str(), 0755);
  if (sim_ipfilter_install(kNode) != 0) std::abort();
  // The texts are printed on every call: keep them out of the fuzzer's
  // output. Only the stdio streams go: descriptor 2 stays, so a sanitizer's
  // report still shows.
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  if (!quiet || !std::freopen("/dev/null", "w", stdout)) std::abort();
  stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int before = streamsource_test::OpenDescriptors();
  {
    REDEV_DTV::CFilterControl filter(kNode);
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (std::size_t calls = 0; at < input.size() && calls < kMaxCalls; ++calls) {
      std::size_t end = input.find('\n', at);
      if (end == std::string::npos) end = input.size();
      std::string line = input.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      bool add = (static_cast<unsigned char>(line[0]) & 1) == 0;
      std::string text = line.substr(1);  // may hold NULs: the call sees the first part
      int r = add ? filter.AddStream(&text[0]) : filter.RemoveStream(&text[0]);
      if (r != 1 && r != -1) std::abort();
    }
  }
  if (streamsource_test::OpenDescriptors() != before) std::abort();  // a socket leaked
  return 0;
}
