// RIFF AVI: the streams of 'hdrl', the chunks of 'movi' (through 'idx1'
// when it is sound, else by walking 'movi' and its 'rec ' lists). Video
// times count every chunk of the stream (an empty one is a dropped frame),
// audio times the bytes (fixed sample size) or the non-empty chunks.
#include <algorithm>

#include "sample_index.h"
#include "sample_source_io.h"

namespace kv_sp {

namespace {

constexpr RMuint32 Fcc(char a, char b, char c, char d) {
  return static_cast<RMuint8>(a) | (static_cast<RMuint32>(static_cast<RMuint8>(b)) << 8) |
         (static_cast<RMuint32>(static_cast<RMuint8>(c)) << 16) | (static_cast<RMuint32>(static_cast<RMuint8>(d)) << 24);
}
constexpr RMuint64 kMaxHdrlBytes = 1u << 20;
constexpr RMuint32 kMaxStreams = 100;  // chunk ids carry two decimal digits
constexpr RMuint32 kKeyProbe = 64;     // bytes looked at for the frame type without an index

struct AviStream {
  RMuint32 type = 0;         // 'vids', 'auds', ...
  RMuint32 scale = 0, rate = 0, length = 0, sampleSize = 0;
  RMuint16 slot = 0xFFFF;    // 0 video, n audio track n - 1, 0xFFFF not played
  // running counts while the chunks are listed
  RMuint64 chunks = 0, bytes = 0;
};

// "##dc" -> stream ##, or -1.
int StreamOf(RMuint32 id) {
  const int hi = static_cast<int>(id & 0xFF) - '0', lo = static_cast<int>((id >> 8) & 0xFF) - '0';
  if (hi < 0 || hi > 9 || lo < 0 || lo > 9) return -1;
  return hi * 10 + lo;
}

// A frame's type from its first bytes: MPEG-4 VOP and H.264 slice types;
// any other coding counts every frame as a key frame.
bool KeyFromPayload(const RMuint8* p, RMuint32 n) {
  for (RMuint32 i = 0; i + 4 < n; i++) {
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
    if (p[i + 3] == 0xB6) return (p[i + 4] >> 6) == 0;  // I-VOP
    const RMuint32 nal = p[i + 3] & 0x1F;
    if (nal == 5) return true;
    if (nal == 1) return false;
  }
  return true;
}

class AviSource : public IndexedSource {
 public:
  explicit AviSource(RMfile file) : IndexedSource(file) {}

  RMstatus Open() override {
    RMuint8 h[12];
    if (!FileSize(file_, &fileSize_) || fileSize_ < 12 || !ReadAt(file_, 0, h, 12) || Le32(h) != Fcc('R', 'I', 'F', 'F') ||
        Le32(h + 8) != Fcc('A', 'V', 'I', ' '))
      return RM_ERROR;
    const RMuint64 riffEnd = std::min<RMuint64>(8u + Le32(h + 4), fileSize_);
    if (!WalkTop(riffEnd) || moviStart_ == 0 || streams_.empty()) return RM_ERROR;
    for (AviStream& s : streams_) {
      if (s.type == Fcc('v', 'i', 'd', 's') && !info_.hasVideo) {
        s.slot = 0;
        info_.hasVideo = true;
        if (s.rate) info_.durationMs = TicksToUs(static_cast<RMuint64>(s.length) * s.scale, s.rate) / 1000u;
      } else if (s.type == Fcc('a', 'u', 'd', 's')) {
        s.slot = static_cast<RMuint16>(info_.audio.size() + 1);
        AudioTrackInfo a;
        a.streamNumber = static_cast<RMuint32>(&s - streams_.data());
        info_.audio.push_back(a);
      }
    }
    info_.audioTracks = static_cast<RMuint32>(info_.audio.size());
    if (info_.durationMs == 0) info_.durationMs = avihDurationMs_;
    if (!(idx1Size_ && ListFromIdx1())) {
      refs_.clear();
      for (AviStream& s : streams_) s.chunks = s.bytes = 0;
      ListFromMovi();
    }
    return FinishIndex() ? RM_OK : RM_ERROR;
  }

 private:
  bool WalkTop(RMuint64 riffEnd) {
    RMuint64 at = 12;
    while (at < riffEnd && riffEnd - at >= 8) {
      RMuint8 c[12];
      if (!ReadAt(file_, at, c, 8)) return false;
      const RMuint32 id = Le32(c);
      RMuint64 size = Le32(c + 4);
      const bool list = id == Fcc('L', 'I', 'S', 'T');
      RMuint32 type = 0;
      if (list && (size < 4 || !ReadAt(file_, at + 8, c + 8, 4))) return false;
      if (list) type = Le32(c + 8);
      const bool fits = size <= riffEnd - at - 8;
      if (list && type == Fcc('h', 'd', 'r', 'l')) {
        if (!fits || size > kMaxHdrlBytes || !ReadHdrl(at + 12, size - 4)) return false;
      } else if (list && type == Fcc('m', 'o', 'v', 'i')) {
        // A 'movi' past the end of the file is a partial copy: its whole chunks play.
        moviBase_ = at + 8;
        moviStart_ = at + 12;
        moviEnd_ = fits ? at + 8 + size : riffEnd;
        if (!fits) return true;
      } else if (id == Fcc('i', 'd', 'x', '1') && moviStart_) {
        idx1At_ = at + 8;
        idx1Size_ = fits ? size : (riffEnd - at - 8);
        idx1Size_ -= idx1Size_ % 16;
      } else if (!fits) {
        return moviStart_ != 0;  // damage after the chunks still plays
      }
      if (!fits) return false;
      at += 8 + size + (size & 1);
    }
    return true;
  }

  bool ReadHdrl(RMuint64 at, RMuint64 size) {
    std::vector<RMuint8> b;
    if (!ReadAt(file_, at, static_cast<RMuint32>(size), &b)) return false;
    return Chunks(ByteView{b.data(), b.size()}, false);
  }

  // The chunks of 'hdrl' and of its 'strl' lists.
  bool Chunks(ByteView v, bool inStrl) {
    std::size_t at = 0;
    while (v.n - at >= 8) {
      const RMuint32 id = Le32(v.p + at), size = Le32(v.p + at + 4);
      if (size > v.n - at - 8) return false;
      const ByteView body = v.Sub(at + 8, size);
      if (id == Fcc('L', 'I', 'S', 'T') && size >= 4 && Le32(body.p) == Fcc('s', 't', 'r', 'l') && !inStrl) {
        if (streams_.size() >= kMaxStreams) return false;
        streams_.emplace_back();
        if (!Chunks(body.Sub(4, body.n - 4), true)) return false;
      } else if (id == Fcc('a', 'v', 'i', 'h') && !inStrl && size >= 20) {
        avihDurationMs_ = static_cast<RMuint64>(Le32(body.p)) * Le32(body.p + 16) / 1000u;
      } else if (id == Fcc('s', 't', 'r', 'h') && inStrl) {
        if (size < 48) return false;
        AviStream& s = streams_.back();
        s.type = Le32(body.p);
        s.scale = Le32(body.p + 20);
        s.rate = Le32(body.p + 24);
        s.length = Le32(body.p + 32);
        s.sampleSize = Le32(body.p + 44);
      }
      at += 8 + size + (size & 1);
      if (at > v.n) break;
    }
    return true;
  }

  // Adds one chunk of stream `n` whose payload is at `data`.
  void AddChunk(int n, RMuint64 data, RMuint32 size, bool key) {
    AviStream& s = streams_[static_cast<std::size_t>(n)];
    const RMuint64 chunk = s.chunks, bytes = s.bytes;
    if (s.slot != 0 && size == 0) return;  // an empty audio chunk holds nothing
    s.chunks++;
    s.bytes += size;
    if (s.slot == 0xFFFF || size == 0 || refs_.size() >= kMaxIndexedSamples) return;
    SampleRef r;
    r.offset = data;
    r.size = size;
    r.audio = s.slot;
    r.key = s.slot != 0 || key;
    r.hasPts = s.rate != 0 && s.scale != 0;
    const RMuint64 units = s.slot != 0 && s.sampleSize ? bytes / s.sampleSize : chunk;
    if (r.hasPts) r.ptsUs = TicksToUs(units * s.scale, s.rate);
    refs_.push_back(r);
  }

  int PlayedStream(RMuint32 id) const {
    const int n = StreamOf(id);
    return n >= 0 && static_cast<std::size_t>(n) < streams_.size() ? n : -1;
  }

  // The chunks in index order; false when the index does not agree with the file.
  bool ListFromIdx1() {
    if (idx1Size_ / 16 > kMaxIndexedSamples) return false;
    std::vector<RMuint8> idx;
    if (!ReadAt(file_, idx1At_, static_cast<RMuint32>(idx1Size_), &idx)) return false;
    RMuint64 base = 0;
    bool based = false;
    for (std::size_t e = 0; e + 16 <= idx.size(); e += 16) {
      const RMuint8* p = idx.data() + e;
      const int n = PlayedStream(Le32(p));
      if (n < 0) continue;
      const RMuint64 offset = Le32(p + 8), size = Le32(p + 12);
      if (!based) {  // offsets from 'movi' or from the file's start
        RMuint8 c[4];
        if (ReadAt(file_, moviBase_ + offset, c, 4) && Le32(c) == Le32(p)) base = moviBase_;
        else if (ReadAt(file_, offset, c, 4) && Le32(c) == Le32(p)) base = 0;
        else return false;
        based = true;
      }
      const RMuint64 chunk = base + offset;
      if (chunk < moviStart_ || chunk > moviEnd_ || moviEnd_ - chunk < 8 || size > moviEnd_ - chunk - 8) return false;
      AddChunk(n, chunk + 8, static_cast<RMuint32>(size), (Le32(p + 4) & 0x10u) != 0);
    }
    return !refs_.empty();
  }

  // Walks 'movi' (and 'rec ' lists in it) up to the first chunk that does not fit.
  void ListFromMovi() {
    RMuint64 at = moviStart_;
    while (at < moviEnd_ && moviEnd_ - at >= 8) {
      RMuint8 c[8];
      if (!ReadAt(file_, at, c, 8)) return;
      const RMuint32 id = Le32(c), size = Le32(c + 4);
      if (id == Fcc('L', 'I', 'S', 'T')) {
        at += 12;  // into the list ('rec ')
        continue;
      }
      if (size > moviEnd_ - at - 8) return;
      const int n = PlayedStream(id);
      if (n >= 0) {
        bool key = true;
        if (streams_[static_cast<std::size_t>(n)].slot == 0 && size > 0) {
          RMuint8 head[kKeyProbe];
          const RMuint32 probe = std::min<RMuint32>(size, kKeyProbe);
          key = ReadAt(file_, at + 8, head, probe) && KeyFromPayload(head, probe);
        }
        AddChunk(n, at + 8, size, key);
      }
      at += 8 + static_cast<RMuint64>(size) + (size & 1u);
    }
  }

  std::vector<AviStream> streams_;
  RMuint64 avihDurationMs_ = 0;
  RMuint64 moviBase_ = 0, moviStart_ = 0, moviEnd_ = 0;
  RMuint64 idx1At_ = 0, idx1Size_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> MakeAviSource(RMfile file) { return std::make_unique<AviSource>(file); }

}  // namespace kv_sp
