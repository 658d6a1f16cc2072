/*
 * Owns the memory behind a packet: the header and its store share one zeroed allocation, header
 * fields come from an inline array and then from chained blocks, and copied texts hang on a list
 * of their own. Fields do not move once handed out, so the links between them stay valid as more
 * are added. A field is first taken with NewField and then linked with AppendField, and
 * ILibDestructPacket releases everything at once.
 */
#include <cstdlib>
#include <cstring>

#include "packet_store.h"

namespace ilib_packet {

// Shared by packets as the text of absent parts, so it must be neither freed nor written to.
char kEmptyText[1] = {'\0'};

constexpr int kBlockFields = 64;

struct FieldBlock {
  FieldBlock* Next;
  int Used;
  HeaderField Fields[kBlockFields];
};

struct CopiedText {
  CopiedText* Next;  // the copied bytes follow the record
};

namespace {

struct PacketAllocation {
  // Must stay the first member: the destructor passes the header's address to free, which has to
  // be the start of the allocation.
  PacketHeader Header;
  ILibPacketStore Store;
};

}  // namespace

PacketHeader* NewPacket() {
  auto* a = static_cast<PacketAllocation*>(std::calloc(1, sizeof(PacketAllocation)));
  if (!a) return nullptr;
  a->Header.Store = &a->Store;
  return &a->Header;
}

// Answers a zeroed field that is not yet in the packet's list. Until AppendField links it, the
// destructor does not see any texts it owns.
HeaderField* NewField(PacketHeader* packet) {
  ILibPacketStore* s = packet->Store;
  if (s->InlineUsed < kInlineFields) {
    HeaderField* f = &s->Inline[s->InlineUsed++];
    std::memset(f, 0, sizeof(*f));
    return f;
  }
  if (!s->Blocks || s->Blocks->Used == kBlockFields) {
    auto* b = static_cast<FieldBlock*>(std::malloc(sizeof(FieldBlock)));
    if (!b) return nullptr;
    // The new block goes to the front, so only the first block can have free slots and no search
    // is needed.
    b->Next = s->Blocks;
    b->Used = 0;
    s->Blocks = b;
  }
  HeaderField* f = &s->Blocks->Fields[s->Blocks->Used++];
  std::memset(f, 0, sizeof(*f));
  return f;
}

void AppendField(PacketHeader* packet, HeaderField* field) {
  field->Next = nullptr;
  if (packet->LastField) {
    packet->LastField->Next = field;
  } else {
    packet->FirstField = field;
  }
  packet->LastField = field;
}

// The copy lives until the packet is destroyed and must not be freed by itself, since it sits
// inside a larger allocation.
char* KeepCopy(PacketHeader* packet, const char* text, int length) {
  if (length < 0) return nullptr;
  auto* c = static_cast<CopiedText*>(
      std::malloc(sizeof(CopiedText) + static_cast<std::size_t>(length) + 1));
  if (!c) return nullptr;
  char* copy = reinterpret_cast<char*>(c + 1);
  if (length) std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = '\0';
  c->Next = packet->Store->Copies;
  packet->Store->Copies = c;
  return copy;
}

// Unlike KeepCopy, the result is a plain heap block that its holder must free.
char* HeapCopy(const char* text, int length) {
  if (length < 0) return nullptr;
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!out) return nullptr;
  if (length) std::memcpy(out, text, static_cast<std::size_t>(length));
  out[length] = '\0';
  return out;
}

}  // namespace ilib_packet

void ILibDestructPacket(PacketHeader* packet) {
  if (!packet) return;
  using namespace ilib_packet;
  ILibPacketStore* s = packet->Store;
  // Field texts go first, because the list runs through the blocks released below.
  for (HeaderField* f = packet->FirstField; f; f = f->Next) {
    if (f->OwnsStrings) {
      std::free(f->Name);
      std::free(f->Value);
    }
  }
  if (s->Owned & kOwnDirective) std::free(packet->Directive);
  if (s->Owned & kOwnDirectiveObject) std::free(packet->DirectiveObject);
  if (s->Owned & kOwnStatusText) std::free(packet->StatusText);
  // The packet's OwnsStrings flag decides about the body only; the start-line texts follow the
  // bits in Owned.
  if (packet->OwnsStrings) std::free(packet->Body);
  if (packet->OwnsVersion) std::free(packet->Version);
  for (FieldBlock* b = s->Blocks; b;) {
    FieldBlock* next = b->Next;
    std::free(b);
    b = next;
  }
  for (CopiedText* c = s->Copies; c;) {
    CopiedText* next = c->Next;
    std::free(c);
    c = next;
  }
  std::free(packet);  // the store lives in the same allocation
}
