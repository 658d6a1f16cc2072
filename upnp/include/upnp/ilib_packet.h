// The one record for every HTTP message the stack reads or writes: start
// line, header fields and an optional body. A parsed packet points into the
// caller's buffer; a built one owns copies of what it was given.
#pragma once

#include <cstdint>

struct HeaderField {
  char* Name;
  int NameLength;
  char* Value;
  int ValueLength;
  int OwnsStrings;  // non-zero: Name and Value belong to the field
  HeaderField* Next;
};

struct ILibPacketStore;  // bookkeeping of this module

struct PacketHeader {
  char* Directive;  // request method; NULL in a response
  int DirectiveLength;
  char* DirectiveObject;  // request target; NULL in a response
  int DirectiveObjectLength;
  int StatusCode;  // -1 marks a request
  char* StatusText;
  int StatusTextLength;
  char* Version;  // without "HTTP/"
  int VersionLength;
  char* Body;
  int BodyLength;
  int OwnsStrings;  // Body is freed with the packet when set
  int OwnsVersion;
  HeaderField* FirstField;
  HeaderField* LastField;
  std::uint32_t LocalAddress;
  ILibPacketStore* Store;  // field blocks, copies and ownership of the texts
};

// Parses the start line and header lines of the `length` bytes at
// buffer + offset, writing zero bytes into that range only. Texts that end at
// the end of the range are copied into the packet. Every text it exposes is
// zero-terminated. NULL for a negative offset or length, a header line
// without ":", or no memory.
PacketHeader* ILibParsePacketHeader(char* buffer, int offset, int length);

// Every field zero except Version "1.0", StatusCode -1 and OwnsStrings set.
// NULL when memory runs out.
PacketHeader* ILibCreateEmptyPacket();

// The setters store zero-terminated copies and answer 0, or -1 (packet
// unchanged) for a negative length or no memory.
int ILibSetDirective(PacketHeader* packet, const char* directive, int directiveLength,
                     const char* directiveObject, int directiveObjectLength);
int ILibSetStatusCode(PacketHeader* packet, int statusCode, const char* statusText,
                      int statusTextLength);
int ILibSetVersion(PacketHeader* packet, const char* version, int versionLength);
int ILibAddHeaderLine(PacketHeader* packet, const char* name, int nameLength, const char* value,
                      int valueLength);

// A new zero-terminated copy of the value of the first field whose name
// equals `name` over exactly `nameLength` bytes, ignoring case; NULL when
// there is none. Leading spaces are left out unless exactly one character
// follows them. The caller frees the result.
char* ILibGetHeaderLine(PacketHeader* packet, const char* name, int nameLength);

// Serialises the packet into one new buffer (plus one zero byte not counted)
// and answers its length; values over 800 characters are folded. -1 and NULL
// when memory runs out or the packet would exceed 2 GiB.
int ILibGetRawPacket(PacketHeader* packet, char** buffer);

// A copy of everything but the body; NULL when memory runs out.
PacketHeader* ILibClonePacket(PacketHeader* packet);
void ILibDestructPacket(PacketHeader* packet);

// Cuts `text` into pieces of `pieceSize` bytes (a size <= 0 is one piece)
// with the delimiter between them, into a new buffer without terminator.
// Answers the output length, or -1 (and NULL) for bad lengths or no memory.
int ILibFragmentText(const char* text, int textLength, const char* delimiter, int delimiterLength,
                     int pieceSize, char** output);
int ILibFragmentTextLength(const char* text, int textLength, const char* delimiter,
                           int delimiterLength, int pieceSize);
