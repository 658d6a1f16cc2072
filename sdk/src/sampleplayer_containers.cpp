// main_mp4, main_asf and main_avi_push: a container's samples through its
// sample source, each sent when the play clock reaches its presentation
// time (relative to the first one); samples without one are spread over
// the duration by their file offset. An ASF run registers its source so
// the asf_get_* queries find it, and unregisters it before the source goes.
#include <memory>

#include "sampleplayer_internal.h"
#include "sim/sim_core.h"

namespace kv_sp {

namespace {

using Factory = std::unique_ptr<SampleSource> (*)(RMfile);

// Keeps the run record's ASF handle for as long as the source lives.
class AsfRegistration {
 public:
  // The handle is also kept in the object itself, so the destructor does not depend on what the
  // run record's field holds by then. The record and the source must both outlive this object.
  AsfRegistration(mono_info* app, SampleSource* source) : app_(app), handle_(AsfRegister(source)) {
    app_->asf_handle = handle_;
  }
  ~AsfRegistration() {
    if (handle_) AsfUnregister(handle_);
    app_->asf_handle = nullptr;
  }
  AsfRegistration(const AsfRegistration&) = delete;
  AsfRegistration& operator=(const AsfRegistration&) = delete;

 private:
  mono_info* app_;
  void* handle_;
};

// Takes a snapshot, with the selected track read at the time of the call. After an audio step a
// new report is therefore needed to show the new track.
StreamReport ReportOf(const SampleSource& source, RMuint32 streamType) {
  StreamReport r;
  const SourceInfo& info = source.Info();
  r.streamType = streamType;
  r.hasVideo = info.hasVideo;
  r.audioTracks = info.audioTracks;
  r.selectedAudio = source.SelectedAudio();
  r.durationMs = info.durationMs;
  return r;
}

// A failed query counts as offset 0.
RMuint64 FileOffset(RMfile file) {
  RMint64 at = 0;
  return RMGetCurrentPositionOfFile(file, &at) == RM_OK && at > 0 ? static_cast<RMuint64>(at) : 0;
}

// Carries out the requests taken from the run in one go, the seek before the audio step.
// PlaySamples calls it between samples, on the same thread that calls Next, so the source's cursor
// needs no lock.
void HandleRequests(Run& run, SampleSource& source, RMuint32 streamType) {
  KeyRequests req = run.TakeRequests();
  if (req.seek) {
    RMuint32 position = req.seekSeconds;
    // SeekPosition changes nothing, so it is asked first. The flushes and the clock change follow
    // only when both calls succeed, and a refused seek leaves playback as it was.
    if (source.SeekPosition(req.seekSeconds, &position) == RM_OK && source.SeekSeconds(req.seekSeconds) == RM_OK) {
      run.Flush(Track::kVideo);
      run.Flush(Track::kAudio);
      // The clock goes to where the source really resumes, not to the requested second. If 10 s
      // was asked for and the key frame lies at 8 s, it is set to 8000000; at 10 s, the samples in
      // between would already be overdue.
      run.Clock().SetPositionUs(static_cast<RMuint64>(position) * 1000000u);
      run.CountSeek();
    } else {
      sim_trace("sampleplayer_seek", "\"loop\":\"%s\",\"seconds\":%u,\"status\":\"refused\"", run.Loop(),
                static_cast<unsigned>(req.seekSeconds));
    }
  }
  const RMint32 n = static_cast<RMint32>(source.Info().audioTracks);
  if (req.audioStep != 0 && n > 1) {
    // Adding n before the second remainder keeps the index from going negative: from track 0 of 3,
    // a step of -1 gives -1, then 2, the last track.
    const RMint32 next = ((static_cast<RMint32>(source.SelectedAudio()) + req.audioStep) % n + n) % n;
    run.Flush(Track::kAudio);
    if (source.SelectAudio(static_cast<RMuint32>(next)) == RM_OK) run.ReportStreamInfo(ReportOf(source, streamType));
  }
}

// Each round fetches a sample, works out when it is due on the play clock, waits for that moment
// and sends it. Damaged data ends the run with -1; the end of the samples leads to the closing
// wait below.
RMint32 PlaySamples(Run& run, SampleSource& source, RMuint32 streamType) {
  mono_info* app = run.App();
  const SourceInfo& info = source.Info();
  const RMuint64 durationMs = PlayDurationMs(app, info.durationMs);
  bool haveFirst = false;
  RMuint64 firstUs = 0;
  Sample sample;
  for (;;) {
    const RMint32 got = source.Next(&sample);
    if (got < 0) return run.Finish(-1, false);
    if (got == 0) break;
    RMuint64 due = 0;
    if (sample.hasPts) {
      if (!haveFirst) {
        // The first timed sample becomes time zero: if it has 500000 us, one at 540000 is due at
        // 40000. A sample with an earlier time than the first is due at 0, since the unsigned
        // subtraction would wrap.
        haveFirst = true;
        firstUs = sample.ptsUs;
      }
      due = sample.ptsUs > firstUs ? sample.ptsUs - firstUs : 0;
    } else {
      due = EvenDueUs(FileOffset(run.File()), run.FileSize(), durationMs * 1000u);
    }
    if (!run.WaitUntil(due)) {
      // The wait can also end early because of key requests, so quitting and failure are ruled out
      // before the requests are handled.
      if (run.Quitting() || run.Failed()) return run.Finish(run.Failed() ? -1 : 0, false);
      HandleRequests(run, source, streamType);
      continue;  // the sample in hand belongs to the old position or track
    }
    const Track track = sample.track;
    // Converts microseconds to 90 kHz ticks: 1000000 us becomes 90000.
    const RMuint64 pts90k = sample.ptsUs * 9u / 100u;
    if (!run.Send(track, sample.bytes.data(), static_cast<RMuint32>(sample.bytes.size()), sample.hasPts, pts90k)) {
      return run.Finish(run.Failed() ? -1 : 0, false);
    }
  }
  run.Flush(Track::kVideo);
  run.Flush(Track::kAudio);
  // All samples are sent, but the run lasts until the play duration has passed, unless it quits or
  // fails first.
  while (!run.WaitUntil(durationMs * 1000u)) {
    if (run.Quitting() || run.Failed()) return run.Finish(run.Failed() ? -1 : 0, false);
    run.TakeRequests();  // at the end: nothing left to seek in
  }
  return run.Finish(0, true);
}

Factory FactoryOf(RMuint32 streamType) {
  switch (streamType) {
    case RM_STREAM_MP4:
      return MakeMp4Source;
    case RM_STREAM_ASF:
      return MakeAsfSource;
    default:
      return MakeAviSource;
  }
}

}  // namespace

RMint32 PlayContainer(mono_info* app, const char* loop, RMuint32 streamType) {
  RMint32 forced = 0;
  // Checked before the arguments, so a forced result is returned even for a null app.
  if (ForcedResult(loop, &forced)) return forced;
  if (!app || !app->play_opt) return -1;
  Run run(app, loop);
  if (run.OpenFile() != RM_OK) return run.Finish(-1, false);
  // Declared after the run, so the source is destroyed first, while the run whose file it reads
  // still exists.
  std::unique_ptr<SampleSource> source = FactoryOf(streamType)(run.File());
  if (!source || source->Open() != RM_OK) return run.Finish(-1, false);
  const SourceInfo& info = source->Info();
  if (!info.hasVideo && info.audioTracks == 0) return run.Finish(-1, false);
  // Must stay declared after the source: locals are destroyed in reverse order, which removes the
  // handle on every return path before the source it refers to.
  std::unique_ptr<AsfRegistration> registration;
  if (streamType == RM_STREAM_ASF) registration.reset(new AsfRegistration(app, source.get()));
  if (run.OpenContext(info.hasVideo, info.audioTracks > 0) != RM_OK) return run.Finish(-1, false);
  run.ReportStreamInfo(ReportOf(*source, streamType));
  return PlaySamples(run, *source, streamType);
}

}  // namespace kv_sp

extern "C" {

RMint32 main_mp4(mono_info* app) { return kv_sp::PlayContainer(app, "main_mp4", RM_STREAM_MP4); }
RMint32 main_asf(mono_info* app) { return kv_sp::PlayContainer(app, "main_asf", RM_STREAM_ASF); }
RMint32 main_avi_push(mono_info* app) { return kv_sp::PlayContainer(app, "main_avi_push", RM_STREAM_AVI); }

}  // extern "C"
