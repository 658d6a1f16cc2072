// A source whose samples are all known after Open (MP4 sample tables, AVI
// chunks): a table in file order, walked by Next, searched by the seeks.
// The table is built once by Open and only read afterwards, so
// SeekPosition may run on any thread.
#pragma once

#include <atomic>
#include <vector>

#include "sample_source.h"

namespace kv_sp {

// Samples of all tracks together are capped (about 24 bytes each).
constexpr std::size_t kMaxIndexedSamples = 4u << 20;

struct SampleRef {
  RMuint64 offset = 0;
  RMuint64 ptsUs = 0;
  RMuint32 size = 0;
  RMuint16 audio = 0;    // 0: video; n: audio track n - 1
  bool key = false;
  bool hasPts = true;
};

class IndexedSource : public SampleSource {
 public:
  explicit IndexedSource(RMfile file) : file_(file) {}
  const SourceInfo& Info() const override { return info_; }
  RMint32 Next(Sample* out) override;
  RMstatus SeekSeconds(RMuint32 seconds) override;
  RMstatus SeekPosition(RMuint32 seconds, RMuint32* position) const override;
  RMstatus SelectAudio(RMuint32 index) override;
  RMuint32 SelectedAudio() const override { return selected_.load(); }

 protected:
  // Sorts the table into file order and notes the key frames; false when
  // there is nothing to play. Called at the end of Open.
  bool FinishIndex();
  // Turns the stored bytes of `ref` into what the decoder gets (the
  // default keeps them); false for damaged data.
  virtual bool Shape(const SampleRef& ref, bool firstVideo, Sample* out);

  RMfile file_;
  RMuint64 fileSize_ = 0;
  SourceInfo info_;
  std::vector<SampleRef> refs_;

 private:
  // Where SeekSeconds(seconds) goes on: the table position and its time.
  bool Target(RMuint32 seconds, std::size_t* at, RMuint64* ptsUs) const;

  std::vector<std::size_t> keys_;   // video key frames, table positions in time order
  std::size_t cursor_ = 0;
  bool videoSent_ = false;          // since Open or the last seek
  std::atomic<RMuint32> selected_{0};
};

}  // namespace kv_sp
