// ASF through its data packets: payloads of the video stream and of the
// selected audio stream reassembled from their fragments into whole media
// objects; times are presentation times less the preroll. Key frames for
// seeking come from the Simple Index (one packet read per entry) or, when
// there is none, from one walk over the packets at Open.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>

#include "sample_source.h"
#include "source_asf_internal.h"

namespace kv_sp {

namespace {

using asf::Payload;

// Turns a file's packets into samples on demand. Open reads the layout, builds the seek table and
// rewinds; the other calls rely on what it filled in. Next reads packets until a sample is queued:
// Feed gathers fragments per stream in partials_, and Complete moves each finished object to
// pending_ unless a seek filter drops it. A seek picks an entry of keys_, lets Restart clear the
// reading state, then sets its filter.
constexpr RMuint32 kMaxKeyReads = 65536;  // packets read for the Simple Index's entries
constexpr RMuint64 kAudioSeekStepUs = 1000000;

struct SeekEntry {
  RMuint32 stream;
  RMuint64 ptsUs;
  RMuint64 packet;
};

// One media object being put together from its fragments.
struct Partial {
  // False until a fragment at offset 0 arrives, and again after a gap or completion; later
  // fragments are then ignored until the next start.
  bool active = false;
  RMuint32 object = 0;
  RMuint32 size = 0;
  RMuint64 ptsUs = 0;
  bool key = false;
  std::vector<RMuint8> bytes;
};

class AsfSource : public SampleSource {
 public:
  explicit AsfSource(RMfile file) : file_(file) {}

  RMstatus Open() override {
    RMuint64 fileSize = 0;
    if (!FileSize(file_, &fileSize) || !asf::ReadLayout(file_, fileSize, &layout_)) return RM_ERROR;
    for (const asf::Stream& s : layout_.streams) {
      if (s.video) {
        if (!info_.hasVideo) videoStream_ = s.number;
        info_.hasVideo = true;
        continue;
      }
      AudioTrackInfo a;
      a.streamNumber = s.number;
      if (s.languageIndex < layout_.languages.size()) a.language = layout_.languages[s.languageIndex];
      info_.audio.push_back(a);
    }
    info_.audioTracks = static_cast<RMuint32>(info_.audio.size());
    if (!info_.hasVideo && info_.audio.empty()) return RM_ERROR;
    // From 100 ns units to milliseconds: 50,000,000 gives 5000, and a preroll of 3000 leaves 2000.
    // A result of 0 turns off the range check in Target.
    const RMuint64 playMs = layout_.playDuration / 10000u;
    info_.durationMs = playMs > layout_.preroll ? playMs - layout_.preroll : 0;
    // Must come before BuildSeekTable, since ReadPacket reads into this buffer.
    packet_.resize(layout_.packetSize);
    BuildSeekTable();
    Restart(0);
    return RM_OK;
  }

  const SourceInfo& Info() const override { return info_; }

  RMint32 Next(Sample* out) override {
    while (pending_.empty()) {
      if (next_ >= layout_.packets) return 0;
      // The position moves on before the result is known, so a call after a failed read goes on
      // with the following packet.
      const RMint32 r = ReadPacket(next_++, &payloads_);
      if (r < 0) return r;
      if (r > 0)
        for (const Payload& p : payloads_) Feed(p);
    }
    *out = std::move(pending_.front());
    pending_.pop_front();
    return 1;
  }

  RMstatus SeekSeconds(RMuint32 seconds) override {
    const SeekEntry* e = Target(seconds);
    if (!e) return RM_ERROR;
    Restart(e->packet);
    if (info_.hasVideo) {
      // Set after Restart, which clears it.
      waitKey_ = true;
    } else {
      // The entry found may lie up to about a second or more before the wanted time, so Complete
      // drops the objects in between.
      skipBeforeUs_ = static_cast<RMuint64>(seconds) * 1000000u;
    }
    return RM_OK;
  }

  // Moves nothing. With video it reports the key frame a seek would land on, in whole seconds: a
  // key frame at 7.4 s gives 7. Without video it returns the request itself.
  RMstatus SeekPosition(RMuint32 seconds, RMuint32* position) const override {
    const SeekEntry* e = position ? Target(seconds) : nullptr;
    if (!e) return RM_ERROR;
    *position = info_.hasVideo ? static_cast<RMuint32>(e->ptsUs / 1000000u) : seconds;
    return RM_OK;
  }

  RMstatus SelectAudio(RMuint32 index) override {
    if (index >= info_.audio.size()) return RM_ERROR;
    // Feed picks this up at its next payload; samples already queued from the former track are
    // still delivered.
    selected_.store(index);
    return RM_OK;
  }

  RMuint32 SelectedAudio() const override { return selected_.load(); }

 private:
  // 1 and the payloads of packet `n`; 0 for a damaged packet (skipped); < 0
  // when it cannot be read.
  RMint32 ReadPacket(RMuint64 n, std::vector<Payload>* payloads) {
    const RMuint64 at = layout_.firstPacket + n * layout_.packetSize;
    if (!ReadAt(file_, at, packet_.data(), layout_.packetSize)) return -1;
    return asf::ParsePacket(ByteView{packet_.data(), packet_.size()}, payloads) ? 1 : 0;
  }

  RMuint64 PtsUs(RMuint32 timeMs) const {
    return timeMs > layout_.preroll ? (timeMs - layout_.preroll) * 1000u : 0;
  }

  void BuildSeekTable() {
    std::vector<Payload> payloads;
    if (info_.hasVideo && !layout_.indexPackets.empty()) {
      RMuint64 last = ~0ull;
      RMuint32 reads = 0;
      for (RMuint32 packet : layout_.indexPackets) {
        // Neighbouring intervals can name the same packet, which is then read once. The starting
        // value of last lies outside 32 bits, so it matches no entry.
        if (packet == last || packet >= layout_.packets || reads >= kMaxKeyReads) continue;
        last = packet;
        reads++;
        if (ReadPacket(packet, &payloads) <= 0) continue;
        for (const Payload& p : payloads) {
          // Offset 0 is required because a key frame joined midway could not be put together after
          // the seek.
          if (p.stream == videoStream_ && p.key && p.offset == 0) {
            keys_.push_back({p.stream, PtsUs(p.timeMs), packet});
            break;
          }
        }
      }
    }
    // Also covers an index whose packets gave no key frame start.
    if (keys_.empty()) ScanForSeekTable();
    // Target stops at the first entry past the wanted time, so it needs this order.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const SeekEntry& a, const SeekEntry& b) { return a.ptsUs < b.ptsUs; });
  }

  // Every packet once: video key frames, or audio object starts a second apart.
  void ScanForSeekTable() {
    std::vector<Payload> payloads;
    std::map<RMuint32, RMuint64> lastAudio;
    for (RMuint64 n = 0; n < layout_.packets; n++) {
      const RMint32 r = ReadPacket(n, &payloads);
      if (r < 0) break;
      if (r == 0) continue;
      for (const Payload& p : payloads) {
        if (p.offset != 0) continue;
        const RMuint64 pts = PtsUs(p.timeMs);
        if (info_.hasVideo) {
          if (p.stream == videoStream_ && p.key) keys_.push_back({p.stream, pts, n});
          continue;
        }
        auto it = lastAudio.find(p.stream);
        // Counted from the last entry kept for that stream: objects at 0, 0.4, 0.9 and 1.1 s leave
        // entries at 0 and 1.1 s.
        if (it == lastAudio.end() || pts >= it->second + kAudioSeekStepUs) {
          lastAudio[p.stream] = pts;
          keys_.push_back({p.stream, pts, n});
        }
      }
    }
  }

  const SeekEntry* Target(RMuint32 seconds) const {
    if (info_.durationMs != 0 && static_cast<RMuint64>(seconds) * 1000u > info_.durationMs) return nullptr;
    const RMuint32 selected = selected_.load();
    const RMuint32 stream = info_.hasVideo ? videoStream_
                            : selected < info_.audio.size() ? info_.audio[selected].streamNumber : 0;
    const RMuint64 wantUs = static_cast<RMuint64>(seconds) * 1000000u;
    const SeekEntry* best = nullptr;
    for (const SeekEntry& e : keys_) {
      if (e.stream != stream) continue;
      // Takes the last entry at or before the wanted time, or the stream's first if all are later:
      // with entries at 2, 5 and 9 s, 6 gives 5 and 1 gives 2.
      if (best && e.ptsUs > wantUs) break;
      best = &e;
    }
    // Second 0 still works with no entry for the stream, from packet 0.
    if (!best && seconds == 0 && layout_.packets > 0) return &start_;
    return best;
  }

  void Restart(RMuint64 packet) {
    next_ = packet;
    pending_.clear();
    // Half-built objects go too, so fragments from before and after a jump are not joined.
    partials_.clear();
    waitKey_ = false;
    skipBeforeUs_ = 0;
  }

  void Feed(const Payload& p) {
    const RMuint32 selected = selected_.load();
    const bool video = info_.hasVideo && p.stream == videoStream_;
    const bool audio = selected < info_.audio.size() && p.stream == info_.audio[selected].streamNumber;
    if (!video && !audio) return;
    Partial& part = partials_[p.stream];
    if (p.offset == 0) {
      // The size comes from the file, so it is checked before the reserve below; a refused object
      // has its remaining fragments ignored as well.
      part.active = p.objectSize != 0 && p.objectSize <= asf::kMaxObjectSize;
      part.object = p.object;
      part.size = p.objectSize;
      part.ptsUs = PtsUs(p.timeMs);
      part.key = p.key;
      part.bytes.clear();
      if (part.active) part.bytes.reserve(part.size);
    } else if (!part.active || part.object != p.object || part.bytes.size() != p.offset) {
      // A fragment was lost or its start never seen: with 1400 bytes held, only offset 1400 of the
      // same object can follow.
      part.active = false;
      return;
    }
    if (!part.active) return;
    // An active part never holds more than its size, so the subtraction cannot wrap.
    if (p.data.n > part.size - part.bytes.size()) {
      part.active = false;
      return;
    }
    part.bytes.insert(part.bytes.end(), p.data.p, p.data.p + p.data.n);
    if (part.bytes.size() == part.size) Complete(video, &part);
  }

  void Complete(bool video, Partial* part) {
    part->active = false;
    // Only video waits; audio completed before the key frame is still queued.
    if (video && waitKey_ && !part->key) return;
    if (video) waitKey_ = false;
    if (!video && part->ptsUs < skipBeforeUs_) return;
    Sample s;
    s.track = video ? Track::kVideo : Track::kAudio;
    s.bytes = std::move(part->bytes);
    s.hasPts = true;
    s.ptsUs = part->ptsUs;
    s.key = !video || part->key;
    pending_.push_back(std::move(s));
    part->bytes = std::vector<RMuint8>();
  }

  RMfile file_;
  asf::Layout layout_;
  SourceInfo info_;
  RMuint32 videoStream_ = 0;
  std::vector<SeekEntry> keys_;   // built by Open, only read afterwards
  SeekEntry start_{0, 0, 0};
  // The payloads' data views point into this buffer, so they hold only until the next ReadPacket;
  // Feed copies the bytes out.
  std::vector<RMuint8> packet_;
  std::vector<Payload> payloads_;
  RMuint64 next_ = 0;             // the next packet to read
  std::map<RMuint32, Partial> partials_;
  std::deque<Sample> pending_;
  bool waitKey_ = false;          // after a seek: video from a key frame on
  RMuint64 skipBeforeUs_ = 0;     // after a seek without video
  // Atomic so that the track can be switched from another thread while Next runs.
  std::atomic<RMuint32> selected_{0};
};

}  // namespace

std::unique_ptr<SampleSource> MakeAsfSource(RMfile file) { return std::make_unique<AsfSource>(file); }

}  // namespace kv_sp
