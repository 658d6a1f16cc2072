// HTTP header parsing from an exactly sized copy: parse, look up, clone,
// serialise and parse the serialised form again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_packet.h"

namespace {

char* Copy(const std::uint8_t* data, std::size_t size) {
  auto* buf = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(buf, data, size);
  return buf;
}

void Exercise(PacketHeader* p) {
  static const char* const kNames[] = {"HOST", "NT", "NTS", "LOCATION", "Content-Length", ""};
  for (const char* n : kNames) std::free(ILibGetHeaderLine(p, n, static_cast<int>(std::strlen(n))));
  for (HeaderField* f = p->FirstField; f; f = f->Next) {
    std::free(ILibGetHeaderLine(p, f->Name, f->NameLength));
  }
  PacketHeader* clone = ILibClonePacket(p);
  char* raw = nullptr;
  int n = ILibGetRawPacket(clone ? clone : p, &raw);
  if (raw && n >= 0) {
    char* again = Copy(reinterpret_cast<const std::uint8_t*>(raw), static_cast<std::size_t>(n));
    ILibDestructPacket(ILibParsePacketHeader(again, 0, n));
    std::free(again);
  }
  std::free(raw);
  ILibDestructPacket(clone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  char* buf = Copy(data, size);
  PacketHeader* p = ILibParsePacketHeader(buf, 0, static_cast<int>(size));
  if (p) Exercise(p);
  ILibDestructPacket(p);
  std::free(buf);
  // A range in the middle of the buffer, as the HTTP client parses it.
  if (size > 2) {
    buf = Copy(data, size);
    int offset = data[0] % static_cast<int>(size);
    int length = static_cast<int>(size) - offset - 1;
    ILibDestructPacket(ILibParsePacketHeader(buf, offset, length));
    std::free(buf);
  }
  return 0;
}
