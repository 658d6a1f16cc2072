// The walk and the seeks over a table of samples in file order.
#include "sample_index.h"

#include <algorithm>

#include "sample_source_io.h"

namespace kv_sp {

// Serves playback from one table of samples. FinishIndex sorts it by file offset and lists the
// video key frames by time, Next walks it with a cursor, and both seeks search it through Target.
// FinishIndex has to run after refs_ is filled and before the other calls, because keys_ holds
// positions in the sorted table. The selected audio track is atomic, while the cursor is plain
// state shared by Next and SeekSeconds.
bool IndexedSource::FinishIndex() {
  std::stable_sort(refs_.begin(), refs_.end(),
                   [](const SampleRef& a, const SampleRef& b) { return a.offset < b.offset; });
  keys_.clear();
  for (std::size_t i = 0; i < refs_.size(); i++)
    if (refs_[i].audio == 0 && refs_[i].key) keys_.push_back(i);
  std::stable_sort(keys_.begin(), keys_.end(),
                   [this](std::size_t a, std::size_t b) { return refs_[a].ptsUs < refs_[b].ptsUs; });
  cursor_ = 0;
  videoSent_ = false;
  return !refs_.empty();
}

RMint32 IndexedSource::Next(Sample* out) {
  // Table entries number audio tracks from 1 because 0 marks video, so selected index 1 matches
  // entries with audio == 2.
  const RMuint32 selected = selected_.load() + 1;
  while (cursor_ < refs_.size()) {
    const SampleRef& r = refs_[cursor_++];
    if (r.audio != 0 && r.audio != selected) continue;
    if (!Shape(r, !videoSent_ && r.audio == 0, out)) return -1;
    if (r.audio == 0) videoSent_ = true;
    out->track = r.audio == 0 ? Track::kVideo : Track::kAudio;
    out->hasPts = r.hasPts;
    out->ptsUs = r.ptsUs;
    out->key = r.audio != 0 || r.key;
    return 1;
  }
  return 0;
}

bool IndexedSource::Shape(const SampleRef& ref, bool, Sample* out) {
  return ReadAt(file_, ref.offset, ref.size, &out->bytes);
}

bool IndexedSource::Target(RMuint32 seconds, std::size_t* at, RMuint64* ptsUs) const {
  const RMuint64 wantUs = static_cast<RMuint64>(seconds) * 1000000u;
  // With a duration of 5500 ms, second 5 is accepted (5000) and second 6 is refused (6000). An
  // unknown duration refuses nothing here.
  if (info_.durationMs != 0 && static_cast<RMuint64>(seconds) * 1000u > info_.durationMs) return false;
  if (!keys_.empty()) {
    // The last key frame at or before the time; the first one when all are later.
    std::size_t best = keys_[0];
    for (std::size_t k : keys_) {
      // Stopping early relies on keys_ being in time order: with key frames at 0, 2 and 4 s, a
      // seek to 3 s keeps the one at 2 s.
      if (refs_[k].ptsUs > wantUs) break;
      best = k;
    }
    *at = best;
    *ptsUs = refs_[best].ptsUs;
    return true;
  }
  const RMuint32 selected = selected_.load() + 1;
  for (std::size_t i = 0; i < refs_.size(); i++) {
    if (refs_[i].audio == selected && refs_[i].ptsUs >= wantUs) {
      *at = i;
      *ptsUs = refs_[i].ptsUs;
      return true;
    }
  }
  return false;
}

RMstatus IndexedSource::SeekSeconds(RMuint32 seconds) {
  std::size_t at = 0;
  RMuint64 ptsUs = 0;
  if (!Target(seconds, &at, &ptsUs)) return RM_ERROR;
  // Reached only after Target succeeded, so a refused seek leaves the walk where it was.
  cursor_ = at;
  videoSent_ = false;
  return RM_OK;
}

RMstatus IndexedSource::SeekPosition(RMuint32 seconds, RMuint32* position) const {
  std::size_t at = 0;
  RMuint64 ptsUs = 0;
  if (!position || !Target(seconds, &at, &ptsUs)) return RM_ERROR;
  *position = static_cast<RMuint32>(ptsUs / 1000000u);
  return RM_OK;
}

RMstatus IndexedSource::SelectAudio(RMuint32 index) {
  if (index >= info_.audio.size()) return RM_ERROR;
  selected_.store(index);
  return RM_OK;
}

}  // namespace kv_sp
