// A container's samples in file order, for the sample player's loops:
// MP4 through its sample tables, ASF through its data packets, AVI through
// its 'movi' chunks. Every size and offset is checked against the file
// before it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rmcore.h"

namespace kv_sp {

enum class Track : uint8_t { kVideo, kAudio };

struct Sample {
  Track track = Track::kVideo;
  std::vector<RMuint8> bytes;  // the sample's payload as the decoder gets it
  bool hasPts = false;
  RMuint64 ptsUs = 0;          // presentation time from the start of the play
  bool key = false;            // a video key frame (every audio sample is one)
};

struct AudioTrackInfo {
  RMuint32 streamNumber = 0;   // the container's own number (ASF stream number, MP4 track id, AVI stream index)
  std::string language;        // UTF-16LE bytes of the language name, empty when none
};

struct SourceInfo {
  RMuint64 durationMs = 0;     // 0: unknown
  bool hasVideo = false;
  RMuint32 audioTracks = 0;
  std::vector<AudioTrackInfo> audio;
};

class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Reads headers and indexes. RM_OK, or RM_ERROR for a file that is not of
  // this kind or is damaged.
  virtual RMstatus Open() = 0;
  virtual const SourceInfo& Info() const = 0;
  // 1 and the next sample of the selected tracks; 0 at the end; < 0 damaged data.
  virtual RMint32 Next(Sample* out) = 0;
  // Goes on from the last video key frame at or before `seconds` (or the
  // first sample at or after it when there is no video). RM_OK, or RM_ERROR
  // beyond the end (the position is unchanged).
  virtual RMstatus SeekSeconds(RMuint32 seconds) = 0;
  // Where SeekSeconds(seconds) would go on, in seconds.
  virtual RMstatus SeekPosition(RMuint32 seconds, RMuint32* position) const = 0;
  // Selects the audio track at `index` (among the audio tracks); RM_ERROR
  // when there is none.
  virtual RMstatus SelectAudio(RMuint32 index) = 0;
  // The selected track's index; safe to call from any thread.
  virtual RMuint32 SelectedAudio() const = 0;
};

// The file stays the caller's; the source reads it through RMSeekFile/RMReadFile.
std::unique_ptr<SampleSource> MakeMp4Source(RMfile file);
std::unique_ptr<SampleSource> MakeAviSource(RMfile file);
std::unique_ptr<SampleSource> MakeAsfSource(RMfile file);

// ASF handles of live runs (the run record's ASF handle). The asf_get_*
// queries look a handle up under the registry's lock; a run unregisters its
// handle before it destroys the source, so a query never sees a freed one.
void* AsfRegister(SampleSource* source);
void AsfUnregister(void* handle);

}  // namespace kv_sp
