// A remote device's byte stream, read through the application's callbacks
// and the remote library: any stream gives keys or nothing, never a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include <cstdlib>

#include "app/memory.h"
#include "app/remote_input.h"
#include "rmremote.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static void* buffer = std::malloc(kZoneSize);
  pZ0 = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buffer, kZoneSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return 0;
  // Chunk sizes come from the first byte so reads split words differently.
  size_t chunk = size ? (data[0] % 7) + 1 : 1;
  for (size_t off = 1; off < size && off < 60000;) {
    size_t n = size - off < chunk ? size - off : chunk;
    if (write(p[1], data + off, n) != static_cast<ssize_t>(n)) break;
    off += n;
  }
  close(p[1]);
  RemoteResetPreviousKey();
  RMint32 holder = p[0];
  RMremote* remote = RMFremoteOpenEx(&holder, PseudoFileReadWithTimeout, RMFlushCallback,
                                     RMSleepCallback, PseudoFileAvailable);
  if (remote) {
    for (int i = 0; i < 64; ++i) {
      RMint32 key = RMFremoteWaitSymbol(remote, 0);
      if (key < 0 || key > 255) __builtin_trap();
    }
    RMFremoteRelease(remote);
  }
  close(p[0]);
  return 0;
}
