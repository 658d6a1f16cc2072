// MP4 and MOV through their sample tables: the first video track and every
// audio track, samples in file order. H.264 goes out as Annex B with the
// parameter sets before each key frame, MPEG-4 video with its decoder
// header before the first frame, AAC with an ADTS header per frame.
#include <algorithm>

#include "sample_index.h"
#include "source_mp4_internal.h"

namespace kv_sp {

namespace {

using mp4::Kind;
using mp4::Track;

constexpr RMuint32 kMoov = 0x6D6F6F76;  // 'moov'

// Finds the movie box among the top-level boxes and reads it whole.
bool ReadMoov(RMfile file, RMuint64 fileSize, std::vector<RMuint8>* moov) {
  RMuint64 at = 0;
  // Each pass moves on by at least the 8-byte header, so the loop ends by itself; the cap bounds
  // the reads spent on a file made of tiny boxes.
  for (int boxes = 0; at < fileSize && boxes < 100000; boxes++) {
    RMuint8 h[16];
    if (fileSize - at < 8 || !ReadAt(file, at, h, 8)) return false;
    RMuint64 size = Be32(h);
    RMuint64 header = 8;
    // A 32-bit size of 1 means the real size follows the type as 64 bits; 0 means the box runs to
    // the end of the file.
    if (size == 1) {
      if (fileSize - at < 16 || !ReadAt(file, at + 8, h + 8, 8)) return false;
      size = Be64(h + 8);
      header = 16;
    } else if (size == 0) {
      size = fileSize - at;
    }
    // Comparing with the bytes left, not with at + size, keeps a huge 64-bit size from wrapping. A
    // size below its own header would make the payload length underflow.
    if (size < header || size > fileSize - at) return false;
    if (Be32(h + 4) == kMoov) {
      // This cap also makes the cast to 32 bits below lossless.
      if (size - header > mp4::kMaxMoovBytes) return false;
      return ReadAt(file, at + header, static_cast<RMuint32>(size - header), moov);
    }
    at += size;
  }
  return false;
}

// Signed ticks to microseconds, negative times clamped at 0.
RMuint64 PtsUs(RMint64 ticks, RMuint32 timescale) {
  return ticks <= 0 ? 0 : TicksToUs(static_cast<RMuint64>(ticks), timescale);
}

// Open turns the chosen tracks' tables into refs_ entries; Shape later reads one entry's bytes and
// reframes them with the configuration kept in video_ or tracks_.
class Mp4Source : public IndexedSource {
 public:
  explicit Mp4Source(RMfile file) : IndexedSource(file) {}

  RMstatus Open() override {
    std::vector<RMuint8> moov;
    mp4::Movie movie;
    if (!FileSize(file_, &fileSize_) || !ReadMoov(file_, fileSize_, &moov) ||
        !mp4::ParseMovie(ByteView{moov.data(), moov.size()}, fileSize_, &movie))
      return RM_ERROR;
    for (Track& t : movie.tracks) {
      const bool video = t.kind == Kind::kVideo && !info_.hasVideo;
      // The limit keeps the slot number, which is one above the index, within 16 bits.
      const bool audio = t.kind == Kind::kAudio && tracks_.size() < 0xFFFF;
      if (!t.hasSampleEntry || t.timescale == 0 || (!video && !audio)) continue;
      // Slot 0 marks video and audio slots start at 1. info_.audio and tracks_ grow together, so
      // Shape finds the track at slot - 1.
      const RMuint16 slot = video ? 0 : static_cast<RMuint16>(info_.audio.size() + 1);
      // Has to run before the track is moved away below. Inconsistent tables in a chosen track
      // fail the whole file.
      if (!Expand(t, slot)) return RM_ERROR;
      if (video) {
        info_.hasVideo = true;
        video_ = std::move(t);
      } else {
        AudioTrackInfo a;
        a.streamNumber = t.id;
        // Each letter is followed by a zero byte, the UTF-16LE layout: "eng" becomes the six bytes
        // e 0 n 0 g 0.
        for (char c : t.language) a.language += {c, '\0'};
        info_.audio.push_back(a);
        tracks_.push_back(std::move(t));
      }
    }
    info_.audioTracks = static_cast<RMuint32>(info_.audio.size());
    info_.durationMs = movie.timescale ? TicksToUs(movie.duration, movie.timescale) / 1000u : 0;
    // Falls back to the video track when the movie header gives no usable duration; the loop above
    // has already refused a zero track timescale.
    if (info_.durationMs == 0 && info_.hasVideo) info_.durationMs = TicksToUs(video_.duration, video_.timescale) / 1000u;
    return FinishIndex() ? RM_OK : RM_ERROR;
  }

 private:
  // Adds the track's samples to the table; false for tables that disagree
  // with each other or point outside the file.
  bool Expand(const Track& t, RMuint16 slot) {
    const RMuint32 count = t.sampleCount;
    // A track without samples is still listed; it just adds nothing to the table.
    if (count == 0) return true;
    if (t.fixedSize == 0 && t.sizes.size() != count) return false;
    if (t.stsc.empty() || t.chunks.empty() || refs_.size() + count > kMaxIndexedSamples) return false;
    const std::size_t base = refs_.size();
    refs_.resize(base + count);
    RMuint32 sample = 0;
    for (std::size_t e = 0; e < t.stsc.size() && sample < count; e++) {
      // An stsc entry covers the chunks from firstChunk up to the next entry's. With entries {1,
      // 3} and {5, 2} and 6 chunks, chunks 1 to 4 hold 3 samples each and chunks 5 and 6 hold 2;
      // the last run ends before 7.
      const RMuint64 first = t.stsc[e].firstChunk;
      const RMuint64 last = e + 1 < t.stsc.size() ? t.stsc[e + 1].firstChunk : t.chunks.size() + 1;
      // Chunk numbers are 1-based; these bounds keep the chunk - 1 lookup inside the table.
      if (first == 0 || last < first || last > t.chunks.size() + 1) return false;
      for (RMuint64 chunk = first; chunk < last && sample < count; chunk++) {
        RMuint64 offset = t.chunks[chunk - 1];
        for (RMuint32 k = 0; k < t.stsc[e].samplesPerChunk && sample < count; k++, sample++) {
          const RMuint32 size = t.fixedSize ? t.fixedSize : t.sizes[sample];
          if (offset > fileSize_ || size > fileSize_ - offset) return false;
          SampleRef& r = refs_[base + sample];
          r.offset = offset;
          r.size = size;
          r.audio = slot;
          // Samples of a chunk lie back to back, so only the chunk's start is stored in the file.
          offset += size;
        }
      }
    }
    // The chunks ran out before the sample count was reached, which would leave entries without an
    // offset or size.
    if (sample != count) return false;
    Times(t, base);
    return true;
  }

  // Presentation times from stts/ctts and the first edit; key frames from stss.
  void Times(const Track& t, std::size_t base) {
    const RMuint32 count = t.sampleCount;
    // Decoding time is the running sum of the stts deltas. Once stts runs out it stands still, and
    // once ctts runs out the offset is 0.
    RMint64 dts = 0;
    std::size_t stts = 0, ctts = 0;
    RMuint32 sttsLeft = t.stts.empty() ? 0 : t.stts[0].count;
    RMuint32 cttsLeft = t.ctts.empty() ? 0 : t.ctts[0].count;
    // This cursor only moves forward, so it relies on the sync numbers being in ascending order.
    std::size_t sync = 0;
    for (RMuint32 i = 0; i < count; i++) {
      while (stts < t.stts.size() && sttsLeft == 0 && ++stts < t.stts.size()) sttsLeft = t.stts[stts].count;
      while (ctts < t.ctts.size() && cttsLeft == 0 && ++ctts < t.ctts.size()) cttsLeft = t.ctts[ctts].count;
      const RMint64 offset = ctts < t.ctts.size() ? t.ctts[ctts].offset : 0;
      SampleRef& r = refs_[base + i];
      // At timescale 90000, dts 3000 with offset 9000 and an edit starting at 3000 gives 9000
      // ticks, or 100000 us.
      r.ptsUs = PtsUs(dts + offset - t.editMediaTime, t.timescale);
      while (sync < t.syncSamples.size() && t.syncSamples[sync] < i + 1) sync++;
      // Sync numbers are 1-based, hence i + 1. Without an stss box every sample counts as a key
      // frame; with an empty one none does.
      r.key = !t.hasStss || (sync < t.syncSamples.size() && t.syncSamples[sync] == i + 1);
      if (stts < t.stts.size()) {
        dts += t.stts[stts].delta;
        sttsLeft--;
      }
      if (ctts < t.ctts.size()) cttsLeft--;
    }
  }

  bool Shape(const SampleRef& ref, bool firstVideo, Sample* out) override {
    std::vector<RMuint8> raw;
    if (!ReadAt(file_, ref.offset, ref.size, &raw)) return false;
    if (ref.audio != 0) return ShapeAudio(tracks_[ref.audio - 1], std::move(raw), out);
    // Cleared here because the video paths append; ShapeAudio replaces the contents instead.
    out->bytes.clear();
    if (video_.nalLengthSize != 0) return ToAnnexB(raw, ref.key, out);
    if (firstVideo && video_.objectType == 0x20) out->bytes = video_.decoderInfo;
    out->bytes.insert(out->bytes.end(), raw.begin(), raw.end());
    return true;
  }

  // Length-prefixed NAL units to start codes, parameter sets first on key frames.
  bool ToAnnexB(const std::vector<RMuint8>& raw, bool key, Sample* out) {
    if (key) out->bytes = video_.parameterSets;
    const std::size_t lenSize = video_.nalLengthSize;
    std::size_t at = 0;
    while (at < raw.size()) {
      if (raw.size() - at < lenSize) return false;
      std::size_t len = 0;
      // The length is big-endian: with 2-byte lengths, 01 02 gives 258.
      for (std::size_t i = 0; i < lenSize; i++) len = (len << 8) | raw[at + i];
      at += lenSize;
      // A unit running past the sample fails the call, and out may by then hold the units before
      // it.
      if (len > raw.size() - at) return false;
      static const RMuint8 kStart[4] = {0, 0, 0, 1};
      out->bytes.insert(out->bytes.end(), kStart, kStart + 4);
      out->bytes.insert(out->bytes.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                        raw.begin() + static_cast<std::ptrdiff_t>(at + len));
      at += len;
    }
    return true;
  }

  static bool ShapeAudio(const Track& t, std::vector<RMuint8> raw, Sample* out) {
    RMuint8 adts[7];
    const bool aac = t.format == 0x6D703461 && t.objectType == 0x40;  // 'mp4a', MPEG-4 audio
    // When the configuration has no ADTS form or the frame is too long for it, the frame goes out
    // raw instead of failing.
    if (aac && mp4::AdtsHeader(t.decoderInfo, static_cast<RMuint32>(raw.size()), adts)) {
      out->bytes.assign(adts, adts + 7);
      out->bytes.insert(out->bytes.end(), raw.begin(), raw.end());
    } else {
      out->bytes = std::move(raw);
    }
    return true;
  }

  Track video_;
  std::vector<Track> tracks_;  // audio, in the order of info_.audio
};

}  // namespace

std::unique_ptr<SampleSource> MakeMp4Source(RMfile file) { return std::make_unique<Mp4Source>(file); }

}  // namespace kv_sp
