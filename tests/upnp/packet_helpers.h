// Parsing from an exactly sized heap copy, and reading packets back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_packet.h"

namespace upnp_test {

// Ties a packet to the bytes it was parsed from and reads it back as strings. The buffer is
// declared first and so outlives the packet, which the destructor frees before the members go;
// copying is barred because two owners would free the same packet twice. The readers go by the
// stored lengths, not by terminators.
struct Parsed {
  explicit Parsed(const std::string& bytes) : buffer(bytes) {
    packet = ILibParsePacketHeader(buffer.data, 0, buffer.length());
  }
  ~Parsed() { ILibDestructPacket(packet); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  ExactCopy buffer;
  PacketHeader* packet;
};

// The length keeps zero bytes inside a text, and "<null>" keeps an absent text apart from an empty
// one.
inline std::string Text(const char* p, int n) {
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string("<null>");
}

inline std::vector<std::pair<std::string, std::string>> Fields(PacketHeader* p) {
  std::vector<std::pair<std::string, std::string>> out;
  for (HeaderField* f = p->FirstField; f; f = f->Next) {
    out.emplace_back(Text(f->Name, f->NameLength), Text(f->Value, f->ValueLength));
  }
  return out;
}

inline std::string Raw(PacketHeader* p) {
  char* buf = nullptr;
  // The buffer belongs to the caller and is freed below.
  int n = ILibGetRawPacket(p, &buf);
  std::string s = buf ? std::string(buf, static_cast<std::size_t>(n)) : "<failed>";
  std::free(buf);
  return s;
}

// Every text of the packet is zero-terminated at its length.
inline bool AllTerminated(PacketHeader* p) {
  // An absent text passes, as an answer has no method.
  auto ok = [](const char* t, int n) { return !t || t[n] == '\0'; };
  bool all = ok(p->Directive, p->DirectiveLength) &&
             ok(p->DirectiveObject, p->DirectiveObjectLength) &&
             ok(p->StatusText, p->StatusTextLength) && ok(p->Version, p->VersionLength);
  for (HeaderField* f = p->FirstField; f; f = f->Next) {
    all = all && ok(f->Name, f->NameLength) && ok(f->Value, f->ValueLength);
  }
  return all;
}

}  // namespace upnp_test
