// main_video, main_audio, the SDK's picture application and rfp_play's
// application table. Elementary files go to their module in chunks, paced
// evenly over the play's duration; a WAV file sends its data chunk only. A
// picture goes to the video module whole and stays until 'q' (or, when the
// playback options give a duration, for that long).
#include <vector>

#include "sample_source_io.h"
#include "sampleplayer_internal.h"
#include "screen_scale.h"
#include "sim/sim_core.h"

namespace kv_sp {

namespace {

// Plays elementary video, audio and still pictures by reading the file in chunks and passing them
// to a Run, which supplies the clock, the key requests and the final result. main_video and
// main_audio set up a byte range that PlayBytes sends at an even pace, with WavData narrowing it
// for WAV files. PlayPicture instead sends the file without pacing and then holds. rfp_play
// selects one of these or another loop by application number. The entry points consult
// ForcedResult before they look at their arguments.
constexpr RMuint32 kChunk = 32768;

// The bytes a play sends: [begin, end) of the file.
struct Range {
  RMuint64 begin = 0;
  RMuint64 end = 0;
  RMuint64 durationMs = 0;  // 0: unknown
};

// kNot leaves the range untouched and the file is played as it is, kBad refuses the play, and
// kGood means the range has been filled in.
enum class Wav { kNot, kBad, kGood };

// The RIFF and data sizes a writer that cannot seek back (a pipe) leaves:
// the chunk runs to the end of the file.
constexpr RMuint32 kStreamedSize = 0xFFFFFFFFu;

// A RIFF WAVE file: its data chunk, every size checked against the RIFF
// size and the file.
Wav WavData(RMfile file, RMuint64 fileSize, Range* range) {
  RMuint8 head[12];
  if (fileSize < 12 || !ReadAt(file, 0, head, 12)) return Wav::kNot;
  if (head[0] != 'R' || head[1] != 'I' || head[2] != 'F' || head[3] != 'F' || head[8] != 'W' || head[9] != 'A' ||
      head[10] != 'V' || head[11] != 'E') {
    return Wav::kNot;
  }
  const RMuint32 riffSize = Le32(head + 4);
  // The stored RIFF size leaves out the first 8 bytes, so a file of 1044 bytes stores 1036.
  const RMuint64 riffEnd = riffSize == kStreamedSize ? fileSize : 8u + static_cast<RMuint64>(riffSize);
  if (riffEnd > fileSize || riffEnd < 12) return Wav::kBad;
  RMuint64 at = 12;
  RMuint32 byteRate = 0;
  bool haveFormat = false;
  // Room for a whole chunk header is required, which also keeps riffEnd - body below from
  // wrapping.
  while (at + 8 <= riffEnd) {
    RMuint8 chunk[8];
    if (!ReadAt(file, at, chunk, 8)) return Wav::kBad;
    const bool isData = chunk[0] == 'd' && chunk[1] == 'a' && chunk[2] == 't' && chunk[3] == 'a';
    const RMuint64 body = at + 8;
    RMuint64 size = Le32(chunk + 4);
    if (isData && size == kStreamedSize) size = riffEnd - body;
    if (size > riffEnd - body) return Wav::kBad;
    if (chunk[0] == 'f' && chunk[1] == 'm' && chunk[2] == 't' && chunk[3] == ' ') {
      RMuint8 fmt[16];
      if (size < 16 || !ReadAt(file, body, fmt, 16)) return Wav::kBad;
      byteRate = Le32(fmt + 8);
      haveFormat = true;
    } else if (isData) {
      // The format chunk has to come before the data chunk, because its byte rate gives the
      // duration.
      if (!haveFormat || size == 0) return Wav::kBad;
      range->begin = body;
      range->end = body + size;
      // 352800 bytes at 176400 bytes per second give 2000 ms. A byte rate of 0 leaves the duration
      // unknown instead of dividing by it.
      range->durationMs = byteRate ? size * 1000u / byteRate : 0;
      return Wav::kGood;
    }
    // RIFF chunks are padded to an even length: a body at 20 with 5 bytes puts the next header at
    // 26.
    at = body + size + (size & 1u);
  }
  return Wav::kBad;
}

// Each round waits until the next chunk is due, then reads and sends it. Key requests interrupt
// the wait, and the due time is worked out again afterwards because a seek changes both the clock
// and the bytes sent.
RMint32 PlayBytes(Run& run, Track track, RMuint32 streamType, Range range) {
  mono_info* app = run.App();
  const RMuint64 total = range.end - range.begin;
  if (total == 0) return run.Finish(-1, false);
  const RMuint64 durationMs = PlayDurationMs(app, range.durationMs);
  StreamReport report;
  report.streamType = streamType;
  report.hasVideo = track == Track::kVideo;
  report.audioTracks = track == Track::kAudio ? 1 : 0;
  report.durationMs = app->play_opt->duration_ms ? app->play_opt->duration_ms : range.durationMs;
  run.ReportStreamInfo(report);
  if (RMSeekFile(run.File(), static_cast<RMint64>(range.begin), RM_FILE_SEEK_START) != RM_OK) {
    return run.Finish(-1, false);
  }
  std::vector<RMuint8> chunk(kChunk);
  RMuint64 sent = 0;
  bool atEnd = false;
  for (;;) {
    // Once the data has run out, the wait is for the full duration, and a seek back is still
    // possible during it.
    const RMuint64 due = atEnd ? durationMs * 1000u : EvenDueUs(sent, total, durationMs * 1000u);
    if (!run.WaitUntil(due)) {
      if (run.Quitting() || run.Failed()) break;
      KeyRequests req = run.TakeRequests();  // one track: audio steps do nothing
      const RMuint64 ms = static_cast<RMuint64>(req.seekSeconds) * 1000u;
      // Seeks at or beyond the end are dropped. This also keeps a zero duration out of the
      // division below.
      if (req.seek && ms < durationMs) {
        // Time is mapped to bytes in proportion: 30 s into 120 s of 1000000 bytes gives 250000.
        // Floating point avoids overflow in the product of time and size.
        RMuint64 to = static_cast<RMuint64>(static_cast<double>(ms) / static_cast<double>(durationMs) *
                                            static_cast<double>(total));
        if (RMSeekFile(run.File(), static_cast<RMint64>(range.begin + to), RM_FILE_SEEK_START) == RM_OK) {
          run.Flush(track);
          sent = to;
          atEnd = false;
          run.Clock().SetPositionUs(ms * 1000u);
          run.CountSeek();
        }
      }
      continue;
    }
    if (atEnd) break;
    const RMuint64 left = total - sent;
    // Reading is capped by what is left of the range, so chunks that follow a WAV file's data are
    // not sent as sound.
    const RMuint32 want = left < kChunk ? static_cast<RMuint32>(left) : kChunk;
    RMuint32 got = 0;
    // want is 0 once the whole range has been sent. The track is then flushed and the loop goes
    // round again for the final wait.
    if (want == 0 || RMReadFile(run.File(), chunk.data(), want, &got) != RM_OK || got == 0) {
      if (!run.Flush(track)) break;
      atEnd = true;
      continue;
    }
    if (!run.Send(track, chunk.data(), got, false, 0)) break;
    sent += got;
  }
  // Failure is tested before quitting, so a run that did both reports -1.
  if (run.Failed()) return run.Finish(-1, false);
  if (run.Quitting()) return run.Finish(0, false);
  return run.Finish(0, true);
}

// A JPEG starts with FF D8 and ends with FF D9. The minimum of 4 bytes keeps the two markers from
// overlapping and size - 2 from wrapping.
bool LooksLikeJpeg(RMfile file, RMuint64 size) {
  RMuint8 head[2];
  RMuint8 tail[2];
  return size >= 4 && ReadAt(file, 0, head, 2) && ReadAt(file, size - 2, tail, 2) && head[0] == 0xFF &&
         head[1] == 0xD8 && tail[0] == 0xFF && tail[1] == 0xD9;
}

// Either setting is enough, and video_opt may be null.
bool IsJpegRun(const mono_info* app) {
  return app->picture_kind == RM_PICTURE_JPEG || (app->video_opt && app->video_opt->picture_codec == 8);
}

}  // namespace

namespace {

// The picture is on the main video while its run lasts.
struct MainVideoShown {
  explicit MainVideoShown(const char* path) { sdk::SetMainVideoPicture(path ? path : ""); }
  ~MainVideoShown() { sdk::SetMainVideoPicture(""); }
};

}  // namespace

// The caller must have checked app and app->play_opt, which are used here without a test.
RMint32 PlayPicture(mono_info* app, const char* loop, bool checkJpeg) {
  Run run(app, loop);
  if (run.Open(true, false) != RM_OK) return run.Finish(-1, false);
  const RMuint64 size = run.FileSize();
  if (size == 0 || (checkJpeg && !LooksLikeJpeg(run.File(), size))) return run.Finish(-1, false);
  const MainVideoShown shown(app->play_opt->path);
  StreamReport report;
  report.streamType = RM_STREAM_ELEMENTARY;
  report.hasVideo = true;
  report.durationMs = app->play_opt->duration_ms;
  run.ReportStreamInfo(report);
  // The JPEG check reads at both ends of the file, so the position has to go back to the start.
  if (RMSeekFile(run.File(), 0, RM_FILE_SEEK_START) != RM_OK) return run.Finish(-1, false);
  std::vector<RMuint8> chunk(kChunk);
  for (RMuint64 sent = 0; sent < size;) {
    RMuint32 got = 0;
    // A picture has to arrive whole, so running out of data before size bytes fails the run.
    if (RMReadFile(run.File(), chunk.data(), kChunk, &got) != RM_OK || got == 0) return run.Finish(-1, false);
    if (!run.Send(Track::kVideo, chunk.data(), got, false, 0)) break;
    sent += got;
  }
  if (!run.Failed() && !run.Quitting()) run.Flush(Track::kVideo);
  // The picture stays: until 'q', or for the given duration.
  const RMuint64 hold = app->play_opt->duration_ms ? app->play_opt->duration_ms * 1000u : ~0ull;
  while (!run.Quitting() && !run.Failed()) {
    if (run.WaitUntil(hold)) return run.Finish(0, true);
    // Requests are taken and dropped, since a still picture has nothing to seek in or switch to.
    run.TakeRequests();
  }
  return run.Finish(run.Failed() ? -1 : 0, false);
}

}  // namespace kv_sp

extern "C" {

RMint32 main_video(mono_info* app) {
  RMint32 forced = 0;
  if (kv_sp::ForcedResult("main_video", &forced)) return forced;
  if (!app || !app->play_opt) return -1;
  if (kv_sp::IsJpegRun(app)) {
    // Sampling 255: a JPEG the video decoder cannot take (the caller falls
    // back to the picture application).
    if (!app->video_opt || app->video_opt->jpeg_sampling == 255) {
      sim_trace("sampleplayer_refused", "\"loop\":\"main_video\",\"reason\":\"jpeg_sampling\"");
      return -1;
    }
    return kv_sp::PlayPicture(app, "main_video", true);
  }
  kv_sp::Run run(app, "main_video");
  if (run.Open(true, false) != RM_OK) return run.Finish(-1, false);
  kv_sp::Range range;
  // begin stays 0, so the whole file is sent.
  range.end = run.FileSize();
  return kv_sp::PlayBytes(run, kv_sp::Track::kVideo, RM_STREAM_ELEMENTARY, range);
}

RMint32 main_audio(mono_info* app) {
  RMint32 forced = 0;
  if (kv_sp::ForcedResult("main_audio", &forced)) return forced;
  if (!app || !app->play_opt) return -1;
  kv_sp::Run run(app, "main_audio");
  if (run.Open(false, true) != RM_OK) return run.Finish(-1, false);
  kv_sp::Range range;
  range.end = run.FileSize();
  // The WAV check moves the file position, which does no harm because PlayBytes seeks to the start
  // of the range itself.
  if (kv_sp::WavData(run.File(), run.FileSize(), &range) == kv_sp::Wav::kBad) return run.Finish(-1, false);
  return kv_sp::PlayBytes(run, kv_sp::Track::kAudio, RM_STREAM_AUDIO, range);
}

// The called loops check for their own forced result and arguments as well. The picture case tests
// app here because PlayPicture does not.
RMint32 rfp_play(mono_info* app, rfp_application application) {
  RMint32 forced = 0;
  if (kv_sp::ForcedResult("rfp_play", &forced)) return forced;
  switch (application) {
    case RFP_APP_PICTURE:
      if (!app || !app->play_opt) return -1;
      return kv_sp::PlayPicture(app, "rfp_play", false);
    case RFP_APP_SYSTEM:
      return main_psfdemux(app);
    case RFP_APP_DEMUX:
      return main_demux(app);
    case RFP_APP_VIDEO:
      return main_video(app);
    case RFP_APP_AUDIO:
      return main_audio(app);
    case RFP_APP_AVI:
      return main_avi_push(app);
    case RFP_APP_ASF:
      return main_asf(app);
    case RFP_APP_MP4:
      return main_mp4(app);
    default:
      return -1;
  }
}

}  // extern "C"
