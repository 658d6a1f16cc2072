// HTTP message reception: finds each header, frames the body by length,
// chunking or close, hands body bytes to the head request's callback and
// finishes the response. The same steps read requests for the web server
// through server-side objects. Everything received is bounded: a message
// past a limit fails (client) or is refused with a status (server).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "web_client_internal.h"

using namespace ilib_web;

namespace {

// What a step tells the loop in ILibWebClient_OnData: wait for more input, go on with the next
// step, or leave at once because the request or connection may be gone. Bytes reported as consumed
// count for kNeedMore too.
enum Step { kNeedMore, kProgress, kStop };

// One call of ILibWebClient_OnData.
struct Reader {
  // Generation is copied when the call starts and compared after callbacks, so a connection that
  // was closed or replaced inside one is noticed.
  AsyncSocketModule* Connection;
  ILibWebClientDataObject* Object;
  std::uint32_t Generation;
};

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

// The connection served by this call is still the same and open.
bool Same(const Reader& rd) {
  // Has to be asked again after whatever may run a callback, because the callback can disconnect.
  return rd.Connection->Generation == rd.Generation && rd.Connection->Socket >= 0 &&
         !rd.Connection->IsFree;
}

// The first text is bounded by its length and needs no terminating zero. Only ASCII letters are
// folded, so the result does not depend on the locale.
bool EqualNoCase(const char* a, int aLength, const char* b) {
  int n = static_cast<int>(std::strlen(b));
  if (aLength != n) return false;
  for (int i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1.1" as digits (no locale): false unless digits "." digits.
bool ParseVersion(const char* v, int length, int* major, int* minor) {
  int i = 0, a = 0, b = 0;
  // The digit loops stop once a value reaches 1000. "10000.1" therefore fails at the dot test,
  // since its fifth digit stands where the dot is expected, and no int can overflow.
  if (length <= 0 || !IsDigit(v[0])) return false;
  while (i < length && IsDigit(v[i]) && a < 1000) a = a * 10 + (v[i++] - '0');
  if (i >= length || v[i] != '.') return false;
  ++i;
  if (i >= length || !IsDigit(v[i])) return false;
  while (i < length && IsDigit(v[i]) && b < 1000) b = b * 10 + (v[i++] - '0');
  if (i != length) return false;
  *major = a;
  *minor = b;
  return true;
}

// Decimal digits only that fit int32.
bool ParseLength(const char* v, int length, int* out) {
  // An empty value is refused, as is a sign or a blank, because each character has to be a digit.
  if (length <= 0) return false;
  long long value = 0;
  for (int i = 0; i < length; ++i) {
    if (!IsDigit(v[i])) return false;
    value = value * 10 + (v[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483647 passes and 2147483648 fails.
    if (value > 0x7FFFFFFF) return false;
  }
  *out = static_cast<int>(value);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1+ hex digits, optional blanks, then the end or ";" extensions.
bool ParseChunkSize(const char* line, int length, int* out) {
  // "1A;x=y" gives 1 * 16 + 10 = 26 and ignores the extension; "1A x" fails because something
  // other than ";" follows the blank.
  int i = 0;
  long long value = 0;
  while (i < length && HexValue(line[i]) >= 0) {
    value = value * 16 + HexValue(line[i++]);
    if (value > 0x7FFFFFFF) return false;
  }
  if (i == 0) return false;
  while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < length && line[i] != ';') return false;
  *out = static_cast<int>(value);
  return true;
}

// Position of the first "\r\n" in [0, limit), or -1.
int FindLineEnd(const char* p, int limit) {
  // A "\r" as the last byte is no match yet; its "\n" may arrive with the next bytes.
  for (int i = 0; i + 1 < limit; ++i) {
    if (p[i] == '\r' && p[i + 1] == '\n') return i;
  }
  return -1;
}

// Answers where the blank line's four bytes begin, so the header including them is four bytes
// longer than the result.
int FindHeaderEnd(const char* p, int limit) {
  for (int i = 0; i + 3 < limit; ++i) {
    if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') return i;
  }
  return -1;
}

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)) return true;
  // strchr also finds the terminating zero of its string, hence the extra test that keeps a zero
  // byte from passing as a token character.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// "METHOD target HTTP/d.d": anything else is no request.
bool ValidRequestLine(const char* p, int headerLength) {
  // Splits at the first and the last space. For "GET / HTTP/1.1" these are 3 and 5 and the line
  // ends at 14, so the version is the 14 - 5 - 1 = 8 bytes from position 6.
  int end = FindLineEnd(p, headerLength);
  if (end <= 0) return false;
  int first = -1, last = -1;
  for (int i = 0; i < end; ++i) {
    if (p[i] != ' ') continue;
    if (first < 0) first = i;
    last = i;
  }
  // Refuses an empty method, a line with a single space and a line that ends right after its last
  // space.
  if (first <= 0 || last == first || last + 1 >= end) return false;
  for (int i = 0; i < first; ++i) {
    if (!IsTokenChar(p[i])) return false;
  }
  const char* version = p + last + 1;
  int versionLength = end - last - 1;
  int major = 0, minor = 0;
  return versionLength > 5 && std::memcmp(version, "HTTP/", 5) == 0 &&
         ParseVersion(version + 5, versionLength - 5, &major, &minor);
}

// Each text announces an empty body and the close, so the peer need not wait for more. A status
// without a text of its own is answered as 400.
const char* RefusalText(int status) {
  switch (status) {
    case 413:
      return "HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    case 431:
      return "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
             "Connection: close\r\n\r\n";
    default:
      return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
}

// Offers [*begin, end) to the request at the head of the queue; the callback moves *begin past
// what it took. A false answer means that the request is missing or cancelled or the connection
// has changed, and callers turn it into kStop without touching the object again.
bool Deliver(const Reader& rd, PacketHeader* header, char* buffer, int* begin, int end, int done) {
  auto* r = static_cast<ILibWebRequest*>(ILibQueue_PeekQueue(rd.Object->Requests));
  if (!r) return false;
  // The request is read again after the callback, so it has to stay allocated for as long as this
  // flag is set.
  r->InDelivery = 1;
  CallResponse(r, rd.Connection, ILibWebClient_Delivery, header, buffer, begin, end, done,
               &rd.Object->Pause);
  r->InDelivery = 0;
  if (r->Aborted) {
    // Cancelled from inside its own callback: no further call, freed once.
    ILibWebClient_DestroyWebRequest(r);
    return false;
  }
  // The callback's position is forced into 0..end, because callers subtract it from byte counts
  // and use it as an offset.
  if (*begin < 0) *begin = 0;
  if (*begin > end) *begin = end;
  return Same(rd);
}

// Server side: answers the refusal, ends sending and drops the rest. The
// handler hears of it as a request without header, so it closes the session.
void Refuse(const Reader& rd, int status) {
  ILibWebClientDataObject* o = rd.Object;
  const char* text = RefusalText(status);
  ILibAsyncSocket_Send(rd.Connection, const_cast<char*>(text), static_cast<int>(std::strlen(text)),
                       CallerKeeps);
  // Sending ends after the refusal has been handed over; the receiving side stays open and later
  // bytes are dropped through Refused.
  kq_ILibAsyncSocket_ShutdownSend(rd.Connection);
  o->Refused = 1;
  ResetResponseState(o);
  int begin = 0;
  Deliver(rd, nullptr, nullptr, &begin, 0, -1);
}

// A message past a limit or malformed. Answers how much was consumed.
Step Fail(const Reader& rd, int status, const char* why, int available, int* consumed) {
  // On the server side the refusal uses up all available bytes and reading goes on, only to
  // discard. On the client side the response fails and the caller has to leave the connection
  // alone.
  if (rd.Object->IsServerSide) {
    Refuse(rd, status);
    if (!Same(rd)) return kStop;
    *consumed = available;
    return kProgress;
  }
  ILibWebClientModule* wc = rd.Object->Owner;
  // The status is set just for the duration of FailResponse, so that a later failure without a
  // status of its own does not inherit it.
  if (wc) wc->FailureStatus = status;
  FailResponse(rd.Object, rd.Connection, why);
  if (wc) wc->FailureStatus = 0;
  return kStop;
}

// Keeps the header readable after this call: a copy that owns its texts.
bool KeepHeader(ILibWebClientDataObject* o) {
  // A HeaderBase of 0 marks a header that already owns its texts, which makes repeated calls
  // harmless to it.
  if (!o->Header || o->HeaderBase == 0) return true;
  // The copy is made before the old header goes, so when memory runs out the object still has its
  // header.
  PacketHeader* clone = ILibClonePacket(o->Header);
  if (!clone) return false;
  ILibDestructPacket(o->Header);
  o->Header = clone;
  o->HeaderBase = 0;
  o->HeaderSpan = 0;
  return true;
}

// Bounds the body bytes that may wait unread at one time. A client response may be longer in
// total, as long as its callback keeps taking bytes.
int HeldLimit(const ILibWebClientDataObject* o) {
  return o->IsServerSide ? kWebServerMaxRequestBody : kWebClientMaxHeldBody;
}

// The message is complete; `resets` is the object's ResetCount before the
// last callback.
Step AfterComplete(const Reader& rd, unsigned resets) {
  ILibWebClientDataObject* o = rd.Object;
  // Finishing a client response can end the connection, so it is checked once more before the loop
  // continues.
  if (!o->IsServerSide) {
    ILibWebClient_FinishedResponse(rd.Connection, o);
    return Same(rd) ? kProgress : kStop;
  }
  if (o->ResetCount == resets) {  // not answered inside the callback
    // Holds back the bytes of a following request until this one is answered. The header is copied
    // as well, since the answer comes after the receive call and still consults it to choose
    // between keep and close.
    o->RequestDelivered = 1;
    if (!KeepHeader(o)) return kStop;
  }
  return kProgress;
}

// Framing fields of a parsed header; false when Content-Length is bad.
bool ReadFields(ILibWebClientDataObject* o, PacketHeader* h, bool* expectContinue,
                bool* keepAlive) {
  bool haveLength = false;
  int length = 0;
  // HeaderStep has preset the body to "until close, length unknown"; the fields found here replace
  // that. Field names and values are compared whole and without regard to case.
  for (HeaderField* f = h->FirstField; f; f = f->Next) {
    if (EqualNoCase(f->Name, f->NameLength, "expect")) {
      if (o->IsServerSide && EqualNoCase(f->Value, f->ValueLength, "100-Continue")) {
        *expectContinue = true;
      }
    } else if (EqualNoCase(f->Name, f->NameLength, "transfer-encoding")) {
      if (EqualNoCase(f->Value, f->ValueLength, "chunked")) o->Chunked = 1;
    } else if (EqualNoCase(f->Name, f->NameLength, "connection")) {
      if (EqualNoCase(f->Value, f->ValueLength, "close")) o->ConnectionClose = 1;
      if (EqualNoCase(f->Value, f->ValueLength, "keep-alive")) *keepAlive = true;
    } else if (EqualNoCase(f->Name, f->NameLength, "content-length")) {
      // A length such as "12a" fails the whole message, even when the message is chunked.
      if (!ParseLength(f->Value, f->ValueLength, &length)) return false;
      haveLength = true;  // a later one overrides an earlier one
    }
  }
  if (o->Chunked) {
    // BodyBytesLeft stays -1 here, so none of the later tests on a known length apply to a chunked
    // body.
    o->CloseDelimited = 0;  // chunked wins over a length
  } else if (haveLength) {
    o->CloseDelimited = 0;
    o->BodyBytesLeft = length;
  }
  return true;
}

// After parsing: a request on the server side, a response with a status
// code and a version of digits on the client side.
bool StartLineFits(const ILibWebClientDataObject* o, const PacketHeader* h) {
  int major = 0, minor = 0;
  // The parser leaves -1 as the status code of a request, so a response sent to the server is
  // refused here.
  if (o->IsServerSide) return h->StatusCode == -1;
  return h->StatusCode >= 100 && ParseVersion(h->Version, h->VersionLength, &major, &minor);
}

// Waits for the whole header, parses it in place, decides how the body is framed and delivers what
// is already there. Framing has to be settled before the first callback, because the done flag
// given to the callback depends on it.
Step HeaderStep(const Reader& rd, char* buffer, int available, int* consumed) {
  ILibWebClientDataObject* o = rd.Object;
  const int limit = o->IsServerSide ? kWebServerMaxRequestHeader : kWebClientMaxHeader;
  if (available < 4) return kNeedMore;
  // Search only what arrived since the last try (a dripping header costs
  // no rescans).
  const int scanTo = available < limit ? available : limit;
  // Goes back three bytes because the blank line may be split between two arrivals: after 100
  // scanned bytes ending in "\r\n\r" the search resumes at 97.
  int from = o->HeaderScanned > 3 ? o->HeaderScanned - 3 : 0;
  // Fewer bytes than were scanned before means that the remembered position no longer fits this
  // data, so the search starts over.
  if (from > scanTo) from = 0;
  int end = FindHeaderEnd(buffer + from, scanTo - from);
  if (end >= 0) end += from;
  if (end < 0) {
    o->HeaderScanned = scanTo;
    // The blank line has to lie within the limit. Once that many bytes are there without it, more
    // input cannot help.
    if (available < limit) return kNeedMore;
    return Fail(rd, 431, "header too large", available, consumed);
  }
  // Cleared for the next message, whose search has to begin at its own first byte.
  o->HeaderScanned = 0;
  const int headerLength = end + 4;
  // The request line is checked before parsing writes zero bytes into it.
  if (o->IsServerSide && !ValidRequestLine(buffer, headerLength)) {
    return Fail(rd, 400, "malformed request line", available, consumed);
  }
  // The parsed texts point into the receive buffer. HeaderBase and HeaderSpan record that range,
  // so the texts can follow when the buffer moves.
  PacketHeader* h = ILibParsePacketHeader(buffer, 0, headerLength);
  if (!h || !StartLineFits(o, h)) {
    ILibDestructPacket(h);
    return Fail(rd, 400, "malformed header", available, consumed);
  }
  o->HeaderLength = headerLength;
  o->HeaderComplete = 1;
  o->CloseDelimited = 1;
  o->BodyBytesLeft = -1;
  // From here on the object holds the header, so failures below reset the object instead of
  // destroying h.
  o->Header = h;
  o->HeaderBase = reinterpret_cast<std::uintptr_t>(buffer);
  o->HeaderSpan = headerLength;
  h->LocalAddress = o->LocalAddress;
  bool expectContinue = false;
  bool keepAlive = false;
  if (!ReadFields(o, h, &expectContinue, &keepAlive)) {
    ResetResponseState(o);
    return Fail(rd, 400, "bad Content-Length", available, consumed);
  }
  int major = 0, minor = 0;
  ParseVersion(h->Version, h->VersionLength, &major, &minor);
  const bool above10 = major > 1 || (major == 1 && minor > 0);
  // HTTP/1.0 closes unless keep-alive was asked for; from 1.1 on the connection stays open unless
  // close was given.
  o->ServerCloses = o->ConnectionClose || (!above10 && !keepAlive);
  // HTTP/1.1 without length, chunking or close has no body; peers that
  // answer without a body and without a length rely on it.
  if (above10 && !o->Chunked && !o->ConnectionClose && o->CloseDelimited) {
    o->CloseDelimited = 0;
    o->BodyBytesLeft = 0;
  }
  // Only the interim header is consumed. The request remains at the head of the queue and the next
  // header is read for it.
  if (h->StatusCode >= 100 && h->StatusCode <= 199) {
    ResetResponseState(o);  // interim: the final response follows
    *consumed = headerLength;
    return kProgress;
  }
  // These two statuses have no body, whatever length the header names; waiting for one would
  // swallow the next response.
  if (h->StatusCode == 204 || h->StatusCode == 304) {
    o->CloseDelimited = 0;
    o->Chunked = 0;
    o->BodyBytesLeft = 0;
  }
  // A request cannot be ended by closing, since its answer needs the connection. Without a length
  // or chunking it counts as having no body, as with an HTTP/1.0 GET.
  if (o->IsServerSide && o->BodyBytesLeft == -1 && !o->Chunked) {
    o->CloseDelimited = 0;
    o->BodyBytesLeft = 0;
  }
  // Refused on the announced length, before any of the body is stored or the handler hears of the
  // request.
  if (o->IsServerSide && o->BodyBytesLeft > kWebServerMaxRequestBody) {
    ResetResponseState(o);
    return Fail(rd, 413, "body too large", available, consumed);
  }
  // The interim answer goes out only when a body is to follow; a peer that sent this field may be
  // holding the body back until then.
  if (expectContinue && (o->BodyBytesLeft > 0 || o->Chunked)) {
    int sent = ILibAsyncSocket_Send(rd.Connection, const_cast<char*>(kContinue),
                                    static_cast<int>(sizeof(kContinue) - 1), CallerKeeps);
    if (sent == SendFailed) {
      o->CloseDelimited = 0;
      o->Chunked = 0;
      o->BodyBytesLeft = 0;
    }
  }

  const int held = available - headerLength;
  // Remembered before the callback, so that AfterComplete can tell whether the request was
  // answered and the object reset inside it.
  const unsigned resets = o->ResetCount;
  int begin = 0;
  // Without a body there is one call, with no bytes and done already set.
  if (o->BodyBytesLeft == 0) {
    if (!Deliver(rd, h, nullptr, &begin, 0, -1)) return kStop;
    *consumed = headerLength;
    return AfterComplete(rd, resets);
  }
  // The handler is first called with the first chunk data or at the end of the body. The header is
  // copied now because its bytes in the buffer are about to be given up.
  if (o->Chunked) {
    if (!KeepHeader(o)) return Fail(rd, 400, "out of memory", available, consumed);
    *consumed = headerLength;
    return kProgress;
  }
  // The whole body is already here, so one call delivers header and body together and the texts
  // can stay in the buffer.
  if (o->BodyBytesLeft > 0 && held >= o->BodyBytesLeft) {
    const int body = o->BodyBytesLeft;
    if (body > HeldLimit(o)) return Fail(rd, 413, "body too large", available, consumed);
    if (!Deliver(rd, h, buffer + headerLength, &begin, body, -1)) return kStop;
    *consumed = headerLength + body;  // the whole body, whatever the callback took
    return AfterComplete(rd, resets);
  }
  if (held > HeldLimit(o)) return Fail(rd, 413, "body too large", available, consumed);
  if (!KeepHeader(o)) return Fail(rd, 400, "out of memory", available, consumed);
  // Takes o->Header and not h, since KeepHeader may just have replaced and destroyed the packet h
  // points to.
  if (!Deliver(rd, o->Header, buffer + headerLength, &begin, held, 0)) return kStop;
  // With a length of 100, 40 bytes held and 10 taken, 90 are left, LastOffered becomes 30 and ten
  // bytes beyond the header are consumed. A body that runs until close keeps its -1.
  if (o->BodyBytesLeft > 0) o->BodyBytesLeft -= begin;
  o->HeaderLength = 0;
  o->LastOffered = held - begin;
  *consumed = headerLength + begin;
  return begin < held ? kNeedMore : kProgress;
}

Step BodyStep(const Reader& rd, char* buffer, int available, int* consumed) {
  ILibWebClientDataObject* o = rd.Object;
  int begin = 0;
  // Such a body is never reported as done here, because its end is the closing of the connection.
  if (o->CloseDelimited) {
    if (available > HeldLimit(o)) return Fail(rd, 413, "body too large", available, consumed);
    if (available == o->LastOffered) return kNeedMore;  // offered again only with more bytes
    if (!Deliver(rd, o->Header, buffer, &begin, available, 0)) return kStop;
    o->LastOffered = available - begin;
    *consumed = begin;
    return begin < available ? kNeedMore : kProgress;
  }
  // With 90 bytes left and 120 available, 90 are offered as the end of the body; the other 30
  // belong to the next message and stay in the buffer.
  const bool done = available >= o->BodyBytesLeft;
  const int offered = done ? o->BodyBytesLeft : available;
  if (offered > HeldLimit(o)) return Fail(rd, 413, "body too large", available, consumed);
  // Nothing new has arrived since the callback left these bytes, so offering them again would only
  // repeat the call.
  if (!done && offered == o->LastOffered) return kNeedMore;
  // Copied before the callback, because a reset inside it may change BodyBytesLeft while the
  // consumed count still needs the old value.
  const int left = o->BodyBytesLeft;
  const unsigned resets = o->ResetCount;
  if (!Deliver(rd, o->Header, buffer, &begin, offered, done ? -1 : 0)) return kStop;
  if (done) {
    *consumed = left;
    return AfterComplete(rd, resets);
  }
  o->BodyBytesLeft -= begin;
  o->LastOffered = offered - begin;
  *consumed = begin;
  return begin < offered ? kNeedMore : kProgress;
}

// Room for `more` bytes, growing by at least 2048 and at most to `limit`.
bool ReserveChunk(ILibWebClientChunkState* c, int more, int limit) {
  // Computed in 64 bits, so neither the sum nor the doubling below can overflow. With 2000 of 2048
  // bytes used and 100 more wanted, the need is 2100 and the buffer grows to 4096.
  long long need = static_cast<long long>(c->Used) + more;
  if (need <= c->Capacity) return true;
  long long capacity = c->Capacity * 2LL;
  if (capacity < c->Capacity + 2048LL) capacity = c->Capacity + 2048LL;
  if (capacity > limit) capacity = limit;
  // The need outranks the limit here; ChunkData has already checked that used plus new bytes stay
  // within it.
  if (capacity < need) capacity = need;
  if (capacity > 0x7FFFFFFF) return false;
  // The result goes into a variable of its own, since a failed realloc leaves the old buffer valid
  // and still owned by the state.
  auto* b = static_cast<char*>(std::realloc(c->Buffer, static_cast<std::size_t>(capacity)));
  if (!b) return false;
  c->Buffer = b;
  c->Capacity = static_cast<int>(capacity);
  return true;
}

// Appends chunk bytes to a buffer of the object's own, so the callback sees the body as one run
// without size lines, even when it leaves bytes unread over several chunks.
Step ChunkData(const Reader& rd, ILibWebClientChunkState* c, char* buffer, int available,
               int* consumed) {
  ILibWebClientDataObject* o = rd.Object;
  const int n = available < c->Left ? available : c->Left;
  if (n <= 0) return kNeedMore;
  // Two bounds apply: unread bytes held at one time, and for the server also the total of the
  // body. The second catches a long body whose handler takes everything at once.
  if (static_cast<long long>(c->Used) + n > HeldLimit(o) ||
      (o->IsServerSide && c->BodyTotal + n > kWebServerMaxRequestBody)) {
    return Fail(rd, 413, "body too large", available, consumed);
  }
  if (!ReserveChunk(c, n, HeldLimit(o)))
    return Fail(rd, 413, "out of memory for the body", available, consumed);
  std::memcpy(c->Buffer + c->Used, buffer, static_cast<std::size_t>(n));
  // All counters are brought up to date before the callback, which may reset the object.
  c->Left -= n;
  c->Used += n;
  c->BodyTotal += n;
  if (c->Left == 0) c->State = 1;
  const unsigned resets = o->ResetCount;
  int begin = 0;
  if (!Deliver(rd, o->Header, c->Buffer, &begin, c->Used, 0)) return kStop;
  *consumed = n;
  // After a reset c may no longer be valid, so it must not be touched; the bytes copied from the
  // input still count as consumed.
  if (o->ResetCount != resets) return kNeedMore;  // answered and reset meanwhile
  if (begin >= c->Used) {
    c->Used = 0;
  } else if (begin > 0) {
    // Unread bytes move to the front, where the next chunk is appended to them: with 300 held and
    // 100 taken, 200 remain. The ranges can overlap, hence memmove.
    std::memmove(c->Buffer, c->Buffer + begin, static_cast<std::size_t>(c->Used - begin));
    c->Used -= begin;
  }
  return kProgress;
}

// State 0 reads a size line, 2 the data, 1 the line end after the data and 3 the trailers.
// "5\r\nhello\r\n0\r\n\r\n" is consumed as 3, 5, 2, 3 and 2 bytes through states 0, 2, 1, 0 and 3.
Step ChunkStep(const Reader& rd, char* buffer, int available, int* consumed) {
  ILibWebClientDataObject* o = rd.Object;
  // The state is created with the first chunk, so messages with other framing need no buffer.
  if (!o->Chunk) {
    auto* c =
        static_cast<ILibWebClientChunkState*>(std::calloc(1, sizeof(ILibWebClientChunkState)));
    char* b = static_cast<char*>(std::malloc(2048));
    if (!c || !b) {
      std::free(c);
      std::free(b);
      return Fail(rd, 400, "out of memory for the body", available, consumed);
    }
    c->Buffer = b;
    c->Capacity = 2048;
    o->Chunk = c;
  }
  ILibWebClientChunkState* c = o->Chunk;
  // The extra two bytes leave room for the line end itself, so a line of exactly the permitted
  // length is still accepted.
  const int lineLimit = kWebClientMaxChunkLine + 2;
  switch (c->State) {
    case 0: {
      int end = FindLineEnd(buffer, available < lineLimit ? available : lineLimit);
      if (end < 0) {
        if (available < lineLimit) return kNeedMore;
        return Fail(rd, 400, "chunk-size line too long", available, consumed);
      }
      int size = 0;
      if (!ParseChunkSize(buffer, end, &size)) {
        return Fail(rd, 400, "bad chunk size", available, consumed);
      }
      // The announced size already counts, so an oversized chunk is refused before its data
      // arrives.
      if (o->IsServerSide && c->BodyTotal + size > kWebServerMaxRequestBody) {
        return Fail(rd, 413, "body too large", available, consumed);
      }
      c->Left = size;
      // Size 0 marks the last chunk, after which only trailers and the closing blank line follow.
      c->State = size == 0 ? 3 : 2;
      *consumed = end + 2;
      return kProgress;
    }
    case 2:
      return ChunkData(rd, c, buffer, available, consumed);
    case 1:
      if (available < 2) return kNeedMore;
      if (buffer[0] != '\r' || buffer[1] != '\n') {
        return Fail(rd, 400, "chunk data not followed by a line end", available, consumed);
      }
      c->State = 0;
      *consumed = 2;
      return kProgress;
    // State 3 ends up here.
    default: {
      if (available < 2) return kNeedMore;
      // The blank line ends the body. Bytes the callback left unread are offered a last time
      // together with done, and there may be none.
      if (buffer[0] == '\r' && buffer[1] == '\n') {
        const unsigned resets = o->ResetCount;
        int begin = 0;
        if (!Deliver(rd, o->Header, c->Buffer, &begin, c->Used, -1)) return kStop;
        *consumed = 2;
        return AfterComplete(rd, resets);
      }
      // Trailer lines are skipped without being stored, and the state stays the same until the
      // blank line.
      int end = FindLineEnd(buffer, available < lineLimit ? available : lineLimit);  // a trailer
      if (end < 0) {
        if (available < lineLimit) return kNeedMore;
        return Fail(rd, 400, "trailer line too long", available, consumed);
      }
      *consumed = end + 2;
      return kProgress;
    }
  }
}

// Chooses by the object's state alone, so a message can be interrupted after any step and resumed
// with the next bytes.
Step NextStep(const Reader& rd, char* buffer, int available, int* consumed) {
  ILibWebClientDataObject* o = rd.Object;
  if (!o->HeaderComplete) return HeaderStep(rd, buffer, available, consumed);
  if (!o->Chunked) return BodyStep(rd, buffer, available, consumed);
  return ChunkStep(rd, buffer, available, consumed);
}

void Shift(char** text, std::uintptr_t low, std::uintptr_t high, std::intptr_t displacement) {
  if (!*text) return;
  // Addresses are compared as numbers, because the old buffer may no longer exist. A text outside
  // the range has storage of its own and must not move.
  auto at = reinterpret_cast<std::uintptr_t>(*text);
  if (at >= low && at < high) {
    *text = reinterpret_cast<char*>(at + static_cast<std::uintptr_t>(displacement));
  }
}

}  // namespace

// Runs steps until the input is used up, more is needed or reading has to wait. What lies before
// *beginPointer on return is consumed; the rest is expected again with the next call.
void ILibWebClient_OnData(AsyncSocketModule* connection, char* buffer, int* beginPointer,
                          int endPointer, ILibAsyncSocket_OnInterrupt*, void** user, int* paused) {
  auto* o = user ? static_cast<ILibWebClientDataObject*>(*user) : nullptr;
  if (!o || !connection || !beginPointer) return;
  if (o->Refused || ILibQueue_IsEmpty(o->Requests)) {
    *beginPointer = endPointer;
    return;
  }
  const Reader rd{connection, o, connection->Generation};
  int offset = *beginPointer;
  while (offset < endPointer) {
    // Asked again in each round, since the step before may have refused the message or finished
    // the last request.
    if (o->Refused || ILibQueue_IsEmpty(o->Requests)) {
      offset = endPointer;  // nobody waits for these bytes
      break;
    }
    // The remaining bytes stay unconsumed, so a request sent right behind an unanswered one waits
    // in the buffer.
    if (o->Pause || (o->IsServerSide && o->RequestDelivered)) break;
    int consumed = 0;
    Step s = NextStep(rd, buffer + offset, endPointer - offset, &consumed);
    if (s == kStop) return;  // the connection is not ours to touch any more
    // Added before the test for kNeedMore, because a callback may take part of the bytes and leave
    // the rest.
    offset += consumed;
    // A step that consumed nothing would see the same input again, so stopping here rules out an
    // endless loop.
    if (s == kNeedMore || consumed == 0) break;
  }
  if (!Same(rd)) return;
  *beginPointer = offset;
  if (paused) *paused = o->Pause;
}

// Performs a single chunk step, such as one size line or one piece of data, so a caller has to
// repeat it for a whole body. Answers -1 if the object is not inside a chunked message or the step
// ended the connection or request.
int ILibWebClient_ProcessChunk(AsyncSocketModule* connection, ILibWebClientDataObject* o,
                               char* buffer, int* beginPointer, int endPointer) {
  if (!connection || !o || !beginPointer) return -1;
  const Reader rd{connection, o, connection->Generation};
  int start = *beginPointer;
  int consumed = 0;
  if (!o->HeaderComplete || !o->Chunked) return -1;
  Step s = ChunkStep(rd, buffer + start, endPointer - start, &consumed);
  if (s == kStop) return -1;
  *beginPointer = start + consumed;
  return 0;
}

void ILibWebClient_OnBufferReAllocate(AsyncSocketModule*, void* user, std::intptr_t displacement) {
  auto* o = static_cast<ILibWebClientDataObject*>(user);
  // A copied header owns its texts and needs no adjustment.
  if (!o || !o->Header || o->HeaderBase == 0) return;
  // Only texts that still lie in the moved buffer follow it.
  const std::uintptr_t low = o->HeaderBase;
  // The range covers only the header's bytes at their old place.
  const std::uintptr_t high = low + static_cast<std::uintptr_t>(o->HeaderSpan);
  PacketHeader* h = o->Header;
  Shift(&h->Directive, low, high, displacement);
  Shift(&h->DirectiveObject, low, high, displacement);
  Shift(&h->StatusText, low, high, displacement);
  Shift(&h->Version, low, high, displacement);
  for (HeaderField* f = h->FirstField; f; f = f->Next) {
    Shift(&f->Name, low, high, displacement);
    Shift(&f->Value, low, high, displacement);
  }
  // The base moves along, so that a second reallocation finds the texts again.
  o->HeaderBase = low + static_cast<std::uintptr_t>(displacement);
}

// Builds the server-side reader. Its queue gets one request that stands for the handler, so
// Deliver finds the receiver of incoming requests the same way it finds the one waiting for a
// response.
ILibWebClientDataObject* ILibCreateWebClientEx(ILibWebClient_OnResponse handler,
                                               AsyncSocketModule* connection, void* user1,
                                               void* user2) {
  auto* o = static_cast<ILibWebClientDataObject*>(std::calloc(1, sizeof(ILibWebClientDataObject)));
  auto* r = static_cast<ILibWebRequest*>(std::calloc(1, sizeof(ILibWebRequest)));
  Queue* q = ILibQueue_Create();
  // On any failure all three pieces are released here, since none has been handed out yet.
  if (!o || !r || !q || ILibQueue_EnQueue(q, r) != 0) {
    std::free(o);
    std::free(r);
    ILibQueue_Destroy(q);
    return nullptr;
  }
  r->OnResponse = handler;
  r->User1 = user1;
  r->User2 = user2;
  r->Object = o;
  o->IsServerSide = 1;
  // -1 equals no byte count, so the first offer of a body is not mistaken for a repeated one.
  o->LastOffered = -1;
  o->Connection = connection;
  o->Requests = q;
  o->BodyBytesLeft = -1;
  // Seven bytes include the terminating zero, which KeyLength leaves out.
  std::memcpy(o->Key, "server", 7);
  o->KeyLength = 6;
  return o;
}

// Makes the reader ready for the next request. It has to come before reading is resumed, or the
// waiting bytes would meet the state of the old request.
void ILibWebClient_FinishedResponse_Server(ILibWebClientDataObject* o) {
  if (o) ILibWebClient_ResetWCDO(o);
}
