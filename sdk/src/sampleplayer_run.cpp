// The common run of every loop: the file, the playback context on the
// record's DCC, a RUA pool per decoder module, the stream information, the
// sends, and the end (end of stream, RMDCCInfo(null), everything closed).
#include <cstdio>
#include <cstring>

#include "common/time_scale.h"

#include "sampleplayer_internal.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace kv_sp {

namespace {

// Carries one play from opening the file to closing everything again. A file must be open before
// OpenContext(), which opens a pool per wanted module, starts the STC and restarts the clock.
// Send() packs samples into pool buffers and hands full ones to the module; when it or WaitUntil()
// has to wait, keys are polled, so a quit or failure ends either one. Finish() flushes and reports
// the end, then Close() releases what is held. Publish() copies progress into live_ under
// LiveLock().
constexpr RMuint32 kPoolBuffers = 8;
constexpr RMuint32 kBufferLog2 = 15;  // 32 KiB
constexpr RMuint32 kBufferSize = 1u << kBufferLog2;

// Stores little-endian whatever the host's order: 0x01020304 becomes 04 03 02 01.
void Put32(RMuint8* at, RMuint32 value) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<RMuint8>(value >> (8 * i));
}

// A size that can't be read counts as 0; a seek back to the start follows in both cases.
RMuint64 SizeOf(RMfile file) {
  RMint64 end = 0;
  if (RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK || RMGetCurrentPositionOfFile(file, &end) != RM_OK ||
      end < 0) {
    end = 0;
  }
  RMSeekFile(file, 0, RM_FILE_SEEK_START);
  return static_cast<RMuint64>(end);
}

}  // namespace

Run::Run(mono_info* app, const char* loop) : app_(app), loop_(loop) {
  std::snprintf(live_.loop, sizeof live_.loop, "%s", loop);
  ignoreQuitUs_ = IgnoreQuitUs();
  // The registry keeps this address, so the run must stay where it is while it lives; its copy
  // operations are deleted.
  CountRunStarted(&live_);
  if (sim_trace_active()) {
    const char* path = app && app->play_opt && app->play_opt->path ? app->play_opt->path : "";
    sim_trace("sampleplayer_run", "\"loop\":\"%s\",\"path\":\"%s\"", loop, sdk::JsonText(path).c_str());
  }
}

Run::~Run() {
  Close();
  // Unregisters while live_ still exists, so no state reader is left with a dangling pointer.
  CountRunEnded(&live_);
}

RMstatus Run::Open(bool video, bool audio) {
  RMstatus status = OpenFile();
  return status == RM_OK ? OpenContext(video, audio) : status;
}

RMstatus Run::OpenFile() {
  if (!app_ || !app_->play_opt || !app_->play_opt->path || !app_->dcc) return RM_ERROR;
  if (!open_stream(app_->play_opt->path, 0, &app_->file)) return RM_ERROR;
  fileCounted_ = true;
  CountFile(1);
  fileSize_ = SizeOf(app_->file);
  return RM_OK;
}

RMstatus Run::OpenContext(bool video, bool audio) {
  if (!app_ || !app_->file || contextOpen_) return RM_ERROR;

  sim_playback_options options{};
  options.video = video ? TRUE : FALSE;
  options.audio = audio ? TRUE : FALSE;
  if (sim_dcc_open_playback(static_cast<struct DCC*>(app_->dcc), &options, &context_) != RM_OK) return RM_ERROR;
  // Set before the pools are opened, so Close() also gives back the context when one of them
  // fails.
  contextOpen_ = true;
  CountContext(1);

  Outlet* outlets[2] = {video ? &video_ : nullptr, audio ? &audio_ : nullptr};
  const RMuint32 modules[2] = {context_.videoDecoderModuleID, context_.audioDecoderModuleID};
  for (int i = 0; i < 2; i++) {
    // A module not asked for keeps a null pool, and Send() then drops its data and reports
    // success.
    if (!outlets[i]) continue;
    outlets[i]->module = modules[i];
    if (RUAOpenPool(context_.pRUA, modules[i], kPoolBuffers, kBufferLog2, 0, &outlets[i]->pool) != RM_OK) {
      outlets[i]->pool = nullptr;
      return RM_ERROR;
    }
    CountPool(1);
  }

  DCCSTCSetSpeed(context_.pStcSource, 256, 256);
  DCCSTCPlay(context_.pStcSource);
  if (context_.pVideoSource) DCCPlayVideoSource(context_.pVideoSource, DCCVideoPlayCommand_Play);
  if (context_.pAudioSource) DCCPlayAudioSource(context_.pAudioSource);
  // A fresh clock puts the position at 0 and the speed at 256, and also restarts the window in
  // which 'q' is deferred.
  clock_ = PlayClock();
  reported_ = true;
  RMDCCInfo(&context_);
  Publish();
  return RM_OK;
}

void Run::ReportStreamInfo(const StreamReport& report) {
  RMFileStreamInfo info;
  std::memset(&info, 0, sizeof info);
  info.kind = 1;
  info.word = RM_FILE_STREAM_INFO_SIZE;
  RMuint8* b = info.body;
  Put32(b + 0, report.streamType);
  Put32(b + 4, report.hasVideo && app_->video_opt ? app_->video_opt->codec : 0);
  Put32(b + 8, report.audioTracks && app_->audio_opt ? app_->audio_opt[0].codec : 0);
  Put32(b + 12, (report.hasVideo ? 1u : 0u) + report.audioTracks);
  b[16] = 0;  // the record is complete
  b[17] = report.audioTracks > 1 ? 1 : 0;
  b[18] = static_cast<RMuint8>(report.selectedAudio);
  Put32(b + 20, report.audioTracks);
  Put32(b + 536, report.durationMs > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<RMuint32>(report.durationMs));
  // Done before the callback, so the live state already agrees with what the callback is told.
  SetAudioTracks(report.audioTracks, report.selectedAudio);
  RMFileStreamInfoCallback(&info);
}

void Run::SetAudioTracks(RMuint32 count, RMuint32 selected) {
  std::lock_guard<std::mutex> lock(LiveLock());
  live_.audioTracks = count;
  live_.audioTrack = selected;
}

void Run::CountSeek() {
  const RMuint64 position = clock_.PositionUs();
  std::lock_guard<std::mutex> lock(LiveLock());
  ++live_.seeks;
  live_.positionMs = position / 1000u;  // seen together with the count
}

Outlet* Run::OutletOf(Track track) { return track == Track::kVideo ? &video_ : &audio_; }

bool Run::Send(Track track, const RMuint8* data, RMuint32 size, bool hasPts, RMuint64 pts90k) {
  Outlet* o = OutletOf(track);
  if (quit_ || failed_) return false;
  if (!o->pool) return true;  // the play has no such module
  // A stamp belongs to the first byte of a buffer, so a partly filled one goes out before a
  // stamped sample begins.
  if (hasPts && o->fill && !SendBuffer(o)) return false;
  while (size) {
    if (!o->buffer && !TakeBuffer(o)) return false;
    if (o->fill == 0) {
      o->hasPts = hasPts;
      o->pts = pts90k;
      // The rest of a long sample goes unstamped: of 40000 bytes, 32768 go out with the PTS and
      // 7232 wait in the next buffer without it.
      hasPts = false;
    }
    const RMuint32 room = kBufferSize - o->fill;
    const RMuint32 n = size < room ? size : room;
    std::memcpy(o->buffer + o->fill, data, n);
    o->fill += n;
    data += n;
    size -= n;
    if (o->fill == kBufferSize && !SendBuffer(o)) return false;
  }
  return true;
}

bool Run::Flush(Track track) {
  Outlet* o = OutletOf(track);
  if (!o->pool || o->fill == 0) return !failed_ && !quit_;
  return SendBuffer(o);
}

// RM_PENDING leads to another try, with keys polled in between so the run can still be paused or
// quit. Other errors fail the run.
bool Run::TakeBuffer(Outlet* o) {
  for (;;) {
    RMstatus status = RUAGetBuffer(o->pool, &o->buffer, 10000);
    if (status == RM_OK) return true;
    o->buffer = nullptr;
    if (status != RM_PENDING) {
      failed_ = true;
      return false;
    }
    if (!PollKeys()) return false;
  }
}

bool Run::WaitForRoom(Outlet* o) {
  RUAEvent event{o->module, RUA_EVENT_XFER_ROOM};
  RMuint32 index = 0;
  // The result isn't looked at: after a timeout or an event alike, SendBuffer() tries again.
  RUAWaitForMultipleEvents(context_.pRUA, &event, 1, 10000, &index);
  RUAEvent reset{o->module, RUA_EVENT_XFER_ROOM};
  RUAResetEvent(context_.pRUA, &reset);
  return PollKeys();
}

bool Run::SendBuffer(Outlet* o) {
  RUATimeStampInfo stamp{};
  stamp.flags = o->hasPts ? 1u : 0u;
  stamp.timeStamp = o->pts;
  for (;;) {
    RMstatus status = RUASendData(context_.pRUA, o->module, o->pool, o->buffer, o->fill, &stamp, sizeof stamp);
    if (status == RM_OK) break;
    if (status != RM_PENDING) {
      failed_ = true;
      return false;
    }
    // On false the unsent buffer stays with the outlet, and Close() releases it.
    if (!WaitForRoom(o)) return false;
  }
  o->bytes += o->fill;
  RUAReleaseBuffer(o->pool, o->buffer);
  o->buffer = nullptr;
  o->fill = 0;
  Publish();
  return true;
}

bool Run::WaitUntil(RMuint64 dueUs) {
  for (;;) {
    // A request stays pending until TakeRequests(), so a loop that doesn't take it gets false
    // again at once.
    if (!PollKeys() || HasRequests()) return false;
    const RMuint64 now = clock_.PositionUs();
    // While paused or at a backward speed this test can't succeed, even past the due time; the
    // loop goes on polling keys.
    if (!clock_.Paused() && clock_.Speed() > 0 && now >= dueUs) return true;
    RMuint64 step = 10000;
    if (!clock_.Paused() && clock_.Speed() > 0) {
      // media time left, in nominal wall time at this speed
      const RMuint64 rem = dueUs - now;
      // At speed 512, 8000 µs of media take 4000 µs of waiting. Very large remainders skip the
      // product, which could overflow; the 10 ms cap applies to them anyway.
      const RMuint64 left = rem > (1ull << 40) ? rem : rem * 256u / static_cast<RMuint64>(clock_.Speed());
      if (left < step) step = left ? left : 1;
    }
    kv::SleepNominalMicros(step);
  }
}

KeyRequests Run::TakeRequests() {
  KeyRequests r = requests_;
  requests_ = KeyRequests{};
  return r;
}

void Run::Publish() {
  // PositionUs() ticks the clock, so it must come before TickedNominalUs() for both to describe
  // the same instant.
  const RMuint64 position = clock_.PositionUs();
  const RMuint64 ticked = clock_.TickedNominalUs();
  std::lock_guard<std::mutex> lock(LiveLock());
  live_.positionMs = position / 1000u;
  live_.clockMs = ticked / 1000u;
  live_.speed = clock_.Speed();
  live_.paused = clock_.Paused();
  live_.videoBytes = video_.bytes;
  live_.audioBytes = audio_.bytes;
}

RMint32 Run::Finish(RMint32 result, bool endOfStream) {
  if (finished_) return result;
  finished_ = true;
  if (endOfStream && !failed_ && !quit_) {
    // Sent before the trace, so the byte counts include the tail. A flush can itself fail or meet
    // a 'q', hence the repeated tests below.
    Flush(Track::kVideo);
    Flush(Track::kAudio);
  }
  // A negative result from the loop is kept; zero or more becomes -1.
  if (failed_ && result >= 0) result = -1;
  if (sim_trace_active() && contextOpen_) {
    sim_rua_module_info vi{}, ai{};
    if (video_.pool) sim_rua_module_info_get(context_.pRUA, video_.module, &vi);
    if (audio_.pool) sim_rua_module_info_get(context_.pRUA, audio_.module, &ai);
    sim_trace("sampleplayer_end",
              "\"loop\":\"%s\",\"video_bytes\":%llu,\"video_sha256\":\"%s\",\"audio_bytes\":%llu,"
              "\"audio_sha256\":\"%s\",\"eos\":%d,\"result\":%d",
              loop_, static_cast<unsigned long long>(video_.bytes), video_.pool ? vi.sha256 : "",
              static_cast<unsigned long long>(audio_.bytes), audio_.pool ? ai.sha256 : "",
              endOfStream && !failed_ && !quit_ ? 1 : 0, static_cast<int>(result));
  }
  if (endOfStream && !failed_ && !quit_ && reported_) RMEOSCallback();
  Close();
  return result;
}

// Flags and pointers are cleared along the way, so the destructor can call this again after
// Finish(). RMDCCInfo(nullptr) comes first, while the context it withdraws is still open.
void Run::Close() {
  if (reported_) {
    reported_ = false;
    RMDCCInfo(nullptr);
  }
  if (contextOpen_) {
    contextOpen_ = false;
    sim_dcc_close_playback(&context_);
    CountContext(-1);
  }
  for (Outlet* o : {&video_, &audio_}) {
    if (!o->pool) continue;
    if (o->buffer) RUAReleaseBuffer(o->pool, o->buffer);
    o->buffer = nullptr;
    o->fill = 0;
    RUAClosePool(o->pool);
    o->pool = nullptr;
    CountPool(-1);
  }
  if (app_ && app_->file) {
    RMCloseFile(app_->file);
    app_->file = nullptr;
  }
  if (fileCounted_) {
    fileCounted_ = false;
    CountFile(-1);
  }
}

}  // namespace kv_sp
