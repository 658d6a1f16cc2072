// Reading SSDP datagrams: answers to the search and NOTIFY announcements,
// each read by itself and reported only when it is usable.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_packet.h"
#include "upnp/ilib_strings.h"
#include "upnp/ilib_uri.h"
#include "upnp/ssdp_client.h"

namespace {

struct Datagram {
  char* Udn = nullptr;
  char* Location = nullptr;
  int MaxAge = 0;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first `n` bytes of `text` (of `length`) equal `word`, ignoring case.
bool StartsWithNoCase(const char* text, int length, const char* word) {
  int n = static_cast<int>(std::strlen(word));
  if (length < n) return false;
  for (int i = 0; i < n; ++i) {
    if (Lower(text[i]) != Lower(word[i])) return false;
  }
  return true;
}

bool NameIs(const HeaderField* f, const char* word) {
  return StartsWithNoCase(f->Name, f->NameLength, word);
}

// A value with a zero byte inside is no text.
bool PlainText(const char* value, int length) {
  return value && std::memchr(value, '\0', static_cast<std::size_t>(length)) == nullptr;
}

// Digits only; larger values are cut to the limit; anything else is none.
int MaxAgeOf(const char* text, int length) {
  char* t = const_cast<char*>(text);
  length = ILibTrimString(&t, length);
  if (length <= 0) return 0;
  long long value = 0;
  for (int i = 0; i < length; ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    if (value <= kSSDPMaxAge) value = value * 10 + (t[i] - '0');
  }
  return value > kSSDPMaxAge ? kSSDPMaxAge : static_cast<int>(value);
}

void ReadCacheControl(HeaderField* f, Datagram* d) {
  ParseResult* parts = ILibParseString(f->Value, 0, f->ValueLength, ",", 1);
  if (!parts) return;
  for (ParseToken* p = parts->First; p; p = p->Next) {
    ParseResult* pieces = ILibParseString(p->Data, 0, p->Length, "=", 1);
    if (!pieces) continue;
    char* key = pieces->First->Data;
    int keyLength = ILibTrimString(&key, pieces->First->Length);
    bool found = keyLength == 7 && StartsWithNoCase(key, keyLength, "max-age");
    if (found)
      d->MaxAge = pieces->Count > 1 ? MaxAgeOf(pieces->Last->Data, pieces->Last->Length) : 0;
    ILibDestructParserResults(pieces);
    if (found) break;
  }
  ILibDestructParserResults(parts);
}

// "uuid:<device>::<type>": the UDN is the device part, zero-terminated in
// place; fewer than six characters before "::" give none.
void ReadUsn(HeaderField* f, Datagram* d) {
  if (!PlainText(f->Value, f->ValueLength)) return;
  int end = f->ValueLength;
  for (int i = 0; i + 1 < f->ValueLength; ++i) {
    if (f->Value[i] == ':' && f->Value[i + 1] == ':') {
      end = i;
      break;
    }
  }
  if (end < 6) return;
  f->Value[end] = '\0';  // inside the value, which is zero-terminated after its end
  d->Udn = f->Value + 5;
}

void SharedField(HeaderField* f, Datagram* d) {
  if (NameIs(f, "LOCATION")) {
    d->Location = PlainText(f->Value, f->ValueLength) ? f->Value : nullptr;
  } else if (NameIs(f, "CACHE-CONTROL")) {
    ReadCacheControl(f, d);
  } else if (NameIs(f, "USN")) {
    ReadUsn(f, d);
  }
}

// The location's host is the sender itself, as dotted IPv4.
bool FromLocationHost(const char* location, const sockaddr_in* sender) {
  char* host = nullptr;
  char* path = nullptr;
  unsigned short port = 0;
  if (ILibParseUri(location, &host, &port, &path) != 0) return false;
  in_addr a{};
  bool same = host && inet_pton(AF_INET, host, &a) == 1 && a.s_addr == sender->sin_addr.s_addr;
  std::free(host);
  std::free(path);
  return same;
}

// 1: the type prefix and a version of at least the base version; 0: an
// older version; -1: another value.
int TypeMatch(const ILibSSDPClientModule* m, const char* value, int length) {
  if (length < m->TypePrefixLength) return -1;
  for (int i = 0; i < m->TypePrefixLength; ++i) {
    if (Lower(value[i]) != Lower(m->TypePrefix[i])) return -1;
  }
  int version = 0, digits = 0;
  for (int i = m->TypePrefixLength; i < length && value[i] >= '0' && value[i] <= '9'; ++i) {
    if (version < 100000) version = version * 10 + (value[i] - '0');
    ++digits;
  }
  if (digits == 0) return -1;
  return version >= m->BaseVersion ? 1 : 0;
}

// The search target of an answer is not examined: a server may answer with
// its root device, its UDN or a service, and the control point decides from
// the description.
void ReadAnswer(ILibSSDPClientModule* m, PacketHeader* p, const sockaddr_in* sender) {
  if (p->StatusCode != 200) return;
  Datagram d;
  for (HeaderField* f = p->FirstField; f; f = f->Next) SharedField(f, &d);
  if (!d.Location || !d.Udn || !FromLocationHost(d.Location, sender)) return;
  if (m->Callback) m->Callback(m, d.Udn, -1, d.Location, d.MaxAge, 1, m->User);
}

void ReadNotify(ILibSSDPClientModule* m, PacketHeader* p, const sockaddr_in* sender) {
  if (!p->FirstField) return;
  Datagram d;
  bool matchingType = false, rootDevice = false, alive = false;
  for (HeaderField* f = p->FirstField; f; f = f->Next) {
    if (f->NameLength == 2 && StartsWithNoCase(f->Name, 2, "NT")) {
      int t = TypeMatch(m, f->Value, f->ValueLength);
      if (t == 1) {
        matchingType = true;
      } else if (StartsWithNoCase(f->Value, f->ValueLength, "upnp:rootdevice")) {
        rootDevice = true;
      } else if (t != 0) {
        break;  // another type: the fields after it are not read
      }
    } else if (NameIs(f, "NTS")) {
      if (StartsWithNoCase(f->Value, f->ValueLength, "ssdp:alive")) {
        alive = true;
        rootDevice = false;
      } else {
        alive = false;
        matchingType = false;
      }
    }
    SharedField(f, &d);
  }
  if (matchingType && alive) {
    if (d.Location && d.Udn && FromLocationHost(d.Location, sender) && m->Callback) {
      m->Callback(m, d.Udn, -1, d.Location, d.MaxAge, 2, m->User);
    }
  } else if (rootDevice && !alive && d.Udn && m->Callback) {
    m->Callback(m, d.Udn, 0, d.Location, d.MaxAge, 2, m->User);
  }
}

}  // namespace

void ILibSSDP_ReadDatagram(ILibSSDPClientModule* m, char* buffer, int length,
                           const sockaddr_in* sender) {
  if (!m || !buffer || !sender || length <= 0 || length > kSSDPMaxDatagram) return;
  buffer[length] = '\0';  // the buffer has one byte more than the datagram
  m->ReportSender = *sender;
  PacketHeader* p = ILibParsePacketHeader(buffer, 0, length);
  if (!p) return;
  if (p->StatusCode != -1) {
    ReadAnswer(m, p, sender);
  } else if (StartsWithNoCase(p->Directive, p->DirectiveLength, "NOTIFY")) {
    ReadNotify(m, p, sender);
  }
  ILibDestructPacket(p);
}

void ILibReadSSDP(int socket, ILibSSDPClientModule* m) {
  if (socket < 0 || !m) return;
  auto* buffer = static_cast<char*>(std::malloc(kSSDPMaxDatagram + 1));
  if (!buffer) return;
  for (int i = 0; i < kSSDPMaxDatagramsPerPass; ++i) {
    sockaddr_in sender{};
    socklen_t len = sizeof(sender);
    ssize_t n = ::recvfrom(socket, buffer, kSSDPMaxDatagram, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sender), &len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // nothing more waits
    if (n == 0 || sender.sin_family != AF_INET) continue;
    ILibSSDP_ReadDatagram(m, buffer, static_cast<int>(n), &sender);
  }
  std::free(buffer);
}
