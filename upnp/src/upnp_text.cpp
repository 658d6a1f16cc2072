// Text helpers: UTF-8 conversions, searching, copying, prefix and suffix
// tests, the host text of a URL and the debug dumps.
#include "upnp/upnp_text.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "upnp/mmscp.h"
#include "upnp/mscp.h"

namespace {

// Gives the UPnP code null-tolerant string helpers, a cut-down UTF-8 decoder and printf dumps of
// its device, service and media structs. Both UTF-8 conversions walk the source with
// SequenceLength and Complete, so they agree on what is skipped and where a cut-off text ends. The
// search and compare helpers turn null arguments into "not found" or "no match", while the copying
// and dumping code treats null text as empty. The helpers keep no state between calls except
// p_parse_ip, which returns its own static buffer.
constexpr std::size_t kHostBufferSize = 24;

const char* Text(const char* t) { return t ? t : ""; }

// Length of the sequence a lead byte starts; 0 for a byte skipped alone.
int SequenceLength(unsigned char lead) {
  // The upper bounds are the largest lead bytes for two, three and four bytes: 0xC3 gives 2, 0xE2
  // gives 3 and 0xF0 gives 4. From 0xF8 on the result is 0.
  if (lead < 0x80) return 1;
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  if (lead <= 0xF7) return 4;
  return 0;
}

// True when the n - 1 bytes after the lead are all there.
bool Complete(const unsigned char* s, int n) {
  // The loop stops at the first zero, so it does not read past the terminator of a text cut in the
  // middle of a sequence.
  for (int i = 1; i < n; ++i) {
    if (s[i] == 0) return false;
  }
  return true;
}

}  // namespace

// Writes one byte per character, for code points up to 0xFF; larger ones are left out without a
// substitute. The size includes the terminator, the returned count does not, and a null source
// gives an empty text.
int Utf8ToAnsi(char* destination, const char* source, int size) {
  if (!destination || size < 1) return 0;
  int out = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(Text(source));
  while (*s && out < size - 1) {
    int n = SequenceLength(*s);
    if (n == 0) {
      ++s;
      continue;
    }
    if (!Complete(s, n)) break;
    if (n == 1) {
      destination[out++] = static_cast<char>(*s);
    } else if (n == 2 && (*s & 0x1C) == 0) {
      // The mask test let through leads whose upper payload bits are zero, so the result fits one
      // byte: 0xC3 0xA9 becomes 0xE9, whereas a lead of 0xC4 is dropped.
      destination[out++] = static_cast<char>(static_cast<unsigned char>((*s << 6) | (s[1] & 0x3F)));
    }
    s += n;
  }
  destination[out] = '\0';
  return out;
}

// The size counts 16-bit units, terminator included. Four-byte sequences do not fit one unit and
// are stepped over without output.
int Utf8ToWide(std::uint16_t* destination, const char* source, int size) {
  if (!destination || size < 1) return 0;
  int out = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(Text(source));
  while (*s && out < size - 1) {
    int n = SequenceLength(*s);
    if (n == 0) {
      ++s;
      continue;
    }
    if (!Complete(s, n)) break;
    if (n == 1) {
      destination[out++] = *s;
    } else if (n == 2) {
      destination[out++] = static_cast<std::uint16_t>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
    } else if (n == 3) {
      // The payload bits are joined as 4 + 6 + 6: 0xE2 0x82 0xAC gives 0x2000 | 0x80 | 0x2C, which
      // is 0x20AC.
      destination[out++] = static_cast<std::uint16_t>(((s[0] & 0x0F) << 12) |
                                                      ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    }
    s += n;
  }
  destination[out] = 0;
  return out;
}

void StrChomp(char* text) {
  // Cuts at the first newline, carriage return or space, wherever it stands: "abc def\n" becomes
  // "abc". When none is found, strcspn gives the full length and the terminator is merely written
  // again.
  if (text) text[std::strcspn(text, "\n\r ")] = '\0';
}

int IndexOf(const char* text, const char* pattern) {
  if (!text || !pattern) return -1;
  // An empty pattern is found at 0 even in an empty text, so this test has to come before the one
  // for empty text.
  if (!*pattern) return 0;
  if (!*text) return -1;
  const char* p = std::strstr(text, pattern);
  return p ? static_cast<int>(p - text) : -1;
}

int LastIndexOf(const char* text, const char* pattern) {
  if (!text || !pattern) return -1;
  int length = static_cast<int>(std::strlen(text));
  int pl = static_cast<int>(std::strlen(pattern));
  if (pl == 0) return length;
  // Searching from the back returns the last match, 3 for "/" in "a/b/c". A pattern longer than
  // the text makes the start negative, so the loop does not run.
  for (int i = length - pl; i >= 0; --i) {
    if (std::memcmp(text + i, pattern, static_cast<std::size_t>(pl)) == 0) return i;
  }
  return -1;
}

// The caller owns the copy and releases it with free. Null text gives an allocated empty string,
// so a null result means that memory ran out.
char* MakeStrcpy(const char* text) {
  const char* t = Text(text);
  std::size_t n = std::strlen(t);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, t, n + 1);
  return copy;
}

int StartsWith(const char* text, const char* prefix, int ignoreCase) {
  if (!text || !prefix) return 0;
  std::size_t n = std::strlen(prefix);
  // A text shorter than the prefix is refused before comparing; an empty prefix matches any text
  // that is not null.
  if (std::strlen(text) < n) return 0;
  return (ignoreCase ? strncasecmp(text, prefix, n) : std::strncmp(text, prefix, n)) == 0 ? 1 : 0;
}

int EndsWith(const char* text, const char* suffix, int ignoreCase) {
  if (!text || !suffix) return 0;
  std::size_t tl = std::strlen(text);
  std::size_t sl = std::strlen(suffix);
  if (sl > tl) return 0;
  const char* tail = text + tl - sl;
  return (ignoreCase ? strcasecmp(tail, suffix) : std::strcmp(tail, suffix)) == 0 ? 1 : 0;
}

char* p_parse_ip(const char* url) {
  static char buffer[kHostBufferSize];
  std::memset(buffer, 0, sizeof buffer);
  if (!url) return buffer;
  const char* slash = std::strchr(url, '/');
  slash = slash ? std::strchr(slash + 1, '/') : nullptr;
  const char* colon = std::strchr(url, ':');
  colon = colon ? std::strchr(colon + 1, ':') : nullptr;
  // The host lies between the second "/" and the second ":"; any other
  // order is no host with a port.
  if (!slash || !colon || colon <= slash) return buffer;
  std::size_t n = static_cast<std::size_t>(colon - slash - 1);
  // A longer host is cut to 23 characters. The last byte stays zero from the memset and ends the
  // text.
  if (n > sizeof buffer - 1) n = sizeof buffer - 1;
  std::memcpy(buffer, slash + 1, n);
  return buffer;
}

namespace {

// The format goes to printf as it is, so it must be a literal with exactly one %s; text received
// from a device belongs in the value.
struct Line {
  const char* format;
  const char* value;
};

void PrintLines(std::initializer_list<Line> lines) {
  for (const Line& l : lines) std::printf(l.format, Text(l.value));
}

}  // namespace

void p_DumpUPnPService(const UPnPService* s) {
  std::printf("\t");
  if (!s) return;
  PrintLines({{"\t ServiceType=%s\n", s->ServiceType},
              {"\t ServiceId=%s\n", s->ServiceId},
              {"\t ControlURL=%s\n", s->ControlURL},
              {"\t SubscriptionURL=%s\n", s->SubscriptionURL},
              {"\t SCPDURL=%s\n", s->SCPDURL},
              {"\t SubscriptionID=%s\n", s->SubscriptionID}});
}

void p_DumpUPnPDevice(const UPnPDevice* d) {
  // The tab is printed before the null test, so a null device still leaves a mark in the output.
  std::printf("\t");
  if (!d) return;
  PrintLines({{"\t DeviceType=%s\n", d->DeviceType},
              {"\t UDN=%s\n", d->UDN},
              {"\t LocationURL=%s\n", d->LocationURL},
              {"\t PresentationURL=%s\n", d->PresentationURL},
              {"\t FriendlyName=%s\n", d->FriendlyName},
              {"\t ManufacturerName=%s\n", d->ManufacturerName},
              {"\t ManufacturerURL=%s\n", d->ManufacturerURL},
              {"\t ModelName=%s\n", d->ModelName},
              {"\t ModelDescription=%s\n", d->ModelDescription},
              {"\t ModelNumber=%s\n", d->ModelNumber},
              {"\t ModelURL=%s\n", d->ModelURL},
              {"\t InterfaceToHost=%s\n", d->InterfaceToHost}});
}

void p_DumpMMSCP_MediaObject(const MMSCP_MediaObject* o) {
  std::printf("\t");
  if (!o) return;
  PrintLines({{"\t ID=%s\n", o->ID},
              {"\t ParentID=%s\n", o->ParentID},
              {"\t RefID=%s\n", o->RefID},
              {"\t Title=%s\n", o->Title},
              {"\t Creator=%s\n", o->Creator},
              {"\t Genre=%s\n", o->Genre},
              {"\t Album=%s\n", o->Album}});
  std::printf("\t MediaClass=%d\n", static_cast<int>(o->MediaClass));
  std::printf("\t MallocSize=%d\n", static_cast<int>(o->MallocSize));
  std::printf("\t kq_childCount=%ld\n", static_cast<long>(o->kq_childCount));
  if (!o->Res) {
    std::printf("\t Res==NULL");
    return;
  }
  const MMSCP_Resource* r = o->Res;
  PrintLines({{"\t Res->Uri=%s\n", r->Uri},
              {"\t Res->ProtocolInfo=%s\n", r->ProtocolInfo},
              {"\t Res->Resolution=%s\n", r->Resolution}});
  std::printf("\t Res->Duration=%d\n", static_cast<int>(r->Duration));
  std::printf("\t Res->Bitrate=%d\n", static_cast<int>(r->Bitrate));
  std::printf("\t Res->ColorDepth=%d\n", static_cast<int>(r->ColorDepth));
  // The size is shown as a signed 32-bit number, so a value with all 32 bits set prints as -1.
  std::printf("\t Res->Size=%d\n", static_cast<int>(static_cast<std::int32_t>(r->Size)));
}
