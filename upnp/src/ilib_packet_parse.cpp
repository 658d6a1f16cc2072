// In-place parser of an HTTP start line and header block. Received bytes are
// data: a zero byte is an ordinary character, every scan is bounded by the
// range, and zero bytes are written only inside [offset, offset + length).

#include <cstdlib>
#include <cstring>

#include "packet_store.h"
#include "upnp/ilib_strings.h"

using namespace ilib_packet;

namespace {

struct Range {
  char* begin;
  char* end;  // one past the last byte of the whole parsed range
};

// The '\r' of the next "\r\n" in [p, end), or end when there is none.
char* FindLineEnd(char* p, char* end) {
  while (p < end) {
    auto* cr = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (!cr) return end;
    if (cr + 1 < end && cr[1] == '\n') return cr;
    p = cr + 1;
  }
  return end;
}

char* FindByte(char* p, char* end, char c) {
  return static_cast<char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// Zero-terminates [text, text + length): in place when the byte after it is
// still inside the range, else as a copy kept by the packet.
char* Terminate(PacketHeader* packet, const Range& r, char* text, int length) {
  if (length == 0 && text >= r.end) return kEmptyText;
  if (text + length < r.end) {
    text[length] = '\0';
    return text;
  }
  return KeepCopy(packet, text, length);
}

// A status code of decimal digits only, 0-999; anything else is 0.
int StatusCodeOf(const char* p, const char* end) {
  if (p >= end) return 0;
  int value = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    if (value > 999) return 0;
  }
  return value;
}

char* AfterLastSlash(char* p, char* end) {
  char* out = p;
  for (char* c = p; c < end; ++c) {
    if (*c == '/') out = c + 1;
  }
  return out;
}

bool ParseStartLine(PacketHeader* packet, const Range& r, char* line, char* lineEnd) {
  char* sp1 = FindByte(line, lineEnd, ' ');
  char* word1End = sp1 ? sp1 : lineEnd;
  bool response = word1End - line >= 5 && std::memcmp(line, "HTTP/", 5) == 0;

  char* word2 = sp1 ? sp1 + 1 : lineEnd;
  char* sp2 = sp1 ? FindByte(word2, lineEnd, ' ') : nullptr;
  char* word2End = sp2 ? sp2 : lineEnd;

  if (response) {
    char* version = AfterLastSlash(line, word1End);
    packet->StatusCode = sp1 ? StatusCodeOf(word2, word2End) : 0;
    char* text = sp2 ? sp2 + 1 : lineEnd;
    // Terminate the later text first: its end may be the byte after the version.
    packet->StatusTextLength = static_cast<int>(lineEnd - text);
    packet->StatusText = sp2 ? Terminate(packet, r, text, packet->StatusTextLength) : kEmptyText;
    packet->VersionLength = static_cast<int>(word1End - version);
    packet->Version = Terminate(packet, r, version, packet->VersionLength);
    return packet->StatusText && packet->Version;
  }

  packet->StatusCode = -1;
  // The version comes from the line's last word when there are three or more.
  char* lastWord = nullptr;
  if (sp2) {
    lastWord = sp2 + 1;
    for (char* c = lineEnd; c > sp2; --c) {
      if (c[-1] == ' ') {
        lastWord = c;
        break;
      }
    }
  }
  if (lastWord) {
    char* version = AfterLastSlash(lastWord, lineEnd);
    packet->VersionLength = static_cast<int>(lineEnd - version);
    packet->Version = Terminate(packet, r, version, packet->VersionLength);
  } else {
    packet->Version = kEmptyText;
  }
  packet->DirectiveObjectLength = sp1 ? static_cast<int>(word2End - word2) : 0;
  packet->DirectiveObject =
      sp1 ? Terminate(packet, r, word2, packet->DirectiveObjectLength) : kEmptyText;
  packet->DirectiveLength = static_cast<int>(word1End - line);
  packet->Directive = Terminate(packet, r, line, packet->DirectiveLength);
  return packet->Version && packet->DirectiveObject && packet->Directive;
}

// Appends a continuation line to the last field, moving the field's texts
// into storage it owns the first time.
bool Continue(HeaderField* f, char* text, int length, int* capacity) {
  if (!f->OwnsStrings) {
    char* name = HeapCopy(f->Name, f->NameLength);
    int cap = f->ValueLength + length + 16;
    auto* value = static_cast<char*>(std::malloc(static_cast<std::size_t>(cap) + 1));
    if (!name || !value) {
      std::free(name);
      std::free(value);
      return false;
    }
    if (f->ValueLength) std::memcpy(value, f->Value, static_cast<std::size_t>(f->ValueLength));
    f->Name = name;
    f->Value = value;
    f->OwnsStrings = 1;
    *capacity = cap;
  }
  if (f->ValueLength + length > *capacity) {
    long long want = (static_cast<long long>(f->ValueLength) + length) * 2;
    int cap = want > 0x7FFFFFF0 ? 0x7FFFFFF0 : static_cast<int>(want);
    if (cap < f->ValueLength + length) return false;
    auto* grown = static_cast<char*>(std::realloc(f->Value, static_cast<std::size_t>(cap) + 1));
    if (!grown) return false;
    f->Value = grown;
    *capacity = cap;
  }
  if (length) std::memcpy(f->Value + f->ValueLength, text, static_cast<std::size_t>(length));
  f->ValueLength += length;
  f->Value[f->ValueLength] = '\0';
  return true;
}

bool ParseField(PacketHeader* packet, const Range& r, char* line, char* lineEnd) {
  char* colon = FindByte(line, lineEnd, ':');
  if (!colon) return false;
  HeaderField* f = NewField(packet);
  if (!f) return false;
  char* value = colon + 1;
  int valueLength = ILibTrimString(&value, static_cast<int>(lineEnd - value));
  f->NameLength = static_cast<int>(colon - line);
  f->ValueLength = valueLength;
  f->Value = Terminate(packet, r, value, valueLength);
  *colon = '\0';
  f->Name = line;
  AppendField(packet, f);
  return f->Value != nullptr;
}

}  // namespace

PacketHeader* ILibParsePacketHeader(char* buffer, int offset, int length) {
  if (!buffer || offset < 0 || length < 0) return nullptr;
  PacketHeader* packet = NewPacket();
  if (!packet) return nullptr;
  Range r{buffer + offset, buffer + offset + length};

  char* line = r.begin;
  char* lineEnd = FindLineEnd(line, r.end);
  char* next = lineEnd < r.end ? lineEnd + 2 : r.end;
  bool ok = ParseStartLine(packet, r, line, lineEnd);

  int capacity = 0;  // of the last field's owned value
  for (line = next; ok && line < r.end; line = next) {
    lineEnd = FindLineEnd(line, r.end);
    next = lineEnd < r.end ? lineEnd + 2 : r.end;
    if (lineEnd == line) break;  // the empty line ends the header
    if (*line == ' ' && packet->LastField) {
      ok = Continue(packet->LastField, line + 1, static_cast<int>(lineEnd - line - 1), &capacity);
    } else {
      ok = ParseField(packet, r, line, lineEnd);
    }
  }
  if (!ok) {
    ILibDestructPacket(packet);
    return nullptr;
  }
  return packet;
}
