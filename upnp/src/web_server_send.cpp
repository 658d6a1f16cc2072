// The web server's send operations: whole responses, raw bytes, streamed
// headers and body pieces (chunked for HTTP/1.1 requests).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/web_server.h"

namespace {

// Serves two purposes: the width at which header values are folded, and the length from which
// ILibWebServer_StreamHeader_Raw stops sending its text verbatim.
constexpr int kFoldWidth = 800;
// Starts with the line end because the status line goes out without one, and has none of its own
// because whatever follows brings it.
const char kChunkedLine[] = "\r\nTransfer-Encoding: chunked";
// Closes the last header line and adds the empty line that ends the header.
const char kHeaderEnd[] = "\r\n\r\n";
const char kLineEnd[] = "\r\n";
// A chunk of size zero followed by an empty trailer, which ends a chunked body.
const char kLastChunk[] = "0\r\n\r\n";

// The send calls take a plain char*, so pass the result with CallerKeeps only: a literal must
// never be freed.
char* Literal(const char* text) { return const_cast<char*>(text); }

int LiteralLength(const char* text) { return static_cast<int>(std::strlen(text)); }

bool RequestIs10(WebSession* s) {
  PacketHeader* h = ILibWebClient_GetHeaderFromDataObject(s->Reader);
  // A session without a parsed request counts as 1.0, so it is never sent chunks. The length test
  // comes first because the comparison reads three bytes.
  return !h || (h->VersionLength == 3 && std::memcmp(h->Version, "1.0", 3) == 0);
}

// Compares without regard to ASCII case. The field's name is measured by NameLength and needs no
// terminator.
bool NameIs(const HeaderField* f, const char* name) {
  int n = static_cast<int>(std::strlen(name));
  if (f->NameLength != n) return false;
  for (int i = 0; i < n; ++i) {
    char a = f->Name[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

HeaderField* FindField(PacketHeader* p, const char* name) {
  for (HeaderField* f = p->FirstField; f; f = f->Next) {
    if (NameIs(f, name)) return f;
  }
  return nullptr;
}

char* Copy(const char* text, int length) {
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!out) return nullptr;
  std::memcpy(out, text, static_cast<std::size_t>(length));
  out[length] = '\0';
  return out;
}

// Turns the field into "Transfer-Encoding: chunked".
bool MakeChunked(HeaderField* f) {
  // Both copies are made before the field is touched, so a failed allocation leaves it as it was.
  char* name = Copy("Transfer-Encoding", 17);
  char* value = Copy("chunked", 7);
  if (!name || !value) {
    std::free(name);
    std::free(value);
    return false;
  }
  // Strings the field does not own must not be freed here.
  if (f->OwnsStrings) {
    std::free(f->Name);
    std::free(f->Value);
  }
  f->Name = name;
  f->NameLength = 17;
  f->Value = value;
  f->ValueLength = 7;
  f->OwnsStrings = 1;
  return true;
}

bool Stop(int result) {
  return result == ILibWebServer_SendFailed || result == ILibWebServer_SendClosing;
}

// "\r\n" + name + ":" + the value folded every 800 characters, as one buffer.
char* FoldedLine(const char* line, int length, int* outLength) {
  // Only the first colon splits the line, so a value may hold more of them, as a URL does.
  const char* colon =
      static_cast<const char*>(std::memchr(line, ':', static_cast<std::size_t>(length)));
  if (!colon) return nullptr;
  // Counts the colon: "A: b" gives nameLength 2 and valueLength 2, and with the leading line end a
  // total of 6 bytes.
  const int nameLength = static_cast<int>(colon - line) + 1;
  const char* value = colon + 1;
  const int valueLength = length - nameLength;
  char* folded = nullptr;
  int foldedLength = 0;
  if (valueLength > 0) {
    // Each break is followed by a space, which marks the next line as a continuation of the same
    // header value.
    foldedLength = ILibFragmentText(value, valueLength, "\r\n ", 3, kFoldWidth, &folded);
    if (foldedLength < 0) return nullptr;
  }
  // Summed in a wider type so that huge lengths cannot overflow; a total that does not fit an int
  // is handled like a failed allocation.
  const long long total = 2LL + nameLength + foldedLength;
  auto* out = total < 0x7FFFFFFF ? static_cast<char*>(std::malloc(static_cast<std::size_t>(total)))
                                 : nullptr;
  if (out) {
    std::memcpy(out, "\r\n", 2);
    std::memcpy(out + 2, line, static_cast<std::size_t>(nameLength));
    if (foldedLength)
      std::memcpy(out + 2 + nameLength, folded, static_cast<std::size_t>(foldedLength));
    *outLength = static_cast<int>(total);
  }
  std::free(folded);
  return out;
}

// A long header text goes line by line; lines without ":" are dropped.
int SendFoldedHeader(WebSession* s, const char* text, int length) {
  int result = ILibWebServer_SendOK;
  int start = 0;
  while (start < length && !Stop(result)) {
    const char* at = text + start;
    const char* end =
        static_cast<const char*>(::memmem(at, static_cast<std::size_t>(length - start), "\r\n", 2));
    // The last line may lack a line end and then runs to the end of the text. For "\r\nA: 1\r\nB:
    // 2", start moves from 0 to 2, 8 and 12, and the empty first line sends nothing.
    const int lineLength = end ? static_cast<int>(end - at) : length - start;
    if (lineLength > 0) {
      int outLength = 0;
      if (char* line = FoldedLine(at, lineLength, &outLength)) {
        result = ILibWebServer_Send_Raw(s, line, outLength, FreeAfterSend, 0);
      }
    }
    start += lineLength + (end ? 2 : 0);
  }
  return result;
}

}  // namespace

// Takes over a FreeAfterSend buffer even without a session, so callers must not touch it
// afterwards.
int ILibWebServer_Send_Raw(WebSession* s, char* buffer, int length, int ownership, int done) {
  if (!s) {
    if (ownership == FreeAfterSend) std::free(buffer);
    return ILibWebServer_NoSession;
  }
  // Stored before the send and overwritten by every call, so only the last piece of a response may
  // pass a nonzero done.
  s->SendDone = done;
  int result = ILibAsyncSocket_Send(s->Connection, buffer, length, ownership);
  if (result == SendComplete && done) return ILibWebServer_RequestAnswered(s);
  return result;
}

// Consumes the packet on every path: it is turned into raw bytes, destroyed, and the bytes are
// sent as the whole answer.
int ILibWebServer_Send(WebSession* s, PacketHeader* packet) {
  if (!s) {
    ILibDestructPacket(packet);
    return ILibWebServer_NoSession;
  }
  char* raw = nullptr;
  int length = packet ? ILibGetRawPacket(packet, &raw) : -1;
  ILibDestructPacket(packet);
  if (length < 0 || !raw) {
    std::free(raw);
    return ILibWebServer_SendFailed;
  }
  return ILibWebServer_Send_Raw(s, raw, length, FreeAfterSend, 1);
}

int ILibWebServer_StreamHeader(WebSession* s, PacketHeader* packet) {
  if (!s) {
    ILibDestructPacket(packet);
    return ILibWebServer_NoSession;
  }
  if (!packet) return ILibWebServer_SendFailed;
  // Decides how the body's end is marked: a 1.0 client gets the length or a close, a later one
  // gets chunks in place of any length.
  HeaderField* length = FindField(packet, "Content-Length");
  if (RequestIs10(s)) {
    // Without a length the end of the body is marked by closing.
    if (!length) s->CloseAfterResponse = 1;
  } else if (length) {
    MakeChunked(length);
  } else {
    ILibAddHeaderLine(packet, "Transfer-Encoding", 17, "chunked", 7);
  }
  char* raw = nullptr;
  int n = ILibGetRawPacket(packet, &raw);
  ILibDestructPacket(packet);
  if (n < 0 || !raw) {
    std::free(raw);
    return ILibWebServer_SendFailed;
  }
  // Sent with done 0, since the request stays open for ILibWebServer_StreamBody.
  return ILibWebServer_Send_Raw(s, raw, n, FreeAfterSend, 0);
}

int ILibWebServer_StreamHeader_Raw(WebSession* s, int statusCode, const char* statusText,
                                   char* headerText, int headerOwnership) {
  if (!s) {
    if (headerOwnership == FreeAfterSend) std::free(headerText);
    return ILibWebServer_NoSession;
  }
  const int textLength = headerText ? static_cast<int>(std::strlen(headerText)) : 0;
  const char* reason = statusText ? statusText : "";
  // The first call only measures: "HTTP/1.1 200 OK" gives 15, and one more byte is allocated for
  // the terminator.
  int lineLength = std::snprintf(nullptr, 0, "HTTP/%s %d %s", "1.1", statusCode, reason);
  auto* line = lineLength > 0
                   ? static_cast<char*>(std::malloc(static_cast<std::size_t>(lineLength) + 1))
                   : nullptr;
  int result = ILibWebServer_SendFailed;
  if (line) {
    std::snprintf(line, static_cast<std::size_t>(lineLength) + 1, "HTTP/%s %d %s", "1.1",
                  statusCode, reason);
    result = ILibWebServer_Send_Raw(s, line, lineLength, FreeAfterSend, 0);
  }
  if (!Stop(result) && line) {
    if (RequestIs10(s)) {
      // The header text is not searched for a Content-Length, so a 1.0 response here is always
      // ended by closing.
      s->CloseAfterResponse = 1;
    } else {
      result = ILibWebServer_Send_Raw(s, Literal(kChunkedLine), LiteralLength(kChunkedLine),
                                      CallerKeeps, 0);
    }
  }
  bool textHandedOver = false;
  if (!Stop(result) && line && headerText && textLength > 0) {
    if (textLength < kFoldWidth) {
      // Short text goes out unchanged right after the previous line, so it must begin with its own
      // line end.
      result = ILibWebServer_Send_Raw(s, headerText, textLength, headerOwnership, 0);
      // Set whatever the result, because the send call has taken the buffer over and freeing it
      // below would be a second free.
      textHandedOver = true;
    } else {
      result = SendFoldedHeader(s, headerText, textLength);
    }
  }
  // A FreeAfterSend text belongs to the server on every path.
  if (!textHandedOver && headerOwnership == FreeAfterSend) std::free(headerText);
  if (!Stop(result) && line) {
    result =
        ILibWebServer_Send_Raw(s, Literal(kHeaderEnd), LiteralLength(kHeaderEnd), CallerKeeps, 0);
  }
  return result;
}

// Sends one piece of the body, framed to match what the stream header announced. A 1.1 piece
// becomes size line, data and line end; an empty piece sends no chunk, as a zero size would end
// the body early.
int ILibWebServer_StreamBody(WebSession* s, char* buffer, int length, int ownership, int done) {
  if (!s) {
    if (ownership == FreeAfterSend) std::free(buffer);
    return ILibWebServer_NoSession;
  }
  if (length < 0) length = 0;
  if (RequestIs10(s)) {
    if (length > 0) return ILibWebServer_Send_Raw(s, buffer, length, ownership, done);
    if (ownership == FreeAfterSend) std::free(buffer);
    // Nothing to write: with the done flag this answers the request once
    // everything queued before it has gone out.
    return done ? ILibWebServer_Send_Raw(s, Literal(""), 0, CallerKeeps, 1) : ILibWebServer_SendOK;
  }
  int result = ILibWebServer_SendOK;
  if (length > 0) {
    char size[16];
    // The size is in hexadecimal: 255 bytes give "FF\r\n". The largest int needs eight digits, so
    // the array always suffices.
    int n = std::snprintf(size, sizeof(size), "%X\r\n", static_cast<unsigned>(length));
    // The size text lives on the stack, so anything queued must be copied before this function
    // returns.
    result = ILibWebServer_Send_Raw(s, size, n, CopyIfQueued, 0);
    // Exactly one branch disposes of the buffer: the send call takes it over, or it is freed here
    // when the size line failed.
    if (result != ILibWebServer_SendFailed)
      result = ILibWebServer_Send_Raw(s, buffer, length, ownership, 0);
    else if (ownership == FreeAfterSend)
      std::free(buffer);
    if (result == ILibWebServer_SendFailed) return result;
    result = ILibWebServer_Send_Raw(s, Literal(kLineEnd), LiteralLength(kLineEnd), CallerKeeps, 0);
    if (result == ILibWebServer_SendFailed) return result;
  } else if (ownership == FreeAfterSend) {
    std::free(buffer);
  }
  // The last chunk carries the done flag, so the request counts as answered only with the end of
  // the body.
  if (done && !Stop(result)) {
    result =
        ILibWebServer_Send_Raw(s, Literal(kLastChunk), LiteralLength(kLastChunk), CallerKeeps, 1);
  }
  return result;
}
