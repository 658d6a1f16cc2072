// Serialising packets, with long header values folded onto continuation lines.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "packet_store.h"

namespace {

// Longest run of value bytes written on one line; a value of exactly 800 bytes is not folded.
constexpr int kFoldPiece = 800;
// A line break followed by a space makes the next line a continuation. ILibParsePacketHeader drops
// that one space when it joins the lines again.
const char kFold[] = "\r\n ";
constexpr int kFoldLength = 3;

bool ValidText(const char* text, int length) { return length >= 0 && (text || length == 0); }

// Length of the text plus a delimiter between each two pieces, with the piece count rounded up: 10
// bytes in pieces of 4 give 3 pieces, and a 2-byte delimiter makes 10 + 2 * 2 = 14. The 64-bit
// type holds the result even for pieces of one byte and a long delimiter.
std::int64_t FragmentLength(std::int64_t length, int delimiterLength, int pieceSize) {
  if (pieceSize <= 0 || length <= pieceSize) return length;
  std::int64_t pieces = (length + pieceSize - 1) / pieceSize;
  return length + (pieces - 1) * delimiterLength;
}

// Writes the pieces into `out` (sized by FragmentLength) and answers the end.
char* WriteFragments(char* out, const char* text, int length, const char* delimiter,
                     int delimiterLength, int pieceSize) {
  // No piece size means one piece holding everything. The 1 for an empty text is only a
  // placeholder, as the loop then does not run.
  if (pieceSize <= 0) pieceSize = length > 0 ? length : 1;
  for (int done = 0; done < length;) {
    int n = length - done < pieceSize ? length - done : pieceSize;
    std::memcpy(out, text + done, static_cast<std::size_t>(n));
    out += n;
    done += n;
    // The delimiter goes between pieces only, so none follows the last one; FragmentLength counts
    // on this.
    if (done < length && delimiterLength > 0) {
      std::memcpy(out, delimiter, static_cast<std::size_t>(delimiterLength));
      out += delimiterLength;
    }
  }
  return out;
}

// Skips memcpy for an empty text, whose pointer may be null.
char* Put(char* out, const char* text, int length) {
  if (length > 0) std::memcpy(out, text, static_cast<std::size_t>(length));
  return out + (length > 0 ? length : 0);
}

// Counts a null text or a negative length as 0, so the sizing and the writing in ILibGetRawPacket
// agree on unset texts.
int Len(const char* text, int length) { return (text && length > 0) ? length : 0; }

}  // namespace

int ILibFragmentTextLength(const char* text, int textLength, const char* delimiter,
                           int delimiterLength, int pieceSize) {
  if (!ValidText(text, textLength) || !ValidText(delimiter, delimiterLength)) return -1;
  std::int64_t n = FragmentLength(textLength, delimiterLength, pieceSize);
  return n > INT32_MAX ? -1 : static_cast<int>(n);
}

// On success the caller owns *output and must free it. The text is not zero-terminated, so the
// answered length is the only mark of its end.
int ILibFragmentText(const char* text, int textLength, const char* delimiter, int delimiterLength,
                     int pieceSize, char** output) {
  if (!output) return -1;
  *output = nullptr;
  int n = ILibFragmentTextLength(text, textLength, delimiter, delimiterLength, pieceSize);
  if (n < 0) return -1;
  // At least one byte is requested because malloc(0) may answer null, which would look like a
  // failure.
  auto* out = static_cast<char*>(std::malloc(n > 0 ? static_cast<std::size_t>(n) : 1));
  if (!out) return -1;
  WriteFragments(out, text, textLength, delimiter, delimiterLength, pieceSize);
  *output = out;
  return n;
}

// Measures the whole packet, allocates once, then writes with no further bounds checks. Any change
// to what is written must therefore be made in the size as well. The caller frees *buffer.
int ILibGetRawPacket(PacketHeader* packet, char** buffer) {
  if (!buffer) return -1;
  *buffer = nullptr;
  if (!packet) return -1;
  bool request = packet->StatusCode == -1;
  char code[16] = "";
  int codeLength = 0;
  // Both spaces around the code are part of this text. The longest int gives 13 characters, which
  // fits the array with its terminator.
  if (!request) codeLength = std::snprintf(code, sizeof(code), " %d ", packet->StatusCode);

  // Size first, in 64 bits, from exactly what is written below.
  const int versionLength = Len(packet->Version, packet->VersionLength);
  std::int64_t size = 0;
  if (request) {
    // For "GET /a HTTP/1.1" this is 3 + 1 + 2 + 1 + 5 + 3 + 2 = 17 bytes, the last 2 being the
    // line break.
    size += Len(packet->Directive, packet->DirectiveLength) + 1 +
            Len(packet->DirectiveObject, packet->DirectiveObjectLength) + 1 + 5 + versionLength +
            2;
  } else {
    size += 5 + versionLength + codeLength + Len(packet->StatusText, packet->StatusTextLength) + 2;
  }
  for (HeaderField* f = packet->FirstField; f; f = f->Next) {
    size += Len(f->Name, f->NameLength) + 2 +
            FragmentLength(Len(f->Value, f->ValueLength), kFoldLength, kFoldPiece) + 2;
  }
  const int bodyLength = Len(packet->Body, packet->BodyLength);
  size += 2 + bodyLength;
  // Leaves room for the extra terminator byte and keeps the answer within int.
  if (size >= INT32_MAX) return -1;

  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (!out) return -1;
  char* p = out;
  if (request) {
    p = Put(p, packet->Directive, Len(packet->Directive, packet->DirectiveLength));
    *p++ = ' ';
    p = Put(p, packet->DirectiveObject,
            Len(packet->DirectiveObject, packet->DirectiveObjectLength));
    p = Put(p, " HTTP/", 6);
    p = Put(p, packet->Version, versionLength);
  } else {
    p = Put(p, "HTTP/", 5);
    p = Put(p, packet->Version, versionLength);
    p = Put(p, code, codeLength);
    p = Put(p, packet->StatusText, Len(packet->StatusText, packet->StatusTextLength));
  }
  p = Put(p, "\r\n", 2);
  for (HeaderField* f = packet->FirstField; f; f = f->Next) {
    p = Put(p, f->Name, Len(f->Name, f->NameLength));
    p = Put(p, ": ", 2);
    int vlen = Len(f->Value, f->ValueLength);
    // The same limit as in FragmentLength: 1700 bytes become pieces of 800, 800 and 100 with two
    // folds, 1706 bytes in all.
    p = vlen > kFoldPiece ? WriteFragments(p, f->Value, vlen, kFold, kFoldLength, kFoldPiece)
                          : Put(p, f->Value, vlen);
    p = Put(p, "\r\n", 2);
  }
  p = Put(p, "\r\n", 2);
  p = Put(p, packet->Body, bodyLength);
  *p = '\0';
  *buffer = out;
  // The terminator is not counted, and a body may hold zero bytes, so callers should use this
  // length.
  return static_cast<int>(p - out);
}
