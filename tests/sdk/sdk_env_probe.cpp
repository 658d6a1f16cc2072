// A small program driving the SDK from the environment alone (SIM_TRACE,
// SIM_FAIL, SIM_TIME_SCALE, SIM_BOARDS), as kelvaro is driven. Prints one
// line: what each call answered and how long the remote wait really took.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/time_scale.h"
#include "rmcore.h"
#include "rmremote.h"
#include "rua.h"

namespace {

void* Idle(void*) { return nullptr; }
RMint32 EndOfFile(void*, RMuint8*, RMuint32, RMint64) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  const RMuint32 board = argc > 1 ? static_cast<RMuint32>(std::strtoul(argv[1], nullptr, 10)) : 0;
  std::vector<unsigned char> buffer(65536);
  RMzone zone = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buffer.data(), buffer.size());
  struct RUA* chip = nullptr;
  RMstatus rua = RUACreateInstance(&chip, board);
  RMthread thread = RMCreateThread("upnpThread", Idle, nullptr);
  RMremote* remote = RMFremoteOpenEx(nullptr, EndOfFile, nullptr, nullptr, nullptr);
  std::uint64_t start = kv::MonotonicMicros();
  RMint32 key = remote ? RMFremoteWaitSymbol(remote, 200000) : -1;
  std::uint64_t spent = kv::MonotonicMicros() - start;
  std::printf("zone=%s rua=%ld thread=%s remote=%s key=%ld spent=%llu\n", zone ? "ok" : "failed",
              static_cast<long>(rua), thread ? "ok" : "failed", remote ? "ok" : "failed",
              static_cast<long>(key), static_cast<unsigned long long>(spent));
  RMFremoteRelease(remote);
  RMWaitForThreadToFinish(thread);
  if (chip) RUADestroyInstance(chip);
  if (zone) RMDeleteZone(nullptr, zone);
  return 0;
}
