// Fuzzes Read against scripted VOD answers: statuses, delivered and
// reported counts and read sizes chosen by the input, with session calls
// mixed in. The count returned never exceeds the size, nothing is written
// past it, and no call ever reaches the VOD functions with a closed or
// null handle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/sim_vod.h"
#include "streamsource/stream_source.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;
const RMstatus kStatuses[] = {RM_OK, RM_OK, RM_OK, RM_ERRORENDOFFILE, RM_ERRORENDOFSTREAM, RM_ERROR, RM_TIMEOUT};

struct Input {
  const std::uint8_t* p;
  std::size_t left;
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && left > 0; ++i, --left) v = (v << 8) | *p++;
    return v;
  }
};

char kUrl[] = "vod://fuzz";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim_vod_reset();
  sim_vod_set_scripted(1);
  Input in{data, size};
  REDEV::CStreamSource object;
  REDEV::IDataSource& source = object;
  std::vector<std::uint8_t> buffer;
  while (in.left > 0) {
    std::uint32_t op = in.Take(1);
    if (op % 8 == 0) {
      source.Open(kUrl, nullptr);
      continue;
    }
    if (op % 8 == 1) {
      source.Close(nullptr);
      continue;
    }
    if (op % 8 == 2) {
      object.Play(1, nullptr);
      continue;
    }
    // A read: size, then up to 8 scripted answers.
    unsigned long want = in.Take(2) % 4097;
    std::vector<SimVodRead> script;
    for (std::uint32_t n = in.Take(1) % 9; n > 0 && in.left > 0; --n) {
      SimVodRead r;
      r.status = kStatuses[in.Take(1) % (sizeof kStatuses / sizeof kStatuses[0])];
      r.bytes = in.Take(2) % 5000;
      r.reported = in.Take(1) & 1 ? in.Take(2) % 6000 : r.bytes;
      script.push_back(r);
    }
    sim_vod_script_reads(script.data(), script.size());
    buffer.assign(want + kGuard, kGuardByte);
    REDEV::IDataSource::EDSResult result;
    RMint32 got = source.Read(nullptr, want, buffer.data(), &result);
    if (got < -1 || (got > 0 && static_cast<unsigned long>(got) > want)) std::abort();
    for (std::size_t i = want; i < buffer.size(); ++i) {
      if (buffer[i] != kGuardByte) std::abort();
    }
  }
  source.Close(nullptr);
  if (sim_vod_bad_handle_calls() != 0 || sim_vod_live_sessions() != 0) std::abort();
  return 0;
}
