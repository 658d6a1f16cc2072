// main_psfdemux and main_demux: transport, program, VOB and MPEG-1 system
// streams through the shared demultiplexer. A first pass over the start of
// the file fills the stream table; the streams the demux options name (0:
// the first of its kind) are then selected and the file is fed again from
// its start in 512-byte blocks, paced evenly over the play's duration (file
// offsets stand for time). Video PES payloads go to the video module,
// audio PES payloads (DVD sub-stream headers taken off by the
// demultiplexer; LPCM thus arrives as its big-endian samples) to the audio
// module.
#include <vector>

#include "rmvdemux.h"
#include "sampleplayer_internal.h"
#include "sim/sim_core.h"
#include "vdemux_internal.h"

namespace kv_sp {

namespace {

// Plays a system stream in two passes over one demultiplexer handle: ScanStreams feeds the file's
// start with payloads dropped, Choose picks the streams from the resulting table, and the loop in
// PlaySystem feeds the file again, paced. RMvdemuxDemux calls OnPayload, which hands each payload
// to the Run. SystemPlay is the state those two share: feeding opens the gate after the scan, and
// stop carries a failed Send back to the loop. The context is opened and the streams selected
// before feeding is set, so nothing reaches a module earlier.
constexpr RMuint32 kBlock = 512;
// The scan reads at least 32 blocks (16 KiB) and at most 2048 (1 MiB).
constexpr RMuint32 kScanMinBlocks = 32;
constexpr RMuint32 kScanMaxBlocks = 2048;

struct StreamEntry {
  RMuint32 pid = 0;
  RMuint32 sub = 0;
  RMuint32 type = 0;
};

// What the demultiplexer delivers a stream type as.
bool IsVideoType(RMuint32 t) { return kv_vdemux::KindOfType(t) == RM_VDEMUX_KIND_VIDEO; }
bool IsAudioType(RMuint32 t) { return kv_vdemux::KindOfType(t) == RM_VDEMUX_KIND_AUDIO; }

// A private type the demultiplexer still decides from the payload.
bool Undecided(RMuint32 t) {
  return t == RM_VDEMUX_STREAM_PRIVATE_PES ||
         (t >= 128 && t <= 143 && t != RM_VDEMUX_STREAM_AC3 && t != RM_VDEMUX_STREAM_LPCM && t != 132u &&
          t != RM_VDEMUX_STREAM_DTS);
}

bool IsSystemType(RMuint32 t) {
  return t == RM_STREAM_M1S || t == RM_STREAM_TS || t == RM_STREAM_PS || t == RM_STREAM_VOB || t == RM_STREAM_TS192;
}

// Owns the handle, so each early return of PlaySystem deletes it. Don't copy it: both copies would
// delete the same handle.
class Demux {
 public:
  ~Demux() {
    if (handle) RMDeleteVdemux(handle);
  }
  RMvdemux handle = nullptr;
};

struct SystemPlay {
  Run* run = nullptr;
  bool feeding = false;  // false during the scan: payloads are dropped
  bool stop = false;
};

void OnPayload(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid, RMuint32 kind, RMuint32,
               RMuint32, void* context) {
  SystemPlay* p = static_cast<SystemPlay*>(context);
  if (!p->feeding || p->stop) return;
  Track track;
  if (kind == RM_VDEMUX_KIND_VIDEO) {
    track = Track::kVideo;
  } else if (kind == RM_VDEMUX_KIND_AUDIO) {
    track = Track::kAudio;
  } else {
    return;
  }
  // The callback returns nothing, so a failed Send is kept in stop. Later payloads of the same
  // block are then dropped, and the loop ends once RMvdemuxDemux returns.
  if (!p->run->Send(track, chunk, size, ptsValid != 0, pts)) p->stop = true;
}

std::vector<StreamEntry> Table(RMvdemux demux) {
  std::vector<StreamEntry> table;
  RMuint32 count = 0;
  if (RMvdemuxGetNumberOfStreams(demux, &count) != RM_OK) return table;
  for (RMuint32 i = 0; i < count; i++) {
    StreamEntry e;
    // An entry that can't be read is left out, so positions in the table may differ from the
    // demultiplexer's indexes. Streams are therefore selected by pid and sub, not by position.
    if (RMvdemuxGetStreamType(demux, i, &e.pid, &e.sub, &e.type) == RM_OK) table.push_back(e);
  }
  return table;
}

// Settled means no type is undecided and a video stream is present. A file with audio alone thus
// scans on to its end or to kScanMaxBlocks.
bool ScanDone(const std::vector<StreamEntry>& table) {
  bool video = false;
  for (const StreamEntry& e : table) {
    if (Undecided(e.type)) return false;
    video = video || IsVideoType(e.type);
  }
  return video;
}

// Feeds the start of the file until the stream table is settled.
void ScanStreams(RMfile file, RMvdemux demux) {
  RMuint8 block[kBlock];
  for (RMuint32 n = 0; n < kScanMaxBlocks; n++) {
    RMuint32 got = 0;
    if (RMReadFile(file, block, kBlock, &got) != RM_OK || got == 0) return;
    RMvdemuxDemux(demux, block, got, 0);
    // Without the minimum, a table whose first entry is video would end the scan before a later
    // audio stream is met.
    if (n + 1 >= kScanMinBlocks && ScanDone(Table(demux))) return;
  }
}

// selected is an index into audio, which holds every audio stream found so that the keys can step
// through them. It means nothing while audio is empty.
struct Selection {
  bool hasVideo = false;
  StreamEntry video;
  std::vector<StreamEntry> audio;
  RMuint32 selected = 0;
};

// A sub of 0 in the options accepts any sub-stream of that pid.
bool Matches(const StreamEntry& e, RMuint32 pid, RMuint32 sub) {
  return e.pid == pid && (sub == 0 || e.sub == sub);
}

Selection Choose(const std::vector<StreamEntry>& table, const mono_info* app) {
  Selection s;
  const demux_options* d = app->demux_opt;
  for (const StreamEntry& e : table) {
    if (IsVideoType(e.type) && !s.hasVideo && (d->video_pid == 0 || Matches(e, d->video_pid, d->video_sub_id))) {
      s.hasVideo = true;
      s.video = e;
    }
    if (IsAudioType(e.type)) s.audio.push_back(e);
  }
  if (!s.hasVideo && d->video_pid != 0) {
    // named by the options but not met in the scan: select it anyway
    s.hasVideo = true;
    s.video.pid = d->video_pid;
    s.video.sub = d->video_sub_id;
  }
  // The empty list is what turns audio off: PlaySystem then opens the context without it.
  if (app->play_opt && !app->play_opt->audio_enabled) {
    s.audio.clear();
    return s;
  }
  if (d->audio_pid != 0) {
    bool found = false;
    for (RMuint32 i = 0; i < s.audio.size(); i++) {
      if (Matches(s.audio[i], d->audio_pid, d->audio_sub_id)) {
        s.selected = i;
        found = true;
        break;
      }
    }
    // A named stream the scan didn't meet goes to the front, so two found tracks become three and
    // selected stays 0. Its type stays 0 too.
    if (!found) {
      StreamEntry e;
      e.pid = d->audio_pid;
      e.sub = d->audio_sub_id;
      s.audio.insert(s.audio.begin(), e);
      s.selected = 0;
    }
  }
  return s;
}

void SelectAudio(RMvdemux demux, const Selection& s) {
  if (s.audio.empty()) {
    RMvdemuxSetAudioStream(demux, 0, 0);
  } else {
    RMvdemuxSetAudioStream(demux, s.audio[s.selected].pid, s.audio[s.selected].sub);
  }
}

StreamReport ReportOf(const Selection& s, RMuint32 type, RMuint64 durationMs) {
  StreamReport r;
  r.streamType = type;
  r.hasVideo = s.hasVideo;
  r.audioTracks = static_cast<RMuint32>(s.audio.size());
  r.selectedAudio = s.selected;
  r.durationMs = durationMs;
  return r;
}

// Where a seek to `seconds` goes on: a packet or pack boundary, or false
// beyond the end.
bool SeekOffset(RMuint32 seconds, RMuint64 durationMs, RMuint64 size, RMuint32 type, RMuint64* offset) {
  if (durationMs == 0) return false;
  // Widened before the multiplication, as 32 bits would overflow from 4294968 seconds on.
  const RMuint64 ms = static_cast<RMuint64>(seconds) * 1000u;
  if (ms >= durationMs) return false;
  RMuint64 at = static_cast<RMuint64>(static_cast<double>(ms) / static_cast<double>(durationMs) *
                                      static_cast<double>(size));
  const RMuint64 unit = type == RM_STREAM_TS ? 188u : type == RM_STREAM_TS192 ? 192u : 2048u;
  // Rounds down, counting units from the file's start. Second 30 of 120 in a 10000000-byte file
  // gives 2500000, which becomes 2499836 for 188-byte packets.
  at -= at % unit;
  if (at >= size) return false;
  *offset = at;
  return true;
}

RMint32 PlaySystem(mono_info* app, const char* loop) {
  RMint32 forced = 0;
  if (ForcedResult(loop, &forced)) return forced;
  if (!app || !app->demux_opt || !IsSystemType(app->demux_opt->stream_type)) return -1;
  const RMuint32 type = app->demux_opt->stream_type;
  Run run(app, loop);
  if (run.OpenFile() != RM_OK) return run.Finish(-1, false);
  Demux demux;
  if (RMCreateVdemux(&demux.handle, type) != RM_OK || !demux.handle) {
    demux.handle = nullptr;
    return run.Finish(-1, false);
  }
  SystemPlay play;
  play.run = &run;
  RMvdemuxSetType(demux.handle, type);
  RMvdemuxSetCallbackData(demux.handle, OnPayload, &play);
  RMvdemuxSetVideoStream(demux.handle, 0, 0);
  RMvdemuxSetAudioStream(demux.handle, 0, 0);
  ScanStreams(run.File(), demux.handle);
  Selection sel = Choose(Table(demux.handle), app);
  if (!sel.hasVideo && sel.audio.empty()) return run.Finish(-1, false);
  if (run.OpenContext(sel.hasVideo, !sel.audio.empty()) != RM_OK) return run.Finish(-1, false);

  // The file's start is about to be fed a second time, so what the scan left in the parser must go
  // first. The callback isn't set again: the code counts on it outliving the reset.
  RMvdemuxResetState(demux.handle);
  RMvdemuxSetVideoStream(demux.handle, sel.hasVideo ? sel.video.pid : 0, sel.hasVideo ? sel.video.sub : 0);
  SelectAudio(demux.handle, sel);
  const RMuint64 durationMs = PlayDurationMs(app, 0);
  run.ReportStreamInfo(ReportOf(sel, type, app->play_opt->duration_ms));
  play.feeding = true;

  const RMuint64 size = run.FileSize();
  RMuint64 offset = 0;
  bool atEnd = false;
  if (RMSeekFile(run.File(), 0, RM_FILE_SEEK_START) != RM_OK) return run.Finish(-1, false);
  RMuint8 block[kBlock];
  for (;;) {
    // Once all is read, the loop still waits for the full duration, and keys keep working
    // meanwhile.
    const RMuint64 due = atEnd ? durationMs * 1000u : EvenDueUs(offset, size, durationMs * 1000u);
    // False means the wait was cut short. Requests are handled without reading a block, then the
    // due time is worked out afresh.
    if (!run.WaitUntil(due)) {
      if (run.Quitting() || run.Failed()) break;
      KeyRequests req = run.TakeRequests();
      RMuint64 to = 0;
      // Nothing is flushed or reset until the file has really moved, so a refused seek plays on
      // from the old offset.
      if (req.seek && SeekOffset(req.seekSeconds, durationMs, size, type, &to) &&
          RMSeekFile(run.File(), static_cast<RMint64>(to), RM_FILE_SEEK_START) == RM_OK) {
        run.Flush(Track::kVideo);
        run.Flush(Track::kAudio);
        RMvdemuxResetState(demux.handle);
        offset = to;
        // A seek during the final wait starts the reading again.
        atEnd = false;
        // Due times follow the offset, so the clock must jump with it. Otherwise a forward seek
        // would stall until the clock caught up.
        run.Clock().SetPositionUs(static_cast<RMuint64>(req.seekSeconds) * 1000000u);
        run.CountSeek();
      } else if (req.seek) {
        sim_trace("sampleplayer_seek", "\"loop\":\"%s\",\"seconds\":%u,\"status\":\"refused\"", loop,
                  static_cast<unsigned>(req.seekSeconds));
      }
      const RMint32 n = static_cast<RMint32>(sel.audio.size());
      if (req.audioStep != 0 && n > 1) {
        run.Flush(Track::kAudio);
        // The remainder of a negative number is negative in C++, hence the second step: from track
        // 0 of 3, a step of -1 gives (-1 + 3) % 3 = 2.
        sel.selected = static_cast<RMuint32>(((static_cast<RMint32>(sel.selected) + req.audioStep) % n + n) % n);
        SelectAudio(demux.handle, sel);
        run.ReportStreamInfo(ReportOf(sel, type, app->play_opt->duration_ms));
      }
      continue;
    }
    if (atEnd) break;
    RMuint32 got = 0;
    // A read error is treated like the end of the file.
    if (RMReadFile(run.File(), block, kBlock, &got) != RM_OK || got == 0) {
      if (!run.Flush(Track::kVideo) || !run.Flush(Track::kAudio)) break;
      atEnd = true;
      continue;
    }
    RMvdemuxDemux(demux.handle, block, got, 0);
    offset += got;
    if (play.stop) break;
  }
  // The order decides the result: a failure outranks a quit, and a quit before anything was sent
  // still returns 0. A play that runs out with no payload sent counts as failed.
  if (run.Failed()) return run.Finish(-1, false);
  if (run.Quitting()) return run.Finish(0, false);
  if (run.BytesSent() == 0) return run.Finish(-1, false);
  return run.Finish(0, true);
}

}  // namespace

}  // namespace kv_sp

extern "C" {

// The two entry points differ only in the name passed on for forced results, the run and traces.
RMint32 main_psfdemux(mono_info* app) { return kv_sp::PlaySystem(app, "main_psfdemux"); }
RMint32 main_demux(mono_info* app) { return kv_sp::PlaySystem(app, "main_demux"); }

}  // extern "C"
