// Feeds a byte stream through the remote library: each read takes a
// control byte (how many bytes the callback delivers, or nothing/error)
// followed by that many bytes of the stream. Time never really passes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rmremote.h"

namespace {

struct Stream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  RMuint32 previous;  // the callback drops repeats, as kelvaro's does
  bool dropRepeats;
};

RMint32 StreamRead(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs) {
  (void)timeoutUs;
  Stream* s = static_cast<Stream*>(file);
  if (s->at >= s->size) return 0;
  const std::uint8_t control = s->data[s->at++];
  if (control >= 0xf0) return -1;  // read error
  RMuint32 want = control % 8;     // 0 nothing, 1..3 part of a word, 4 a word, 5..7 too many
  std::size_t left = s->size - s->at;
  RMuint32 n = want < size ? want : size;
  if (n > left) n = static_cast<RMuint32>(left);
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  if (n == 4 && s->dropRepeats) {
    RMuint32 word = static_cast<RMuint32>(buffer[0]) | static_cast<RMuint32>(buffer[1]) << 8 |
                    static_cast<RMuint32>(buffer[2]) << 16 | static_cast<RMuint32>(buffer[3]) << 24;
    if (word == s->previous) return 0;
    s->previous = word;
  }
  return want > 4 ? static_cast<RMint32>(want) : static_cast<RMint32>(n);
}

RMint32 StreamFlush(void*) { return 0; }
void NoSleep(RMuint64) {}
RMbool StreamAvailable(void* file) {
  Stream* s = static_cast<Stream*>(file);
  return s->at < s->size ? TRUE : FALSE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Stream s{data, size, 1, 0, (data[0] & 1) != 0};
  RMremote* remote = RMFremoteOpenEx(&s, StreamRead, StreamFlush, NoSleep, StreamAvailable);
  if (!remote) return 0;
  // The time-out from the first byte: poll, a short or a long wait (never
  // without limit: once the stream ends nothing would end the wait).
  const RMint64 timeout = (data[0] & 6) == 0 ? 0 : ((data[0] & 6) == 2 ? 1000 : 100000);
  for (int waits = 0; waits < 4096 && s.at < s.size; ++waits) {
    RMint32 key = RMFremoteWaitSymbol(remote, timeout);
    if (key < 0 || key > 255) __builtin_trap();
    RMFremoteSymbolAvailable(remote);
  }
  RMFremoteRelease(remote);
  return 0;
}
