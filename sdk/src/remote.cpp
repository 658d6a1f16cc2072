// Remote-control library: reads 4-byte little-endian words through the
// caller's callbacks and answers them as key codes.
#include <cerrno>
#include <ctime>

#include "common/time_scale.h"
#include "rmremote.h"
#include "sdk_object.h"
#include "sim_internal.h"

namespace {

constexpr RMuint32 kRemoteMagic = 0x52454d4fu;
constexpr RMuint32 kWordBytes = 4;
constexpr RMuint32 kMaxKeyCode = 255;
// Reads in one wait that brought no key (releases, unknown words, parts of
// words) before the rest of the time-out is slept out: a callback that
// keeps answering at once cannot make the wait spin.
constexpr unsigned kMaxReadsPerWait = 64;
// A wait without limit whose callback answered nothing pauses this long
// (nominal) before it reads again.
constexpr RMuint64 kIdleSliceUs = 20000;

}  // namespace

struct _RMremote {
  RMuint32 magic = kRemoteMagic;
  void* file = nullptr;
  RMremoteReadCallback read = nullptr;
  RMremoteFlushCallback flush = nullptr;
  RMremoteSleepCallback sleep = nullptr;
  RMremoteAvailableCallback available = nullptr;
};

namespace {

RMremote* Valid(RMremote* r) { return r && r->magic == kRemoteMagic ? r : nullptr; }

RMuint32 LittleEndianWord(const RMuint8* b) {
  return static_cast<RMuint32>(b[0]) | static_cast<RMuint32>(b[1]) << 8 |
         static_cast<RMuint32>(b[2]) << 16 | static_cast<RMuint32>(b[3]) << 24;
}

RMuint64 Remaining(RMuint64 start, RMuint64 total) {
  const RMuint64 spent = kv::MonotonicMicros() - start;
  return spent < total ? total - spent : 0;
}

// Real microseconds, through the caller's sleep callback when there is one.
void Sleep(const RMremote* r, RMuint64 us) {
  if (us == 0) return;
  if (r->sleep) {
    r->sleep(us);
    return;
  }
  timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>((us % 1000000u) * 1000u)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

enum class ReadResult { Key, NoKey, Nothing };

// One read of one word. A whole word 1..255 is a key; 0 (key released),
// other words and parts of a word are no key; a count of 0, below 0 or
// above the size asked for means nothing arrived.
ReadResult ReadWord(const RMremote* r, RMint64 timeoutUs, RMint32* key) {
  RMuint8 word[kWordBytes] = {0, 0, 0, 0};
  const RMint32 n = r->read(r->file, word, kWordBytes, timeoutUs);
  if (n <= 0 || n > static_cast<RMint32>(kWordBytes)) return ReadResult::Nothing;
  if (n < static_cast<RMint32>(kWordBytes)) return ReadResult::NoKey;
  const RMuint32 code = LittleEndianWord(word);
  if (code == 0 || code > kMaxKeyCode) return ReadResult::NoKey;
  *key = static_cast<RMint32>(code);
  return ReadResult::Key;
}

RMint32 WaitForever(const RMremote* r) {
  RMint32 key = 0;
  for (unsigned reads = 1;; ++reads) {
    ReadResult got = ReadWord(r, -1, &key);
    if (got == ReadResult::Key) return key;
    if (got == ReadResult::Nothing || reads >= kMaxReadsPerWait) {
      Sleep(r, kv::ScaledMicros(kIdleSliceUs));
      reads = 0;
    }
  }
}

RMint32 WaitAtMost(const RMremote* r, RMuint64 total) {
  const RMuint64 start = kv::MonotonicMicros();
  RMint32 key = 0;
  for (unsigned reads = 1;; ++reads) {
    ReadResult got = ReadWord(r, static_cast<RMint64>(Remaining(start, total)), &key);
    if (got == ReadResult::Key) return key;
    const RMuint64 left = Remaining(start, total);
    if (got == ReadResult::Nothing || reads >= kMaxReadsPerWait) {
      // At end of file the callback answers at once: wait the time out
      // here rather than ask again.
      Sleep(r, left);
      return 0;
    }
    if (left == 0) return 0;
  }
}

}  // namespace

extern "C" {

RMremote* RMFremoteOpenEx(void* file, RMremoteReadCallback read, RMremoteFlushCallback flush,
                          RMremoteSleepCallback sleep, RMremoteAvailableCallback available) {
  RMremote* r = nullptr;
  if (!sim_should_fail("RMFremoteOpenEx", nullptr) && read) {
    r = sdk::NewObject<RMremote>();
    if (r) {
      r->file = file;
      r->read = read;
      r->flush = flush;
      r->sleep = sleep;
      r->available = available;
      if (r->flush) r->flush(r->file);
    }
  }
  sim_trace("RMFremoteOpenEx", "\"result\":\"%s\"", r ? "ok" : "failed");
  return r;
}

RMint32 RMFremoteWaitSymbol(RMremote* remote, RMint64 timeoutUs) {
  RMremote* r = Valid(remote);
  RMint32 key = 0;
  if (r) key = timeoutUs < 0 ? WaitForever(r) : WaitAtMost(r, kv::ScaledMicros(static_cast<RMuint64>(timeoutUs)));
  sim_trace("RMFremoteWaitSymbol", "\"timeout\":%lld,\"key\":%ld", static_cast<long long>(timeoutUs),
            static_cast<long>(key));
  return key;
}

RMbool RMFremoteSymbolAvailable(RMremote* remote) {
  RMremote* r = Valid(remote);
  if (!r || !r->available) return FALSE;
  return r->available(r->file) ? TRUE : FALSE;
}

void RMFremoteRelease(RMremote* remote) {
  RMremote* r = Valid(remote);
  if (!r) return;
  r->magic = 0;
  sdk::DeleteObject(r);
  sim_trace("RMFremoteRelease", "\"result\":\"ok\"");
}

}  // extern "C"
