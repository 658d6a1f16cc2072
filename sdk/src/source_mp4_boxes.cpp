// The movie box walk: tracks, their sample entries and sample tables.
// Every box is checked against its parent and every table count against
// the bytes that hold it before anything is allocated.
#include <functional>

#include "sample_index.h"
#include "source_mp4_internal.h"

namespace kv_sp {
namespace mp4 {

namespace {

// Being constexpr lets the result serve as a case label. The cast through an unsigned byte stops a
// char above 0x7F from sign-extending over its neighbours.
constexpr RMuint32 Fourcc(char a, char b, char c, char d) {
  return (static_cast<RMuint32>(static_cast<RMuint8>(a)) << 24) | (static_cast<RMuint32>(static_cast<RMuint8>(b)) << 16) |
         (static_cast<RMuint32>(static_cast<RMuint8>(c)) << 8) | static_cast<RMuint8>(d);
}

using BoxFn = std::function<bool(RMuint32 type, ByteView payload)>;

// Calls `fn` for each box of `v`; false at a box that does not fit or when
// `fn` answers false.
bool ForEachBox(ByteView v, const BoxFn& fn) {
  std::size_t at = 0;
  while (at < v.n) {
    // One to seven bytes left over at the end are too short for a header and fail the walk.
    if (!v.Has(at, 8)) return false;
    RMuint64 size = Be32(v.p + at);
    const RMuint32 type = Be32(v.p + at + 4);
    std::size_t header = 8;
    if (size == 1) {
      if (!v.Has(at, 16)) return false;
      size = Be64(v.p + at + 8);
      header = 16;
    } else if (size == 0) {
      size = v.n - at;
    }
    // Makes the narrowing to std::size_t lossless and guarantees that the walk advances by at
    // least 8 bytes.
    if (size < header || size > v.n - at) return false;
    if (!fn(type, v.Sub(at + header, static_cast<std::size_t>(size) - header))) return false;
    at += static_cast<std::size_t>(size);
  }
  return true;
}

// Table bodies after the version/flags word and the entry count: false
// when `count` entries of `entry` bytes do not fit.
bool TableBody(ByteView b, std::size_t skip, std::size_t entry, RMuint32* count, ByteView* body) {
  // `skip` is the number of bytes before the entry count: 4 for a plain version/flags word, 8 for
  // stsz, where the fixed size comes in between.
  if (!b.Has(0, skip + 4)) return false;
  *count = Be32(b.p + skip);
  // Checked before the multiplication so that `need` stays bounded.
  if (*count > kMaxIndexedSamples) return false;
  const std::size_t need = static_cast<std::size_t>(*count) * entry;
  if (!b.Has(skip + 4, need)) return false;
  *body = b.Sub(skip + 4, need);
  return true;
}

bool ParseStts(ByteView b, Track* t) {
  RMuint32 n = 0;
  ByteView e;
  if (!TableBody(b, 4, 8, &n, &e)) return false;
  // Resizing only after TableBody succeeds ties the allocation to bytes that are really present;
  // the other tables follow the same order.
  t->stts.resize(n);
  for (RMuint32 i = 0; i < n; i++) t->stts[i] = {Be32(e.p + 8 * i), Be32(e.p + 8 * i + 4)};
  return true;
}

bool ParseCtts(ByteView b, Track* t) {
  RMuint32 n = 0;
  ByteView e;
  if (!TableBody(b, 4, 8, &n, &e)) return false;
  t->ctts.resize(n);
  // Offsets are read as signed whatever the box version, so FF FF FF FF is -1.
  for (RMuint32 i = 0; i < n; i++)
    t->ctts[i] = {Be32(e.p + 8 * i), static_cast<RMint32>(Be32(e.p + 8 * i + 4))};
  return true;
}

bool ParseStsc(ByteView b, Track* t) {
  RMuint32 n = 0;
  ByteView e;
  if (!TableBody(b, 4, 12, &n, &e)) return false;
  t->stsc.resize(n);
  // Entries are 12 bytes, but the third word, the sample description index, is left out; ParseStsd
  // reads only the first description.
  for (RMuint32 i = 0; i < n; i++) t->stsc[i] = {Be32(e.p + 12 * i), Be32(e.p + 12 * i + 4)};
  return true;
}

bool ParseStsz(ByteView b, RMuint64 fileSize, Track* t) {
  if (!b.Has(0, 12)) return false;
  t->fixedSize = Be32(b.p + 4);
  t->sampleCount = Be32(b.p + 8);
  if (t->sampleCount > kMaxIndexedSamples) return false;
  // With one size for all samples there is no table whose bytes could bound the count, so the
  // total must fit the file instead. The product is taken in 64 bits.
  if (t->fixedSize != 0) return static_cast<RMuint64>(t->sampleCount) * t->fixedSize <= fileSize;
  RMuint32 n = 0;
  ByteView e;
  // The count is read again from offset 8, so `sizes` ends up with exactly sampleCount entries, as
  // Expand demands.
  if (!TableBody(b, 8, 4, &n, &e)) return false;
  t->sizes.resize(n);
  for (RMuint32 i = 0; i < n; i++) t->sizes[i] = Be32(e.p + 4 * i);
  return true;
}

bool ParseStz2(ByteView b, Track* t) {
  if (!b.Has(0, 12)) return false;
  // The field width is the last byte of the word at offset 4; the three before it are reserved.
  const RMuint32 bits = b.p[7];
  if (bits != 4 && bits != 8 && bits != 16) return false;
  const RMuint32 n = Be32(b.p + 8);
  // Rounds up to whole bytes: 5 samples of 4 bits take (20 + 7) / 8 = 3 bytes.
  if (n > kMaxIndexedSamples || !b.Has(12, (static_cast<std::size_t>(n) * bits + 7) / 8)) return false;
  t->fixedSize = 0;
  t->sampleCount = n;
  t->sizes.resize(n);
  const RMuint8* e = b.p + 12;
  for (RMuint32 i = 0; i < n; i++) {
    if (bits == 16) t->sizes[i] = Be16(e + 2 * i);
    else if (bits == 8) t->sizes[i] = e[i];
    else t->sizes[i] = (i & 1) ? (e[i / 2] & 0x0F) : (e[i / 2] >> 4);
  }
  return true;
}

// stco and co64 differ only in entry width; both end up as 64-bit offsets from the start of the
// file.
bool ParseChunkOffsets(ByteView b, bool wide, Track* t) {
  RMuint32 n = 0;
  ByteView e;
  if (!TableBody(b, 4, wide ? 8 : 4, &n, &e)) return false;
  t->chunks.resize(n);
  for (RMuint32 i = 0; i < n; i++) t->chunks[i] = wide ? Be64(e.p + 8 * i) : Be32(e.p + 4 * i);
  return true;
}

bool ParseStss(ByteView b, Track* t) {
  RMuint32 n = 0;
  ByteView e;
  if (!TableBody(b, 4, 4, &n, &e)) return false;
  // Set even for an empty table, since Times treats an empty list and a missing box differently.
  t->hasStss = true;
  t->syncSamples.resize(n);
  for (RMuint32 i = 0; i < n; i++) t->syncSamples[i] = Be32(e.p + 4 * i);
  return true;
}

// avcC: NAL length size and the parameter sets as Annex B.
bool ParseAvcC(ByteView b, Track* t) {
  if (!b.Has(0, 6)) return false;
  // The low two bits hold the length size minus one, so 0xFF gives 4. The result is at least 1,
  // which leaves 0 free to mean that no avcC was read.
  t->nalLengthSize = (b.p[4] & 3u) + 1;
  std::size_t at = 5;
  // The first list is the SPS, counted in the low 5 bits (0xE1 means one), and the second the PPS,
  // counted in a whole byte. Anything after them is ignored.
  for (int list = 0; list < 2; list++) {
    if (!b.Has(at, 1)) return false;
    RMuint32 count = list == 0 ? (b.p[at] & 0x1Fu) : b.p[at];
    at++;
    for (RMuint32 i = 0; i < count; i++) {
      if (!b.Has(at, 2)) return false;
      const std::size_t len = Be16(b.p + at);
      if (!b.Has(at + 2, len)) return false;
      static const RMuint8 kStart[4] = {0, 0, 0, 1};
      // Stored with start codes so that ToAnnexB can put the block in front of a key frame
      // unchanged.
      t->parameterSets.insert(t->parameterSets.end(), kStart, kStart + 4);
      t->parameterSets.insert(t->parameterSets.end(), b.p + at + 2, b.p + at + 2 + len);
      at += 2 + len;
    }
  }
  return true;
}

// One descriptor of an esds box: tag, size (7 bits per byte), body.
bool Descriptor(ByteView b, std::size_t* at, RMuint32* tag, ByteView* body) {
  // `at` moves forward as bytes are read, even when the call then fails; on success it points just
  // past the body.
  if (!b.Has(*at, 2)) return false;
  *tag = b.p[(*at)++];
  std::size_t size = 0;
  for (int i = 0; i < 4; i++) {
    if (!b.Has(*at, 1)) return false;
    const RMuint8 c = b.p[(*at)++];
    // A set top bit means another size byte follows, up to four: 81 00 gives 128, and 80 80 80 22
    // gives 34.
    size = (size << 7) | (c & 0x7Fu);
    if (!(c & 0x80)) break;
  }
  if (!b.Has(*at, size)) return false;
  *body = b.Sub(*at, size);
  *at += size;
  return true;
}

bool ParseEsds(ByteView b, Track* t) {
  // Steps over the version/flags word.
  std::size_t at = 4;
  RMuint32 tag = 0;
  ByteView es;
  if (!Descriptor(b, &at, &tag, &es) || tag != 3 || !es.Has(0, 3)) return false;
  const RMuint8 flags = es.p[2];
  std::size_t in = 3;
  // Optional fields after the ES id and flags: a 2-byte id of another stream, a length-prefixed
  // URL, and a 2-byte clock stream id. The next Descriptor call checks that the resulting position
  // is still inside.
  if (flags & 0x80) in += 2;
  if (flags & 0x40) {
    if (!es.Has(in, 1)) return false;
    in += 1 + es.p[in];
  }
  if (flags & 0x20) in += 2;
  ByteView config;
  if (!Descriptor(es, &in, &tag, &config) || tag != 4 || !config.Has(0, 13)) return false;
  t->objectType = config.p[0];
  // Thirteen fixed bytes come before the decoder-specific descriptor. That one is optional:
  // without it objectType is kept and decoderInfo stays as it was.
  std::size_t ci = 13;
  ByteView info;
  if (ci < config.n && Descriptor(config, &ci, &tag, &info) && tag == 5)
    t->decoderInfo.assign(info.p, info.p + info.n);
  return true;
}

// Codec boxes inside a sample entry (and inside a QuickTime 'wave').
bool ParseEntryChildren(ByteView b, Track* t) {
  return ForEachBox(b, [t](RMuint32 type, ByteView p) {
    if (type == Fourcc('a', 'v', 'c', 'C')) return ParseAvcC(p, t);
    if (type == Fourcc('e', 's', 'd', 's')) return ParseEsds(p, t);
    if (type == Fourcc('w', 'a', 'v', 'e')) return ParseEntryChildren(p, t);
    // Unknown children are passed over, so extra boxes in a sample entry do no harm.
    return true;
  });
}

bool ParseStsd(ByteView b, Track* t) {
  if (!b.Has(0, 16)) return false;
  // No entry leaves hasSampleEntry false, and Open then skips the track.
  if (Be32(b.p + 4) == 0) return true;
  RMuint64 size = Be32(b.p + 8);
  // 16 bytes are the box header plus the reserved bytes and data reference index that start every
  // sample entry.
  if (size < 16 || size > b.n - 8) return false;
  t->format = Be32(b.p + 12);
  t->hasSampleEntry = true;
  // The view starts after the entry's size and type: size 100 gives 92 bytes from offset 16,
  // ending at 108, which is 8 + 100.
  ByteView e = b.Sub(16, static_cast<std::size_t>(size) - 8);
  std::size_t fixed = 0;
  if (t->kind == Kind::kVideo) {
    // Length of the fixed video fields before the child boxes, counted from after the box header.
    fixed = 78;
  } else if (t->kind == Kind::kAudio) {
    if (!e.Has(0, 28)) return false;
    const RMuint32 version = Be16(e.p + 8);
    // QuickTime sound versions 1 and 2 add 16 and 36 bytes to the basic 28 before the child boxes
    // begin.
    fixed = version == 1 ? 44 : version == 2 ? 64 : 28;
  } else {
    return true;
  }
  // A damaged codec box leaves the track without its configuration.
  if (e.Has(fixed, 0)) {
    // Children are parsed into a copy, so a failure halfway cannot leave, say, nalLengthSize set
    // without its parameter sets.
    Track probe = *t;
    if (ParseEntryChildren(e.Sub(fixed, e.n - fixed), &probe)) *t = std::move(probe);
  }
  return true;
}

bool ParseStbl(ByteView b, RMuint64 fileSize, Track* t) {
  // The boxes may come in any order, as Open combines the tables only after the whole movie is
  // parsed. A damaged table here fails the whole movie.
  return ForEachBox(b, [t, fileSize](RMuint32 type, ByteView p) {
    switch (type) {
      case Fourcc('s', 't', 's', 'd'): return ParseStsd(p, t);
      case Fourcc('s', 't', 't', 's'): return ParseStts(p, t);
      case Fourcc('c', 't', 't', 's'): return ParseCtts(p, t);
      case Fourcc('s', 't', 's', 'c'): return ParseStsc(p, t);
      case Fourcc('s', 't', 's', 'z'): return ParseStsz(p, fileSize, t);
      case Fourcc('s', 't', 'z', '2'): return ParseStz2(p, t);
      case Fourcc('s', 't', 'c', 'o'): return ParseChunkOffsets(p, false, t);
      case Fourcc('c', 'o', '6', '4'): return ParseChunkOffsets(p, true, t);
      case Fourcc('s', 't', 's', 's'): return ParseStss(p, t);
      default: return true;
    }
  });
}

bool ParseMdhd(ByteView b, Track* t) {
  if (!b.Has(0, 4)) return false;
  const bool v1 = b.p[0] == 1;
  // Version 1 stores the two times before the timescale as 64 bits: 4 + 8 + 8 = 20, against 4 + 4
  // + 4 = 12.
  const std::size_t at = v1 ? 20 : 12;
  if (!b.Has(at, v1 ? 14 : 10)) return false;
  t->timescale = Be32(b.p + at);
  t->duration = v1 ? Be64(b.p + at + 4) : Be32(b.p + at + 4);
  const RMuint32 lang = Be16(b.p + at + (v1 ? 12 : 8)) & 0x7FFF;
  if (lang >= 0x400) {  // below: a Macintosh language code
    char code[3];
    // Three 5-bit letters, each an offset from 0x60: 0x15C7 splits into 5, 14 and 7, which is
    // "eng".
    for (int i = 0; i < 3; i++) code[i] = static_cast<char>(((lang >> (10 - 5 * i)) & 0x1F) + 0x60);
    std::string s(code, 3);
    if (s != "und") t->language = s;
  }
  return true;
}

bool ParseElst(ByteView b, Track* t) {
  // A short or damaged edit list is not an error; editMediaTime then stays 0.
  if (!b.Has(0, 8)) return true;
  const bool v1 = b.p[0] == 1;
  const RMuint32 n = Be32(b.p + 4);
  const std::size_t entry = v1 ? 20 : 12;
  // Looks at two entries at most, enough for one empty edit ahead of the first real one.
  for (RMuint32 i = 0; i < n && i < 2; i++) {
    const std::size_t at = 8 + entry * i;
    if (!b.Has(at, entry)) return true;
    const RMint64 mediaTime = v1 ? static_cast<RMint64>(Be64(b.p + at + 8))
                                 : static_cast<RMint32>(Be32(b.p + at + 4));
    if (mediaTime >= 0) {  // -1: an empty edit, looked past
      t->editMediaTime = mediaTime;
      return true;
    }
  }
  return true;
}

bool ParseMdia(ByteView b, RMuint64 fileSize, Track* t) {
  // hdlr first: the sample entry's layout depends on the track kind.
  bool ok = ForEachBox(b, [t](RMuint32 type, ByteView p) {
    if (type == Fourcc('h', 'd', 'l', 'r') && p.Has(0, 12)) {
      const RMuint32 handler = Be32(p.p + 8);
      t->kind = handler == Fourcc('v', 'i', 'd', 'e') ? Kind::kVideo
                : handler == Fourcc('s', 'o', 'u', 'n') ? Kind::kAudio : Kind::kOther;
    }
    return true;
  });
  if (!ok) return false;
  return ForEachBox(b, [t, fileSize](RMuint32 type, ByteView p) {
    if (type == Fourcc('m', 'd', 'h', 'd')) return ParseMdhd(p, t);
    if (type == Fourcc('m', 'i', 'n', 'f'))
      return ForEachBox(p, [t, fileSize](RMuint32 inner, ByteView q) {
        // Other boxes count as success; only an stbl has to parse.
        return inner != Fourcc('s', 't', 'b', 'l') || ParseStbl(q, fileSize, t);
      });
    return true;
  });
}

bool ParseTrak(ByteView b, RMuint64 fileSize, Track* t) {
  return ForEachBox(b, [t, fileSize](RMuint32 type, ByteView p) {
    if (type == Fourcc('t', 'k', 'h', 'd')) {
      if (!p.Has(0, 4)) return false;
      // The track id follows two times that are 8 bytes each in version 1 and 4 bytes otherwise.
      const std::size_t at = p.p[0] == 1 ? 20 : 12;
      if (!p.Has(at, 4)) return false;
      t->id = Be32(p.p + at);
      return true;
    }
    if (type == Fourcc('e', 'd', 't', 's'))
      return ForEachBox(p, [t](RMuint32 inner, ByteView q) {
        return inner != Fourcc('e', 'l', 's', 't') || ParseElst(q, t);
      });
    if (type == Fourcc('m', 'd', 'i', 'a')) return ParseMdia(p, fileSize, t);
    return true;
  });
}

}  // namespace

bool ParseMovie(ByteView moov, RMuint64 fileSize, Movie* out) {
  return ForEachBox(moov, [out, fileSize](RMuint32 type, ByteView p) {
    if (type == Fourcc('m', 'v', 'h', 'd')) {
      if (!p.Has(0, 4)) return false;
      const bool v1 = p.p[0] == 1;
      const std::size_t at = v1 ? 20 : 12;
      if (!p.Has(at, v1 ? 12 : 8)) return false;
      out->timescale = Be32(p.p + at);
      out->duration = v1 ? Be64(p.p + at + 4) : Be32(p.p + at + 4);
      return true;
    }
    if (type == Fourcc('t', 'r', 'a', 'k')) {
      // Tracks past the 64th are passed over without failing the movie.
      if (out->tracks.size() >= 64) return true;
      Track t;
      // One damaged track refuses the whole movie, in contrast to a damaged codec box inside a
      // sample entry.
      if (!ParseTrak(p, fileSize, &t)) return false;
      out->tracks.push_back(std::move(t));
    }
    return true;
  });
}

namespace {

// Reads `bits` bits (at most 24) from `p`; false past `n` bytes.
struct BitReader {
  const RMuint8* p;
  std::size_t n;
  std::size_t bit = 0;
  bool Read(int bits, RMuint32* v) {
    *v = 0;
    // Bits come most significant first, and `bit` carries over between calls, so fields can
    // straddle bytes. A failed read has already used up the bits that were there.
    for (int i = 0; i < bits; i++, bit++) {
      if (bit / 8 >= n) return false;
      *v = (*v << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return true;
  }
};

bool ObjectType(BitReader* r, RMuint32* type) {
  if (!r->Read(5, type)) return false;
  // 31 is an escape: six more bits follow, so 31 and then 10 means type 42.
  if (*type == 31) {
    RMuint32 ext = 0;
    if (!r->Read(6, &ext)) return false;
    *type = 32 + ext;
  }
  return true;
}

}  // namespace

bool AdtsHeader(const std::vector<RMuint8>& config, RMuint32 payload, RMuint8 header[7]) {
  BitReader r{config.data(), config.size()};
  RMuint32 type = 0, rate = 0, channels = 0;
  // Rate index 15 announces an explicit 24-bit frequency, for which the ADTS header has no room.
  if (!ObjectType(&r, &type) || !r.Read(4, &rate) || rate == 15 || !r.Read(4, &channels)) return false;
  if (type == 5 || type == 29) {  // SBR/PS: the core object follows the extension rate
    RMuint32 extRate = 0;
    // The extension rate is read only to get past it; `rate` keeps the core rate, which goes into
    // the header together with the core object type.
    if (!r.Read(4, &extRate) || (extRate == 15 && !r.Read(24, &extRate)) || !ObjectType(&r, &type)) return false;
  }
  const RMuint32 length = payload + 7;
  // ADTS has two bits for type - 1, three for channels and 13 for a length that includes the
  // header, so the payload can be 8184 bytes at most.
  if (type < 1 || type > 4 || channels > 7 || length > 0x1FFF) return false;
  header[0] = 0xFF;
  header[1] = 0xF1;  // MPEG-4, layer 0, no CRC
  // Config 12 10 is type 2, rate index 4, 2 channels. With a 100-byte payload the length is 107
  // and the header is FF F1 50 80 0D 7F FC.
  header[2] = static_cast<RMuint8>(((type - 1) << 6) | (rate << 2) | (channels >> 2));
  header[3] = static_cast<RMuint8>(((channels & 3u) << 6) | (length >> 11));
  header[4] = static_cast<RMuint8>((length >> 3) & 0xFF);
  // The low five bits here and the top six of the next byte are the buffer fullness, all ones for
  // variable rate; the last two bits, zero, mean one raw block in the frame.
  header[5] = static_cast<RMuint8>(((length & 7u) << 5) | 0x1F);
  header[6] = 0xFC;
  return true;
}

}  // namespace mp4
}  // namespace kv_sp
