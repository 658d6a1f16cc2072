// Building, cloning and querying packets.

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "packet_store.h"

using namespace ilib_packet;

namespace {

// A null text passes only with length 0, so a caller can set an empty text without having a
// pointer. A negative length fails.
bool ValidText(const char* text, int length) { return length >= 0 && (text || length == 0); }

// Replaces a start-line text with a copy the packet owns.
void Replace(PacketHeader* packet, char** slot, int* lengthSlot, unsigned bit, char* copy,
             int length) {
  // The old text is freed only if its ownership bit is set. In a parsed packet the slot can point
  // into the received buffer or at a copy held by the store, and freeing either here would corrupt
  // the heap.
  if (packet->Store->Owned & bit) std::free(*slot);
  *slot = copy;
  *lengthSlot = length;
  packet->Store->Owned |= bit;
}

// Reads n bytes from both texts without looking for a terminator, so the caller must have compared
// the lengths first.
bool EqualNoCase(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    // The casts are needed because tolower is undefined for negative values, which a plain char
    // can hold for bytes from 0x80 up.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

PacketHeader* ILibCreateEmptyPacket() {
  PacketHeader* packet = NewPacket();
  if (!packet) return nullptr;
  static char kVersion10[] = "1.0";
  // The version is a static array, and OwnsVersion stays 0 from the zeroed allocation, so neither
  // ILibSetVersion nor the destructor tries to free it.
  packet->Version = kVersion10;
  packet->VersionLength = 3;
  // -1 marks a request: ILibGetRawPacket writes a request line until ILibSetStatusCode stores
  // another code.
  packet->StatusCode = -1;
  packet->OwnsStrings = 1;
  return packet;
}

int ILibSetDirective(PacketHeader* packet, const char* directive, int directiveLength,
                     const char* directiveObject, int directiveObjectLength) {
  if (!packet || !ValidText(directive, directiveLength) ||
      !ValidText(directiveObject, directiveObjectLength)) {
    return -1;
  }
  // Both copies are made before the packet changes. A failed allocation thus leaves the old texts
  // in place, and the arguments may even be the packet's own texts, since they are read before
  // Replace frees them.
  char* d = HeapCopy(directive, directiveLength);
  char* o = HeapCopy(directiveObject, directiveObjectLength);
  if (!d || !o) {
    std::free(d);
    std::free(o);
    return -1;
  }
  Replace(packet, &packet->Directive, &packet->DirectiveLength, kOwnDirective, d, directiveLength);
  Replace(packet, &packet->DirectiveObject, &packet->DirectiveObjectLength, kOwnDirectiveObject,
          o, directiveObjectLength);
  packet->OwnsStrings = 1;
  return 0;
}

int ILibSetStatusCode(PacketHeader* packet, int statusCode, const char* statusText,
                      int statusTextLength) {
  if (!packet || !ValidText(statusText, statusTextLength)) return -1;
  char* t = HeapCopy(statusText, statusTextLength);
  if (!t) return -1;
  packet->StatusCode = statusCode;
  Replace(packet, &packet->StatusText, &packet->StatusTextLength, kOwnStatusText, t,
          statusTextLength);
  packet->OwnsStrings = 1;
  return 0;
}

int ILibSetVersion(PacketHeader* packet, const char* version, int versionLength) {
  if (!packet || !ValidText(version, versionLength)) return -1;
  char* v = HeapCopy(version, versionLength);
  if (!v) return -1;
  // Frees only a version set by an earlier call; the static default and a parsed version do not
  // belong to the heap slot.
  if (packet->OwnsVersion) std::free(packet->Version);
  packet->Version = v;
  packet->VersionLength = versionLength;
  packet->OwnsVersion = 1;
  return 0;
}

int ILibAddHeaderLine(PacketHeader* packet, const char* name, int nameLength, const char* value,
                      int valueLength) {
  if (!packet || !ValidText(name, nameLength) || !ValidText(value, valueLength)) return -1;
  char* n = HeapCopy(name, nameLength);
  char* v = HeapCopy(value, valueLength);
  // The field is taken last because a slot cannot be handed back to the store. If any of the three
  // steps fails, the packet's list is untouched and the copies are released here.
  HeaderField* f = (n && v) ? NewField(packet) : nullptr;
  if (!f) {
    std::free(n);
    std::free(v);
    return -1;
  }
  f->Name = n;
  f->NameLength = nameLength;
  f->Value = v;
  f->ValueLength = valueLength;
  // From here the destructor frees both copies. A name that is already present is not replaced;
  // the new field simply follows it.
  f->OwnsStrings = 1;
  AppendField(packet, f);
  return 0;
}

// Answers a copy of the first matching value, which the caller must free. Null means no match, a
// bad argument or a failed allocation.
char* ILibGetHeaderLine(PacketHeader* packet, const char* name, int nameLength) {
  if (!packet || !name || nameLength < 0) return nullptr;
  for (HeaderField* f = packet->FirstField; f; f = f->Next) {
    if (f->NameLength != nameLength || !EqualNoCase(f->Name, name, nameLength)) continue;
    int spaces = 0;
    while (spaces < f->ValueLength && f->Value[spaces] == ' ') ++spaces;
    if (f->ValueLength - spaces == 1) return HeapCopy(f->Value, f->ValueLength);
    return HeapCopy(f->Value + spaces, f->ValueLength - spaces);
  }
  return nullptr;
}

// Builds the clone through the public setters, so it holds its own copies and can outlive the
// source and the buffer the source was parsed from.
PacketHeader* ILibClonePacket(PacketHeader* packet) {
  if (!packet) return nullptr;
  PacketHeader* c = ILibCreateEmptyPacket();
  if (!c) return nullptr;
  bool ok = true;
  if (packet->Directive) {
    ok = ILibSetDirective(c, packet->Directive, packet->DirectiveLength,
                          packet->DirectiveObject ? packet->DirectiveObject : "",
                          packet->DirectiveObject ? packet->DirectiveObjectLength : 0) == 0;
  }
  // Set separately because ILibSetStatusCode runs only when there is a status text; a response
  // without one would otherwise keep the -1 of a new packet.
  c->StatusCode = packet->StatusCode;
  if (ok && packet->StatusText) {
    ok = ILibSetStatusCode(c, packet->StatusCode, packet->StatusText,
                           packet->StatusTextLength) == 0;
  }
  if (ok && packet->Version) {
    ok = ILibSetVersion(c, packet->Version, packet->VersionLength) == 0;
  }
  for (HeaderField* f = packet->FirstField; ok && f; f = f->Next) {
    ok = ILibAddHeaderLine(c, f->Name, f->NameLength, f->Value, f->ValueLength) == 0;
  }
  c->LocalAddress = packet->LocalAddress;
  if (!ok) {
    ILibDestructPacket(c);
    return nullptr;
  }
  return c;
}
