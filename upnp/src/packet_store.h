// Bookkeeping behind a PacketHeader: where its field records come from,
// which of its start-line texts it owns, and the texts it copied out of a
// parsed range. Internal to the packet module.
#pragma once

#include "upnp/ilib_packet.h"

namespace ilib_packet {

enum OwnedText : unsigned {
  kOwnDirective = 1u << 0,
  kOwnDirectiveObject = 1u << 1,
  kOwnStatusText = 1u << 2,
};

struct FieldBlock;
struct CopiedText;

constexpr int kInlineFields = 24;

}  // namespace ilib_packet

struct ILibPacketStore {
  unsigned Owned;  // OwnedText bits
  int InlineUsed;
  ilib_packet::FieldBlock* Blocks;   // further field records, newest first
  ilib_packet::CopiedText* Copies;   // texts copied out of the parsed range
  HeaderField Inline[ilib_packet::kInlineFields];
};

namespace ilib_packet {

// A packet with every field zero (and its store), or NULL.
PacketHeader* NewPacket();
// A zeroed field record owned by the packet (not linked), or NULL.
HeaderField* NewField(PacketHeader* packet);
void AppendField(PacketHeader* packet, HeaderField* field);
// A zero-terminated copy kept by the packet until it is destroyed, or NULL.
char* KeepCopy(PacketHeader* packet, const char* text, int length);
// A zero-terminated heap copy, or NULL.
char* HeapCopy(const char* text, int length);

// The empty text every missing part points at.
extern char kEmptyText[1];

}  // namespace ilib_packet
